// The libftdi backend on a double of libftdi: the open-by-description scan, the baud
// rate under CBUS bit-bang, the read loop, purge, transfer sizes, write time-outs and
// the status each libftdi failure maps to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "drivers/AdapterNotes.h"
#include "drivers/LibftdiDriver.h"
#include "drivers/FakeLibftdi.h"
#include "images/MemoryResourceStore.h"
#include "link/VDPModule.h"
#include "support/RecordingScreen.h"

using namespace vt;
using namespace vt::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Description searched for by most tests below; kSerialLink serves as a non-matching chip and as
// the second adapter in the link test.
constexpr const char* kProgrammer = "Vantorelle Device Programmer";
constexpr const char* kSerialLink = "Vantorelle Serial Link";

// The driver owns its FakeLibftdi, but both share the test's FakeBus, so the test can inspect the
// chips after each driver call.
std::unique_ptr<LibftdiDriver> MakeDriver(FakeBus& bus) {
    return std::make_unique<LibftdiDriver>(std::make_unique<FakeLibftdi>(bus));
}

// Inclusive on both ends: Range(1, 12) gives the 12 bytes 1 to 12; callers pass first <= last.
std::vector<std::uint8_t> Range(std::uint8_t first, std::uint8_t last) {
    std::vector<std::uint8_t> bytes(last - first + 1);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// One scan scenario: setUp fills the bus, then status and openedChip give the outcome expected
// when opening kProgrammer by description.
struct OpenCase {
    const char* name;
    std::function<void(FakeBus&)> setUp;
    FtStatus status;
    int openedChip;  // index in the bus, -1 for none
};

TEST(LibftdiOpen, ScansForTheExactDescriptionAndSkipsWhatWillNotOpen) {
    const std::vector<OpenCase> cases{
        {"exact match among near misses",
         [](FakeBus& b) {
             // The first three chips miss the description only by letter case, a trailing space or
             // a missing last letter, so only chip 3 may open.
             b.Add("vantorelle device programmer");
             b.Add("Vantorelle Device Programmer ");
             b.Add("Vantorelle Device Programme");
             b.Add(kProgrammer);
         },
         FT_OK, 3},
        {"busy and unreadable bridges skipped, FT-X found",
         [](FakeBus& b) {
             // openResult -5 makes the open fail, so a matching chip that cannot be opened is
             // passed over when a later one can be.
             b.Add(kProgrammer).openResult = -5;
             // A chip whose strings cannot be read is skipped, not treated as an error for the
             // whole scan.
             b.Add("").stringsResult = kFtdiStringsCannotOpen;
             // Product id 0x6015 is scanned too, so this matching chip at index 2 is the one
             // opened.
             b.Add(kProgrammer, 0x6015);
         },
         FT_OK, 2},
        {"no bridge carries it", [](FakeBus& b) { b.Add(kSerialLink); b.Add("FT232R USB UART"); },
         FT_DEVICE_NOT_FOUND, -1},
        {"no bridge at all", [](FakeBus&) {}, FT_DEVICE_NOT_FOUND, -1},
        {"the match is in use", [](FakeBus& b) { b.Add(kProgrammer).openResult = -5; }, FT_DEVICE_NOT_OPENED, -1},
        {"the match is known only to the system: no permission",
         [](FakeBus& b) {
             // The only match has unreadable strings, but the system still gives its product and
             // reports denied permission, so the result is FT_DEVICE_NOT_OPENED rather than
             // FT_DEVICE_NOT_FOUND.
             FakeChip& chip = b.Add(kProgrammer);
             chip.stringsResult = kFtdiStringsCannotOpen;
             chip.productFromSystem = true;
             chip.permissionDenied = true;
         },
         FT_DEVICE_NOT_OPENED, -1},
        {"bridges of other product ids are not scanned", [](FakeBus& b) { b.Add(kProgrammer, 0x6010); },
         FT_DEVICE_NOT_FOUND, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBus bus;
        c.setUp(bus);
        auto driver = MakeDriver(bus);
        // Preset to a non-null value so that a failed open must clear the handle to nullptr for
        // the check below to pass.
        FtHandle handle = reinterpret_cast<FtHandle>(0x1);
        EXPECT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &handle), c.status);
        EXPECT_EQ(handle != nullptr, c.openedChip >= 0);
        for (int i = 0; i < static_cast<int>(bus.chips.size()); ++i) {
            const FakeChip& chip = bus.chips[i];
            // Exactly one chip may be left open; chips touched only to read their strings must be
            // closed again.
            EXPECT_EQ(chip.open, i == c.openedChip) << "chip " << i;
            if (i == c.openedChip) {
                // Its strings were read through a context other than the one it is open on.
                ASSERT_EQ(chip.stringsReadByContext.size(), 1u);
                EXPECT_NE(chip.stringsReadByContext[0], chip.openedByContext);
            }
        }
    }
}

