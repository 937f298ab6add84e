// The emulated device's memory commands, seen from the host through the link.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "emulator/EmulatedRig.h"
#include "support/Scratch.h"
#include "protocol/Frames.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

// setup is the rig's configuration string; address is what the host sends, and byteOffset is where
// that address lands in the emulator's memory.
struct AddressingCase {
    const char* setup;
    std::uint32_t address;
    std::size_t byteOffset;  // where the address lies in memory
    std::uint32_t readBytes;
    std::uint32_t writeBytes;
};

// Lets gtest print a case by its setup string instead of its raw bytes.
void PrintTo(const AddressingCase& c, std::ostream* out) { *out << c.setup; }

class MemoryCommands : public testing::TestWithParam<AddressingCase> {};

TEST_P(MemoryCommands, ReadReturnsMemoryAndWriteStoresOnlyWithItsChecksum) {
    const auto& c = GetParam();
    EmulatedRig rig(c.setup);
    rig.Open();
    auto& memory = rig.Emu().Memory();
    // i * 7 + 3, truncated to a byte, makes neighbouring bytes differ (3, 10, 17, ...), so a read
    // from a shifted offset would not match.
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> before = memory;

    // Read: "RM", the bytes from the address on, the checksum, one more byte.
    protocol::BuildReadRequest(rig.State(), c.address);
    // ReadReplyLength gives the full frame size for readBytes of data, which the exchange waits
    // for.
    ASSERT_TRUE(ExchangeFrame(rig.context, protocol::ReadReplyLength(c.readBytes)));
    // For device=1 the byte offset is twice the address (0x0C00 lands at 0x1800); for the other
    // two setups it equals the address.
    const std::vector<std::uint8_t> expected(memory.begin() + c.byteOffset, memory.begin() + c.byteOffset + c.readBytes);
    EXPECT_TRUE(protocol::ReadReplyMatches(rig.State(), c.address, expected));
    // The device knows the size: nothing is left over.
    EXPECT_EQ(rig.Emu().QueuedReplyBytes(), 0u);

    std::vector<std::uint8_t> data(c.writeBytes);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xA0 + i);

    // A wrong checksum is refused and nothing is stored.
    protocol::BuildWriteRequest(rig.State(), c.address, data);
    // Flips the low bit of the byte at 4 + writeBytes, which is 12 for 8 data bytes; this is the
    // byte the test treats as the checksum.
    rig.State().SendBuffer[4 + c.writeBytes] ^= 0x01;
    ASSERT_TRUE(ExchangeFrame(rig.context, protocol::kWriteReplyLength));
    // Reply byte 2 is 0 for a refused write.
    EXPECT_EQ(rig.State().ReceiveBuffer[2], 0);
    EXPECT_EQ(memory, before);

    // The right one is acknowledged with 1 and stored exactly there.
    protocol::BuildWriteRequest(rig.State(), c.address, data);
    ASSERT_TRUE(ExchangeFrame(rig.context, protocol::kWriteReplyLength));
    EXPECT_TRUE(protocol::IsWriteAccepted(rig.State()));
    std::vector<std::uint8_t> after = before;
    std::copy(data.begin(), data.end(), after.begin() + static_cast<std::ptrdiff_t>(c.byteOffset));
    EXPECT_EQ(memory, after);
    // One read, one refused write and one accepted write.
    EXPECT_EQ(rig.Emu().ExchangeCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Addressing, MemoryCommands,
                         testing::Values(AddressingCase{"device=1", 0x0C00, 0x1800, 8, 8},
                                         AddressingCase{"device=17", 0x3FC0, 0x3FC0, 16, 64},
                                         AddressingCase{"device=12", 0x1F00, 0x1F00, 16, 64}),
                         [](const auto& info) { return "device" + std::string(info.param.setup).substr(7); });

TEST(EmulatedDevice, RefusedWriteIsNotStored) {
    // refuse@2 makes the second exchange refused, even though its frame is well formed.
    EmulatedRig rig("faults=refuse@2");
    rig.Open();
    const std::vector<std::uint8_t> before = rig.Emu().Memory();
    const std::vector<std::uint8_t> data{9, 9, 9, 9, 9, 9, 9, 9};
    protocol::BuildWriteRequest(rig.State(), 0x100, data);
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    EXPECT_TRUE(protocol::IsWriteAccepted(rig.State()));  // exchange 1
    const std::vector<std::uint8_t> stored = rig.Emu().Memory();
    // The first write changed memory, so the unchanged memory after the second write shows a real
    // refusal.
    EXPECT_NE(stored, before);

    protocol::BuildWriteRequest(rig.State(), 0x200, data);
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    EXPECT_FALSE(protocol::IsWriteAccepted(rig.State()));  // exchange 2
    EXPECT_EQ(rig.Emu().Memory(), stored);
}

