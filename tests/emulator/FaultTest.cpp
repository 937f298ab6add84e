// Faults of the emulated set-up as the host sees them.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulator/EmulatedRig.h"
#include "support/Scratch.h"
#include "protocol/Frames.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

// What the host makes of one read of word 16 on the second exchange (the first one
// is a clean hello).
struct Outcome {
    // LinkStatus after the read exchange, or 99 when the opening hello already failed, a value no
    // case in the table expects.
    std::uint32_t status;
    // Whether protocol::HasReadHeader accepted what came back for the read.
    bool header;
    // Whether protocol::ReadReplyChecksumValid accepted the reply for word 16 with the length the
    // read used.
    bool checksum;
};

// The "@2" pins the fault to the second exchange, so the hello (exchange 1) runs clean and only
// the read of word 16 meets the fault; "short" becomes "faults=short@2".
Outcome ReadWithFault(const std::string& fault) {
    EmulatedRig rig("faults=" + fault + "@2");
    rig.Open();
    protocol::BuildHello(rig.State());
    // A hello that fails returns {99, false, false} at once, so every field mismatches and the
    // case cannot pass by accident.
    if (!ExchangeFrame(rig.context, 3) || !protocol::IsHelloReply(rig.State())) return {99, false, false};
    protocol::BuildReadRequest(rig.State(), 16);
    // The exchange's own result is ignored: the outcome is read back from the shared state.
    ExchangeFrame(rig.context, 12);
    return {rig.State().LinkStatus, protocol::HasReadHeader(rig.State()),
            protocol::ReadReplyChecksumValid(rig.State(), 16, 8)};
}

TEST(Faults, EachReplyFaultShowsAsItsOwnFailure) {
    // Faults can show in the same way to the host: "split" looks clean, "ioerror" keeps header and
    // checksum true while LinkStatus carries the error, and "echo" is the only case with no header
    // but a valid checksum.
    const std::tuple<const char*, std::uint32_t, bool, bool> cases[] = {
        // fault      LinkStatus      header checksum
        {"noreply", kShortReceive, false, false},
        {"short", kShortReceive, true, false},
        {"split", 0, true, true},
        {"corrupt", 0, true, false},
        {"bitflip", 0, true, false},
        {"checksum", 0, true, false},
        {"echo", 0, false, true},
        {"ioerror", FT_IO_ERROR, true, true},
        {"refuse", 0, true, true},  // only writes can be refused
    };
    for (const auto& [fault, status, header, checksum] : cases) {
        // The loop runs every fault in one test, so the trace names the fault in any failed
        // expectation.
        SCOPED_TRACE(fault);
        const Outcome o = ReadWithFault(fault);
        EXPECT_EQ(o.status, status);
        EXPECT_EQ(o.header, header);
        EXPECT_EQ(o.checksum, checksum);
    }
}

// Each fault is pinned to an exchange number; the purge made before exchange 1 is not affected by
// purgefail@2.
TEST(Faults, FailingPurgeAndWrite) {
    EmulatedRig rig("faults=purgefail@2;writefail@3");
    rig.Open();
    PurgeAdapter(rig.context);
    // 0u is the same value as FT_OK here, which Open checks LinkStatus against.
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    protocol::BuildHello(rig.State());
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    // The first purge before exchange 2 fails, the next one works.
    PurgeAdapter(rig.context);
    // Only the first purge counted against exchange 2 fails.
    EXPECT_EQ(rig.State().LinkStatus, FT_IO_ERROR);
    PurgeAdapter(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    // Exchange 2 still goes through once the purge succeeds.
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    // Exchange 3's request is lost with its write; exchange 4 goes through.
    SendFrame(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, FT_IO_ERROR);
    // With the write lost, the emulated device queues no reply that a later read could pick up.
    EXPECT_EQ(rig.Emu().QueuedReplyBytes(), 0u);
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    EXPECT_TRUE(protocol::IsHelloReply(rig.State()));
    // Four exchanges: the failed write still counts as exchange 3, so the retry that follows is
    // exchange 4.
    EXPECT_EQ(rig.Emu().ExchangeCount(), 4u);
}

TEST(Faults, DisconnectionFailsEveryLaterCall) {
    EmulatedRig rig("faults=disconnect@1");
    rig.Open();
    protocol::BuildHello(rig.State());
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));  // exchange 1 is answered and read
    EXPECT_TRUE(protocol::IsHelloReply(rig.State()));

    // The driver is called directly with the host's handle, to see every call fail after
    // disconnect@1.
    auto& d = rig.Emu();
    const FtHandle h = rig.State().AdapterHandle;
    std::uint8_t byte = 0;
    std::uint32_t n = 0;
    // Purge, write, read and bit mode all return FT_IO_ERROR once the adapter is gone; 0x44 and
    // 0x20 are the values the open itself sends, recorded as 68 and 32 in the close test below.
    EXPECT_EQ(d.FT_Purge(h, 3), FT_IO_ERROR);
    EXPECT_EQ(d.FT_Write(h, &byte, 1, &n), FT_IO_ERROR);
    EXPECT_EQ(d.FT_Read(h, &byte, 1, &n), FT_IO_ERROR);
    EXPECT_EQ(d.FT_SetBitMode(h, 0x44, 0x20), FT_IO_ERROR);
    EXPECT_TRUE(d.IsUnplugged());
    EXPECT_TRUE(d.ListAdapters().empty());
    // Closing still succeeds, so the host can release a handle to an unplugged adapter.
    EXPECT_EQ(d.FT_Close(h), FT_OK);
    FtHandle again = nullptr;
    // Unplugged, the adapter can be opened by description no more, matching the empty listing
    // above.
    EXPECT_EQ(d.FT_OpenEx("Vantorelle Device Programmer", FT_OPEN_BY_DESCRIPTION, &again), FT_DEVICE_NOT_FOUND);
}