// By serial number the chip with that serial opens, whatever its description, and
// says which adapter it is; the other chips stay closed.
TEST(LibftdiOpen, BySerialOpensThatChipAndTellsItsDescription) {
    FakeBus bus;
    bus.Add(kProgrammer).serial = "VT01";
    bus.Add("Vantorelle Serial Link").serial = "VT02";
    auto driver = MakeDriver(bus);
    FtHandle handle = nullptr;
    // An unknown serial fails before the known one is tried, and it opens nothing.
    EXPECT_EQ(driver->FT_OpenEx("VT03", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
    ASSERT_EQ(driver->FT_OpenEx("VT02", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    // The chip with the other serial is never opened, even though it is listed first on the bus.
    EXPECT_EQ(bus.chips[0].opens, 0);
    EXPECT_EQ(bus.chips[1].opens, 1);
    std::string description, serial;
    EXPECT_EQ(driver->FT_GetDeviceInfo(handle, description, serial), FT_OK);
    EXPECT_EQ(description, "Vantorelle Serial Link");
    EXPECT_EQ(serial, "VT02");
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);
    // After FT_Close the same handle value is rejected, so the driver must not keep using a closed
    // handle.
    EXPECT_EQ(driver->FT_GetDeviceInfo(handle, description, serial), FT_INVALID_HANDLE);
}

TEST(LibftdiOpen, OtherWaysOfOpeningAreRefused) {
    FakeBus bus;
    bus.Add(kProgrammer);
    auto driver = MakeDriver(bus);
    FtHandle handle = nullptr;
    // Mode 4 is refused outright, and a null description is refused as a bad parameter; in both
    // cases no chip is opened.
    EXPECT_EQ(driver->FT_OpenEx(kProgrammer, 4 /* by location */, &handle), FT_NOT_SUPPORTED);
    EXPECT_EQ(driver->FT_OpenEx(nullptr, FT_OPEN_BY_DESCRIPTION, &handle), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.chips[0].opens, 0);
}

// The rate must end up exact both when CBUS bit-bang is set before the first rate change and when
// it is set only afterwards.
TEST(LibftdiBaudRate, ExactWhetherTheCbusStepComesBeforeOrAfter) {
    for (const std::uint32_t baud : {111111u, 125000u}) {
        for (const bool pinStepFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << baud << (pinStepFirst ? " after" : " before") << " the pin step");
            FakeBus bus;
            FakeChip& chip = bus.Add(kProgrammer);
            auto driver = MakeDriver(bus);
            FtHandle h = nullptr;
            ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
            if (pinStepFirst) {
                ASSERT_EQ(driver->FT_SetBitMode(h, kPin2High, FT_BITMODE_CBUS_BITBANG), FT_OK);
            }
            ASSERT_EQ(driver->FT_SetBaudRate(h, baud), FT_OK);
            ASSERT_EQ(driver->FT_SetBitMode(h, kPin2Low, FT_BITMODE_CBUS_BITBANG), FT_OK);
            // A second rate change while the pins stay in bit-bang mode.
            ASSERT_EQ(driver->FT_SetBaudRate(h, baud), FT_OK);
            // The chip holds exactly the requested integer rate, for example 111111, after both
            // rate changes.
            EXPECT_EQ(chip.baud, static_cast<int>(baud));
        }
    }
}

// One adapter kind as OpenAdapter configures it: rate, flow control and every CBUS mask written
// between open and close.
struct LinkCase {
    const char* description;
    int baud;
    int flow;
    std::vector<int> pinSteps;  // from open to close
};

TEST(LibftdiThroughTheLink, OpenAdapterLeavesEachAdapterConfigured) {
    for (const LinkCase& c : {LinkCase{kProgrammer, 111111, FT_FLOW_RTS_CTS, {kPin2High, kPin2Low, kPin2High}},
                              LinkCase{kSerialLink, 125000, FT_FLOW_NONE, {kPin2Low, kPin2High}}}) {
        SCOPED_TRACE(c.description);
        FakeBus bus;
        FakeChip& chip = bus.Add(c.description);
        auto driver = MakeDriver(bus);
        RecordingScreen screen;
        MemoryResourceStore resources;
        // The link module reaches the chip only through this driver, and reports through the
        // recording screen and the in-memory resources.
        Context context(*driver, screen, resources);

        OpenAdapter(context);

        ASSERT_EQ(context.state.LinkStatus, FT_OK);
        EXPECT_EQ(chip.baud, c.baud);
        EXPECT_EQ(chip.flow, c.flow);
        EXPECT_EQ(chip.latency, 2);
        EXPECT_EQ(chip.readChunk, 1024);
        EXPECT_EQ(chip.writeChunk, 4096);  // out size 0 leaves it
        // 8 data bits, with stop bits and parity both set to 0.
        EXPECT_EQ((std::vector<int>{chip.bits, chip.stopBits, chip.parity}), (std::vector<int>{8, 0, 0}));
        EXPECT_EQ(chip.bitMode, FT_BITMODE_CBUS_BITBANG);
        // The two discarding reads on a silent line: one read time-out each, no more.
        ASSERT_EQ(chip.readCalls.size(), 2u);
        EXPECT_EQ(chip.readCalls[0].asked, 1);  // one transfer at a time
        EXPECT_EQ(chip.readCalls[0].usbTimeoutMs, 100);
        EXPECT_EQ(chip.readCalls[1].asked, 1);
        EXPECT_EQ(chip.readCalls[1].usbTimeoutMs, 250);
        // The fake clock advanced by exactly the two read time-outs, 100 + 250 ms, so no read
        // waited longer than it was asked to.
        EXPECT_EQ(bus.nowMs, 350);

        CloseAdapter(context);
        // The programmer goes high, low, high and the serial link goes low, high; the steps from
        // open to close differ between the two adapters.
        EXPECT_EQ(chip.bitMasks, c.pinSteps);
        EXPECT_FALSE(chip.open);
    }
}

// One scripted read: script is what the chip delivers on successive libftdi reads, and bytes and
// asked are the expected outcome for a 12-byte request.
struct ReadCase {
    const char* name;
    std::vector<ReadStep> script;
    std::uint32_t timeoutMs;
    FtStatus status;
    std::vector<std::uint8_t> bytes;
    std::vector<int> asked;  // bytes asked for by each libftdi read
};

TEST(LibftdiRead, DeadlineLoopOverBlockingReads) {
    // Worked trace of the status-packet case: ask 1 and get 5 bytes (4 held); ask 4; three asks of
    // 1 meet two status packets and then 7 bytes (6 held); ask 6, giving 12 in total.
    const std::uint32_t want = 12;
    // The driver asks libftdi for what it already holds, or for one byte (one transfer).
    const std::vector<ReadCase> cases{
        {"whole reply at once", {Arrive(Range(1, 12))}, 250, FT_OK, Range(1, 12), {1, 11}},
        {"reply in pieces, with status packets between",
         {Arrive(Range(1, 5)), StatusOnly(), StatusOnly(), Arrive(Range(6, 12))}, 250, FT_OK, Range(1, 12),
         {1, 4, 1, 1, 1, 6}},
        {"reply in pieces from a chip that stays silent between them",
         {Arrive(Range(1, 6)), Failure(kUsbErrorTimeout), Arrive(Range(7, 12))}, 250, FT_OK, Range(1, 12),
         {1, 5, 1, 1, 5}},
        {"bytes beyond the frame are left for the next read", {Arrive(Range(1, 15))}, 250, FT_OK, Range(1, 12),
         {1, 11}},
        {"partial frame at the deadline", {Arrive(Range(1, 5))}, 250, FT_OK, Range(1, 5), {1, 4, 1}},
        {"silent line", {}, 250, FT_OK, {}, {1}},
        {"unplugged part-way", {Arrive(Range(1, 3)), Failure(kUsbErrorNoDevice)}, 250, FT_IO_ERROR, Range(1, 3),
         {1, 2, 1}},
        {"endpoint stalled", {Failure(-9)}, 250, FT_IO_ERROR, {}, {1}},
        {"read time-out 0: one transfer", {Arrive(Range(1, 5)), Arrive(Range(6, 12))}, 0, FT_OK, Range(1, 5),
         {1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBus bus;
        FakeChip& chip = bus.Add(kProgrammer);
        // Each libftdi read takes the next step of the script; once the script is empty the line
        // stays silent.
        chip.reads.assign(c.script.begin(), c.script.end());
        auto driver = MakeDriver(bus);
        FtHandle h = nullptr;
        ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
        // The read time-out becomes the deadline of the whole FT_Read; the write time-out of 0
        // plays no part here.
        ASSERT_EQ(driver->FT_SetTimeouts(h, c.timeoutMs, 0), FT_OK);
        // The clock starts at 1000 so the deadline is 1000 plus the read time-out, for example
        // 1250 for 250 ms.
        bus.nowMs = 1000;

        // Filled with spaces, but only the first returned bytes are compared, so what lies past
        // them does not matter.
        std::vector<std::uint8_t> buffer(want, 0x20);
        // Preset to 99 so the driver must set the count on every outcome, including the IO errors.
        std::uint32_t returned = 99;
        EXPECT_EQ(driver->FT_Read(h, buffer.data(), want, &returned), c.status);
        ASSERT_EQ(returned, c.bytes.size());
        EXPECT_THAT(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + returned), ElementsAreArray(c.bytes));

        std::vector<int> asked;
        for (const ReadCall& r : chip.readCalls) {
            asked.push_back(r.asked);
            // With a time-out of 0 each transfer waits a fixed kSingleReadTimeoutMs; that is why
            // that case reads 5 bytes and never sees the second arrival.
            if (c.timeoutMs == 0) {
                EXPECT_EQ(r.usbTimeoutMs, LibftdiDriver::kSingleReadTimeoutMs);
            } else {
                EXPECT_GE(r.usbTimeoutMs, 1);
                // For example, a read issued at 1100 with a 250 ms deadline may wait at most 150
                // ms.
                EXPECT_LE(r.atMs + r.usbTimeoutMs, 1000 + static_cast<int>(c.timeoutMs)) << "outlives the deadline";
            }
        }
        // The silent-between case gives 1, 5, 1, 1, 5: the libftdi time-out in the middle counts
        // as no data, not as an error, and the next ask of 1 picks up the rest.
        EXPECT_EQ(asked, c.asked);
        // A short frame with status OK means the whole read time-out was waited.
        if (c.status == FT_OK && returned < want && c.timeoutMs != 0) {
            EXPECT_EQ(bus.nowMs, 1000 + static_cast<int>(c.timeoutMs));
        }
    }
}

// Each mask bit names one queue, a mask of both names "both", and 0 flushes nothing yet still
// returns FT_OK.
TEST(LibftdiPurge, FlushesTheQueuesTheMaskNames) {
    const std::vector<std::pair<std::uint32_t, std::vector<std::string>>> cases{
        {FT_PURGE_RX | FT_PURGE_TX, {"both"}}, {FT_PURGE_RX, {"receive"}}, {FT_PURGE_TX, {"transmit"}}, {0, {}}};
    for (const auto& [mask, flushes] : cases) {
        FakeBus bus;
        FakeChip& chip = bus.Add(kProgrammer);
        auto driver = MakeDriver(bus);
        FtHandle h = nullptr;
        ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
        EXPECT_EQ(driver->FT_Purge(h, mask), FT_OK);
        EXPECT_EQ(chip.flushes, flushes) << "mask " << mask;
        // Bit 4 lies outside the RX and TX bits, so the mask is refused.
        EXPECT_EQ(driver->FT_Purge(h, 4), FT_INVALID_PARAMETER);
    }
}

TEST(LibftdiUsbParameters, InSizeSetsTheReadChunk) {
    FakeBus bus;
    FakeChip& chip = bus.Add(kProgrammer);
    auto driver = MakeDriver(bus);
    FtHandle h = nullptr;
    ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);

    // The in size sets libftdi's read chunk, while an out size of 0 leaves the write chunk at its
    // 4096.
    EXPECT_EQ(driver->FT_SetUSBParameters(h, 1024, 0), FT_OK);
    EXPECT_EQ(chip.readChunk, 1024);
    EXPECT_EQ(chip.writeChunk, 4096);
    // Both sizes are refused, and the refusal leaves the chunk at its previous 1024.
    EXPECT_EQ(driver->FT_SetUSBParameters(h, 1000, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(driver->FT_SetUSBParameters(h, 0, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(chip.readChunk, 1024);
    // A non-zero out size does set the write chunk.
    EXPECT_EQ(driver->FT_SetUSBParameters(h, 64, 512), FT_OK);
    EXPECT_EQ(chip.readChunk, 64);
    EXPECT_EQ(chip.writeChunk, 512);
}

TEST(LibftdiWrite, TransferTimeOutIsAlwaysFinite) {
    FakeBus bus;
    FakeChip& chip = bus.Add(kProgrammer);
    auto driver = MakeDriver(bus);
    FtHandle h = nullptr;
    ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    const std::vector<std::uint8_t> frame{'Q', 'D', 'T'};
    std::uint32_t written = 0;

    ASSERT_EQ(driver->FT_SetTimeouts(h, 250, 0), FT_OK);  // 0: the vendor's "none"
    EXPECT_EQ(driver->FT_Write(h, frame.data(), 3, &written), FT_OK);
    EXPECT_EQ(written, 3u);
    ASSERT_EQ(driver->FT_SetTimeouts(h, 250, 300), FT_OK);
    EXPECT_EQ(driver->FT_Write(h, frame.data(), 3, &written), FT_OK);
    // The vendor's 0 becomes the finite kTransferTimeoutMs, while 300 is passed through unchanged.
    EXPECT_THAT(chip.writeTimeouts, ElementsAre(LibftdiDriver::kTransferTimeoutMs, 300));
    EXPECT_GT(LibftdiDriver::kTransferTimeoutMs, 0);
    EXPECT_EQ(chip.written, (std::vector<std::uint8_t>{'Q', 'D', 'T', 'Q', 'D', 'T'}));

    chip.fail["WriteData"] = -1;  // libftdi's code for any failed bulk write
    EXPECT_EQ(driver->FT_Write(h, frame.data(), 3, &written), FT_IO_ERROR);
    // The failed write resets written from the previous 3 to 0 rather than leaving it stale.
    EXPECT_EQ(written, 0u);
}

// invoke makes a driver call that reaches the named libftdi call; status is what that call's
// failure code must turn into.
struct StatusCase {
    const char* call;  // the libftdi call made to fail
    int code;          // with this libftdi result
    std::function<FtStatus(AdapterDriver&, FtHandle)> invoke;
    FtStatus status;
};

// The same call can map to different statuses: SetBaudrate failing with -1 gives
// FT_INVALID_BAUD_RATE, but with -2 gives FT_IO_ERROR.
TEST(LibftdiStatus, EachLibftdiFailureMapsToTheVendorsStatus) {
    const std::vector<StatusCase> cases{
        {"SetBaudrate", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_SetBaudRate(h, 111111); },
         FT_INVALID_BAUD_RATE},
        {"SetBaudrate", -2, [](AdapterDriver& d, FtHandle h) { return d.FT_SetBaudRate(h, 111111); }, FT_IO_ERROR},
        {"SetBitmode", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_SetBitMode(h, 0x44, 0x20); },
         FT_IO_ERROR},
        {"SetFlowControl", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_SetFlowControl(h, 0x100, 0, 0); },
         FT_IO_ERROR},
        {"SetLatencyTimer", -2, [](AdapterDriver& d, FtHandle h) { return d.FT_SetLatencyTimer(h, 2); },
         FT_IO_ERROR},
        {"none", 0, [](AdapterDriver& d, FtHandle h) { return d.FT_SetLatencyTimer(h, 0); }, FT_INVALID_PARAMETER},
        {"SetReadChunkSize", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_SetUSBParameters(h, 1024, 0); },
         FT_INSUFFICIENT_RESOURCES},
        {"SetLineProperty", -1,
         [](AdapterDriver& d, FtHandle h) { return d.FT_SetDataCharacteristics(h, 8, 0, 0); }, FT_IO_ERROR},
        {"none", 0, [](AdapterDriver& d, FtHandle h) { return d.FT_SetDataCharacteristics(h, 9, 0, 0); },
         FT_INVALID_PARAMETER},
        {"SetErrorChar", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_SetChars(h, 0, 0, 0, 0); },
         FT_IO_ERROR},
        {"Flush", -1, [](AdapterDriver& d, FtHandle h) { return d.FT_Purge(h, 3); }, FT_IO_ERROR},
        {"WriteData", kFtdiDeviceUnavailable,
         [](AdapterDriver& d, FtHandle h) {
             std::uint32_t n = 0;
             return d.FT_Write(h, reinterpret_cast<const std::uint8_t*>("x"), 1, &n);
         },
         FT_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.code);
        FakeBus bus;
        FakeChip& chip = bus.Add(kProgrammer);
        // Rows named "none" carry code 0, so their refusal comes from the argument alone: latency
        // 0, or 9 data bits.
        chip.fail[c.call] = c.code;
        auto driver = MakeDriver(bus);
        FtHandle h = nullptr;
        ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
        // The open itself is not affected by the failure set up above; only the invoked call is.
        EXPECT_EQ(c.invoke(*driver, h), c.status);
    }
}

TEST(LibftdiStatus, ClosedHandleIsInvalid) {
    FakeBus bus;
    bus.Add(kProgrammer);
    auto driver = MakeDriver(bus);
    FtHandle h = nullptr;
    ASSERT_EQ(driver->FT_OpenEx(kProgrammer, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    ASSERT_EQ(driver->FT_Close(h), FT_OK);
    std::uint8_t byte = 0;
    std::uint32_t n = 0;
    // Reading and closing a second time both report the invalid handle, and the chip stays closed.
    EXPECT_EQ(driver->FT_Read(h, &byte, 1, &n), FT_INVALID_HANDLE);
    EXPECT_EQ(driver->FT_Close(h), FT_INVALID_HANDLE);
    EXPECT_FALSE(bus.chips[0].open);
}

// The list comes from what the system tells about each bridge: none is opened, so a
// bridge another program is about to use is never taken from it.
TEST(LibftdiList, TellsInUseAndPermissionFromTheSystemWithoutOpeningAny) {
    // Listed in scan order: the FT232R product id first, then FT-X.
    FakeBus bus;
    // Added first on the bus but listed last, because the FT-X product id is scanned after the
    // FT232R one.
    bus.Add("Vantorelle Telemetry Station", 0x6015);
    bus.Add(kProgrammer).serial = "VT01";
    // Unreadable strings, a product known to the system and denied permission yield NoPermission,
    // with a warning that names the udev rules file.
    FakeChip& locked = bus.Add(kSerialLink);
    locked.stringsResult = kFtdiStringsCannotOpen;
    locked.productFromSystem = true;
    locked.permissionDenied = true;
    // Claimed and failing to open, this chip is listed as InUse with the busy note, even though it
    // is never opened.
    FakeChip& held = bus.Add(kProgrammer);
    held.claimed = true;
    held.openResult = -5;
    bus.Add("FT232R USB UART");
    auto driver = MakeDriver(bus);

    const auto list = driver->ListAdapters();

    // A bridge with an unrelated description, such as "FT232R USB UART", is still listed; all five
    // appear.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].description, kProgrammer);
    EXPECT_EQ(list[0].serial, "VT01");
    EXPECT_EQ(list[0].access, AdapterAccess::Free);
    EXPECT_EQ(list[0].openStatus, FT_OK);
    EXPECT_TRUE(list[0].warnings.empty());

    EXPECT_EQ(list[1].description, kSerialLink);
    EXPECT_EQ(list[1].access, AdapterAccess::NoPermission);
    EXPECT_EQ(list[1].openStatus, FT_DEVICE_NOT_OPENED);
    ASSERT_EQ(list[1].warnings.size(), 1u);
    EXPECT_THAT(list[1].warnings[0], HasSubstr(std::string(kUdevRulesFile)));

    EXPECT_EQ(list[2].access, AdapterAccess::InUse);
    EXPECT_EQ(list[2].openStatus, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(list[2].warnings, std::vector<std::string>{BusyNote()});

    EXPECT_EQ(list[3].description, "FT232R USB UART");
    EXPECT_EQ(list[4].description, "Vantorelle Telemetry Station");
    EXPECT_EQ(list[4].access, AdapterAccess::Free);
    // Not one chip was opened while the list was built.
    for (const FakeChip& chip : bus.chips) EXPECT_EQ(chip.opens, 0) << chip.product;
}

}  // namespace