TEST(EmulatedDevice, OtherCommandsAnswer) {
    // The two numbers set what the interface query reports, in reply bytes 2 and 3.
    EmulatedRig rig("if=31:207");
    rig.Open();
    protocol::BuildHello(rig.State());
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    EXPECT_TRUE(protocol::IsHelloReply(rig.State()));
    protocol::BuildExecute(rig.State());
    ASSERT_TRUE(ExchangeFrame(rig.context, 2));
    EXPECT_TRUE(protocol::IsExecuteReply(rig.State()));
    protocol::BuildInterfaceQuery(rig.State());
    ASSERT_TRUE(ExchangeFrame(rig.context, 6));
    EXPECT_EQ(rig.State().ReceiveBuffer[2], 31);
    EXPECT_EQ(rig.State().ReceiveBuffer[3], 207);
    EXPECT_EQ(rig.Emu().Device().ExecuteCount(), 1u);
}

TEST(EmulatedDevice, DumpsItsMemoryWhenTheAdapterCloses) {
    const auto path = vt::test::ScratchRoot() / "vt-emulator-dump.bin";
    std::filesystem::remove(path);
    EmulatedRig rig("dump=" + path.string());
    rig.Open();
    protocol::BuildWriteRequest(rig.State(), 0x0C00, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    // Writes alone do not dump; the file appears only when the adapter closes.
    EXPECT_FALSE(std::filesystem::exists(path));

    CloseAdapter(rig.context);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> dumped{std::istreambuf_iterator<char>(in), {}};
    in.close();  // Windows removes no file that is open
    EXPECT_EQ(dumped.size(), 8192u);
    EXPECT_EQ(dumped, rig.Emu().Memory());
    // Under this setup 0x0C00 lands at byte 0x1800, so the eighth byte written, 8, sits at 0x1800
    // + 7.
    EXPECT_EQ(dumped[0x1800 + 7], 8);
    EXPECT_TRUE(rig.Emu().CloseFailure().empty());
    std::filesystem::remove(path);
}

// A host waiting for units says hello for hours: the record of calls keeps the first
// ones and the latest ones, with one line between them saying how many it left out.
TEST(EmulatedDevice, TheCallRecordKeepsTheFirstAndLatestCallsAndCountsTheRest) {
    using Emu = emu::EmulatorDriver;
    EmulatedRig rig("");
    rig.Open();
    // Makes 123457 more calls than the record can hold, so some of them must be left out.
    const std::uint32_t made = Emu::kCallsKept + 123'457;
    // Passing i as the time-out numbers each call, so the kept ones show which calls survived.
    for (std::uint32_t i = 0; i < made; ++i) rig.Emu().FT_SetTimeouts(rig.State().AdapterHandle, i, 0);

    const auto& calls = rig.Emu().Calls();
    // At most kCallsKept real calls plus the one marker line.
    ASSERT_LE(calls.size(), Emu::kCallsKept + 1);
    ASSERT_GT(calls.size(), Emu::kFirstCallsKept + 1);
    for (std::uint32_t i : {0u, 1u, static_cast<std::uint32_t>(Emu::kFirstCallsKept - 1)}) {
        EXPECT_EQ(calls[i].args.front(), i);
    }
    // Real calls kept are the record size minus the marker line.
    const auto leftOut = made - (calls.size() - 1);
    EXPECT_EQ(calls[Emu::kFirstCallsKept].name, "...");
    EXPECT_EQ(calls[Emu::kFirstCallsKept].text, std::to_string(leftOut) + " calls left out");
    // The left-out calls are consecutive, so the first call after the marker is numbered
    // kFirstCallsKept + leftOut.
    EXPECT_EQ(calls[Emu::kFirstCallsKept + 1].args.front(), Emu::kFirstCallsKept + leftOut);
    EXPECT_EQ(calls.back().args.front(), made - 1);
}

}  // namespace