// The replies of 60 hellos under random faults, as the host saw them.
std::vector<std::string> RandomRun(const std::string& setup) {
    EmulatedRig rig(setup);
    rig.Open();
    std::vector<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        // Each round purges first, so bytes that a faulted round left queued cannot be read as
        // this hello's reply.
        PurgeAdapter(rig.context);
        protocol::BuildHello(rig.State());
        ExchangeFrame(rig.context, 3);
        // The first three bytes are taken whatever happened; a clean round is recorded as "0:QDT",
        // status then reply.
        const auto reply = rig.Received(3);
        seen.push_back(std::to_string(rig.State().LinkStatus) + ":" + std::string(reply.begin(), reply.end()));
    }
    return seen;
}

// Same seed gives the same run and another seed a different one; at a rate of 0.3 about 18 of the
// 60 rounds should be faulty, and the bounds 5 to 40 allow for chance.
TEST(Faults, RandomFaultsFollowTheSeed) {
    const auto first = RandomRun("seed=42,faults=random@0.3");
    EXPECT_EQ(RandomRun("seed=42,faults=random@0.3"), first);
    EXPECT_NE(RandomRun("seed=43,faults=random@0.3"), first);
    const auto faulty = std::count_if(first.begin(), first.end(), [](const std::string& s) { return s != "0:QDT"; });
    EXPECT_GT(faulty, 5);
    EXPECT_LT(faulty, 40);
    // Rate 0 with the same seed leaves all 60 rounds clean.
    const auto clean = RandomRun("seed=42,faults=random@0");
    EXPECT_EQ(std::count(clean.begin(), clean.end(), "0:QDT"), 60);
}

// The exchange during which a scripted signal was raised; 0 before it.
#if !defined(_WIN32)
volatile std::sig_atomic_t signalledDuring = 0;
// Set by the test loop before each exchange; the handler copies it, and volatile sig_atomic_t is
// the type a signal handler may write.
volatile std::sig_atomic_t exchangeUnderWay = 0;
extern "C" void RecordSignal(int) { signalledDuring = exchangeUnderWay; }
#endif

TEST(Faults, ScriptedSignalIsRaisedOnceItsRequestHasReachedTheDevice) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no signals to raise: the emulator refuses signal@ there";
#else
    // The handler goes in before the rig exists and the previous one is restored at the end, so
    // SIGHUP never reaches the default action.
    auto* previous = std::signal(SIGHUP, RecordSignal);
    signalledDuring = 0;
    // writefail@2 loses exchange 2's request; the signal is still expected during the host's third
    // exchange.
    EmulatedRig rig("faults=signal@3:HUP;writefail@2");
    rig.Open();
    for (int exchange = 1; exchange <= 4; ++exchange) {
        exchangeUnderWay = exchange;
        protocol::BuildHello(rig.State());
        ExchangeFrame(rig.context, 3);
    }
    std::signal(SIGHUP, previous);
    EXPECT_EQ(signalledDuring, 3);
#endif
}

// The dump path lies in a folder "gone" that is never created, so writing the dump on close must
// fail while the call record is written.
TEST(Faults, ClosingWritesTheCallRecordAndSaysWhenAFileCannotBeWritten) {
    const auto folder = vt::test::ScratchRoot() / "vt-emulator-close-files";
    // Removing first clears anything a previous run left in the folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto calls = folder / "calls.txt";
    EmulatedRig rig("calls=" + calls.string() + ",dump=" + (folder / "gone" / "memory.bin").string());
    rig.Open();
    CloseAdapter(rig.context);
    std::stringstream record;
    // Closed before the folder goes: Windows removes no file that is still open.
    record << std::ifstream(calls).rdbuf();
    // Each recorded line is name(arguments) -> status, one per call.
    EXPECT_EQ(record.str(), "FT_SetBitMode(68, 32) -> 0\nFT_Close() -> 0\n");
    // The failure text ends with the system's message for a missing folder.
    EXPECT_EQ(rig.Emu().CloseFailure(), "cannot write the memory dump to " + (folder / "gone" / "memory.bin").string() +
                                            ": No such file or directory");
    std::filesystem::remove_all(folder);
}

}  // namespace
