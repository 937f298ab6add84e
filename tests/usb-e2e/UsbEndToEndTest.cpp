// Runs inside the test guest: the real libftdi backend, through the guest kernel's USB
// stack, drives QEMU's emulated FTDI chip, and vantorelle-device-server answers on the
// chip's serial side. Each test sets the device up through the server's control line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

#include "GuestRig.h"
#include "drivers/LibftdiDriver.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "link/VDPModule.h"

namespace vt::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgrammer(kAdapterKinds[0].description);
const std::string kTelemetry(kAdapterKinds[1].description);
const std::string kSerial(kAdapterKinds[2].description);
const std::string kChip(kChipDescription);

class UsbChip : public ::testing::Test {
protected:
    // Puts a new device behind the chip (fresh memory; erased but for its identity
    // when asked) and waits until the chip can be opened.
    void UseDevice(const std::string& setup, bool erase = false) {
        ASSERT_EQ(control.Command("setup " + setup), "ok");
        if (erase) {
            ASSERT_EQ(control.Command("erase"), "ok");
        }
        ASSERT_TRUE(WaitForChip()) << "the emulated chip is not there";
    }

    // OpenAdapter with the given adapter descriptions standing for the chip.
    void Open(std::vector<std::string> mapped) {
        rig = std::make_unique<GuestRig>(std::move(mapped));
        OpenAdapter(rig->context);
    }

    void Close() {
        if (!rig || State().AdapterHandle == nullptr) return;
        CloseAdapter(rig->context);
        State().AdapterHandle = nullptr;
    }

    void TearDown() override { Close(); }

    SharedState& State() { return rig->context.state; }

    // Sends `request` and collects `replyLength` bytes; the status and the bytes.
    std::pair<std::uint32_t, std::string> Exchange(std::string_view request, std::uint32_t replyLength) {
        std::copy(request.begin(), request.end(), State().SendBuffer.begin());
        State().SendLength = static_cast<std::uint32_t>(request.size());
        ExchangeFrame(rig->context, replyLength);
        return {State().LinkStatus,
                std::string(State().ReceiveBuffer.begin(), State().ReceiveBuffer.begin() + replyLength)};
    }

    DeviceControl control;
    std::unique_ptr<GuestRig> rig;
};

const std::string kReadAt16{'R', 'M', 16, 0};

TEST_F(UsbChip, OpensByExactDescriptionAndTellsNotFoundFromBusy) {
    UseDevice("device=1");
    LibftdiDriver backend;
    struct Case {
        std::string description;
        FtStatus expected;
    };
    for (const auto& [description, expected] : {Case{kChip, FT_OK},
                                                Case{"qemu usb serial", FT_DEVICE_NOT_FOUND},
                                                Case{"QEMU USB SERIA", FT_DEVICE_NOT_FOUND},
                                                Case{kProgrammer, FT_DEVICE_NOT_FOUND}}) {
        FtHandle handle = nullptr;
        EXPECT_EQ(backend.FT_OpenEx(description.c_str(), FT_OPEN_BY_DESCRIPTION, &handle), expected) << description;
        EXPECT_EQ(handle != nullptr, expected == FT_OK) << description;
        if (handle != nullptr) {
            EXPECT_EQ(backend.FT_Close(handle), FT_OK);
        }
    }

    // The chip matches but is held by another handle: found, not opened.
    FtHandle first = nullptr;
    ASSERT_EQ(backend.FT_OpenEx(kChip.c_str(), FT_OPEN_BY_DESCRIPTION, &first), FT_OK);
    LibftdiDriver other;
    FtHandle second = nullptr;
    EXPECT_EQ(other.FT_OpenEx(kChip.c_str(), FT_OPEN_BY_DESCRIPTION, &second), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(backend.FT_Close(first), FT_OK);
}

// Listing reads what the system knows of the chip and sends it nothing: no vendor
// request (reset, line settings, EEPROM read) reaches it, so a program about to use the
// adapter finds it as it left it. Held open by another handle, it is listed "in use".
TEST_F(UsbChip, ListingSendsTheChipNothingAndTellsWhenItIsHeld) {
    UseDevice("device=1");
    ChipTrace trace;
    trace.Mark();
    LibftdiDriver lister;
    const auto free = lister.ListAdapters();
    const auto chip = std::find_if(free.begin(), free.end(), [](const AdapterListing& l) { return l.description == kChip; });
    ASSERT_NE(chip, free.end()) << "the chip is not listed";
    EXPECT_EQ(chip->access, AdapterAccess::Free);
    for (const auto& e : trace.SinceMark()) {
        const bool vendorRequest = e.name == "handle_control" &&
                                   (e.text.rfind("got control 0x40", 0) == 0 || e.text.rfind("got control 0xc0", 0) == 0);
        EXPECT_FALSE(vendorRequest) << "listing sent the chip: " << e.text;
    }

    LibftdiDriver holder;
    FtHandle held = nullptr;
    ASSERT_EQ(holder.FT_OpenEx(kChip.c_str(), FT_OPEN_BY_DESCRIPTION, &held), FT_OK);
    const auto busy = lister.ListAdapters();
    const auto heldChip = std::find_if(busy.begin(), busy.end(), [](const AdapterListing& l) { return l.description == kChip; });
    ASSERT_NE(heldChip, busy.end());
    EXPECT_EQ(heldChip->access, AdapterAccess::InUse);
    EXPECT_EQ(holder.FT_Close(held), FT_OK);
}

std::string Render(const ChipCall& call) {
    std::ostringstream out;
    out << call.name;
    if (!call.text.empty()) out << " \"" << call.text << "\"";
    for (const auto a : call.args) out << " " << a;
    return out.str();
}

TEST_F(UsbChip, OpenAdapterConfiguresTheChipInOrderAndRecordsThePinSteps) {
    UseDevice("device=1");
    Open({kProgrammer, kTelemetry, kSerial});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    EXPECT_EQ(State().AdapterKind, kDeviceProgrammer);
    Close();

    const std::vector<std::string> expected{
        "FT_OpenEx \"Vantorelle Device Programmer\" 2",
        "FT_SetBitMode 68 32",  // mask 0x44: CBUS pin 2 high, bit-bang mode 0x20
        "FT_SetBaudRate 111111",
        "FT_SetFlowControl 256 0 0",
        "FT_SetLatencyTimer 2",
        "FT_SetUSBParameters 1024 0",
        "FT_SetDataCharacteristics 8 0 0",
        "FT_SetChars 0 0 0 0",
        "FT_SetTimeouts 100 0",
        "FT_SetBitMode 64 32",  // mask 0x40: pin 2 low
        "FT_SetTimeouts 250 0",
        "FT_SetBitMode 68 32",  // released: pin 2 high again
        "FT_Close",
    };
    std::vector<std::string> made;
    for (const auto& call : rig->chip->Calls()) made.push_back(Render(call));
    EXPECT_EQ(made, expected);
    for (const auto& call : rig->chip->Calls()) {
        if (call.name == "FT_SetBitMode") {
            // The chip stalls the bit-mode request; the backend must report it.
            EXPECT_NE(call.backendStatus, FT_OK) << Render(call);
        } else {
            EXPECT_EQ(call.status, FT_OK) << Render(call);
        }
    }
}

// The line settings as the chip received them, from QEMU's usb_serial trace.
struct LineCase {
    std::string name;
    std::string setup;
    std::string adapter;
    int baud;
    unsigned divisor;  // the value of the set-baud-rate request
    bool rtsCts;
};

class LineSettings : public UsbChip, public ::testing::WithParamInterface<LineCase> {};

unsigned ControlValue(const std::vector<TraceEvent>& events, unsigned request, bool& found) {
    found = false;
    unsigned value = 0;
    char want[32];
    std::snprintf(want, sizeof want, "got control 0x%x,", request);
    for (const auto& e : events) {
        if (e.name != "handle_control" || e.text.rfind(want, 0) != 0) continue;
        value = static_cast<unsigned>(std::stoul(e.text.substr(e.text.find("value ") + 6), nullptr, 16));
        found = true;
    }
    return value;
}

std::string LastText(const std::vector<TraceEvent>& events, std::string_view name) {
    std::string text;
    for (const auto& e : events) {
        if (e.name == name) text = e.text;
    }
    return text;
}

TEST_P(LineSettings, ReachTheChipExactly) {
    const LineCase& c = GetParam();
    UseDevice(c.setup);
    ChipTrace trace;
    trace.Mark();
    Open({c.adapter});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    const auto events = trace.SinceMark();
    ASSERT_FALSE(events.empty()) << "QEMU's trace shows nothing";

    bool found = false;
    const unsigned divisor = ControlValue(events, 0x4003, found);
    ASSERT_TRUE(found) << "no set-baud-rate request reached the chip";
    EXPECT_EQ(divisor, c.divisor);
    EXPECT_EQ(LastText(events, "set_baud"), "baud rate " + std::to_string(c.baud));
    std::cout << "[ chip  ] " << c.baud << " baud: set-baud-rate value 0x" << std::hex << divisor << std::dec
              << ", QEMU: " << LastText(events, "set_baud") << "\n";

    EXPECT_EQ(LastText(events, "set_data"), "parity N, data bits 8, stop bits 1");
    // QEMU shows the handshake byte of the request: 1 is RTS/CTS, 0 none.
    EXPECT_EQ(LastText(events, "set_flow_control"), c.rtsCts ? "flow control 1" : "flow control 0");
    EXPECT_EQ(ControlValue(events, 0x4009, found), 2u) << "latency timer";
    EXPECT_TRUE(found) << "no latency-timer request reached the chip";

    // The pin steps reach the chip, which refuses them.
    const auto refused = std::count_if(events.begin(), events.end(), [](const TraceEvent& e) {
        return e.name == "unsupported_control" && e.text.find("0x400b") != std::string::npos;
    });
    EXPECT_EQ(refused, c.rtsCts ? 2 : 1) << "bit-mode requests seen by the chip";

    if (c.adapter == kSerial) {
        // Only the serial link stands for the chip: the other two are looked for and not found.
        const auto& calls = rig->chip->Calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0].status, FT_DEVICE_NOT_FOUND);
        EXPECT_EQ(calls[1].status, FT_DEVICE_NOT_FOUND);
        EXPECT_EQ(calls[2].status, FT_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, LineSettings,
                         ::testing::Values(LineCase{"DeviceProgrammer", "device=1", kProgrammer, 111111, 0x1b, true},
                                           LineCase{"SerialLink", "device=1,adapter=serial", kSerial, 125000, 0x18,
                                                    false}),
                         [](const auto& info) { return info.param.name; });

struct DeviceCase {
    std::string name;
    std::string setup;
    std::string adapter;
    int imageId;
    std::string displayName;
    std::int32_t words;
    std::size_t firstWrittenByte;  // the plan leaves the bytes below untouched
};

class Device : public UsbChip, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(Device, IsIdentified) {
    const DeviceCase& c = GetParam();
    UseDevice(c.setup);
    Open({c.adapter});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    CheckDevice(rig->context);
    EXPECT_EQ(State().OperationResult, 0);
    EXPECT_EQ(State().FirmwareImageId, c.imageId);
    EXPECT_EQ(State().ImageWordCount, c.words);
    EXPECT_EQ(State().DeviceDisplayName, c.displayName);
    EXPECT_TRUE(rig->screen.messages.empty()) << rig->screen.messages.front().text;
    EXPECT_TRUE(rig->screen.buttonVisible[kFlashDevice]);
}

TEST_P(Device, IsFlashedAndHoldsTheImage) {
    const DeviceCase& c = GetParam();
    UseDevice(c.setup, /*erase=*/true);
    const auto before = control.Memory();
    const auto image = DecodedImage(c.imageId, c.words);
    ASSERT_EQ(before.size(), image.size());
    const auto from = static_cast<std::ptrdiff_t>(c.firstWrittenByte);
    ASSERT_FALSE(std::equal(before.begin() + from, before.end(), image.begin() + from))
        << "the erased device already holds the image";

    Open({c.adapter});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    CheckDevice(rig->context);
    ASSERT_EQ(State().OperationResult, 0);
    ASSERT_EQ(State().FirmwareImageId, c.imageId);
    const auto started = Clock::now();
    FlashDevice(rig->context);
    const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(State().OperationResult, 0);
    EXPECT_TRUE(rig->screen.messages.empty()) << rig->screen.messages.front().text;
    EXPECT_TRUE(rig->chip->TrafficFailures().empty());

    const auto after = control.Memory();
    ASSERT_EQ(after.size(), image.size());
    EXPECT_TRUE(std::equal(after.begin() + from, after.end(), image.begin() + from))
        << "the device memory differs from image " << c.imageId;
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + from, before.begin()))
        << "bytes below " << from << " changed";
    std::cout << "[ flash ] image " << c.imageId << " over the " << c.adapter << " (libftdi, QEMU chip): result "
              << State().OperationResult << " after " << control.Status("exchanges") << " exchanges in " << seconds
              << " s; device memory bytes " << from << " to " << image.size() - 1 << " equal the image\n";
}

INSTANTIATE_TEST_SUITE_P(
    Families, Device,
    ::testing::Values(DeviceCase{"WordAddressed", "device=1", kProgrammer, 100, "Unit A02", 4096, 0},
                      DeviceCase{"ByteAddressed", "device=32,adapter=serial", kSerial, 300, "Unit F01", 8192, 2048}),
    [](const auto& info) { return info.param.name; });

TEST_F(UsbChip, RepliesInPiecesAreCollectedWithNothingLostOrLeftOver) {
    UseDevice("device=1");
    Open({kProgrammer});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    const auto reference = Exchange(kReadAt16, 12);
    ASSERT_EQ(reference.first, FT_OK);
    Close();

    struct Case {
        std::string name;
        std::string setup;
        int byteGapMs;
    };
    for (const auto& c : {Case{"second half after 1.5 read time-outs", "device=1,faults=split@1", 0},
                          Case{"one byte per USB packet", "device=1", 3}}) {
        SCOPED_TRACE(c.name);
        UseDevice(c.setup);
        ASSERT_EQ(control.Command("pace " + std::to_string(c.byteGapMs)), "ok");
        Open({kProgrammer});
        ASSERT_EQ(State().LinkStatus, FT_OK);
        EXPECT_EQ(Exchange(kReadAt16, 12), reference);
        EXPECT_EQ(Exchange("QDT", 3), std::make_pair(std::uint32_t{FT_OK}, std::string("QDT")));
        Close();
    }
}

TEST_F(UsbChip, ASilentDeviceEndsTheReceiveWithStatus8AfterTheReadTimeout) {
    UseDevice("device=1");
    Open({kProgrammer});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    const auto reference = Exchange(kReadAt16, 12);
    ASSERT_EQ(reference.first, FT_OK);
    Close();

    struct Case {
        std::string fault;
        std::string arrives;  // what the device sends before it falls silent
    };
    for (const auto& c : {Case{"noreply", ""}, Case{"short", reference.second.substr(0, 6)}}) {
        SCOPED_TRACE(c.fault);
        UseDevice("device=1,faults=" + c.fault + "@1");
        Open({kProgrammer});
        ASSERT_EQ(State().LinkStatus, FT_OK);
        const auto started = Clock::now();
        const auto [status, bytes] = Exchange(kReadAt16, 12);
        const auto waited = Clock::now() - started;
        EXPECT_EQ(status, kShortReceive);
        EXPECT_EQ(bytes, c.arrives + std::string(12 - c.arrives.size(), ' '));
        // The receive waits out the read time-out, and no USB read outlives it: a read
        // left at the backend's 2 s transfer time-out would show here.
        EXPECT_GE(waited, std::chrono::milliseconds(kReadTimeoutMs));
        EXPECT_LT(waited, 2000ms);
        // The next exchange gets its whole reply and nothing else.
        EXPECT_EQ(Exchange("QDT", 3), std::make_pair(std::uint32_t{FT_OK}, std::string("QDT")));
        EXPECT_TRUE(rig->chip->TrafficFailures().empty());
        Close();
    }
}

// The chip is unplugged part-way through a flash: the server closes the stream after
// a given exchange. Each case runs in a process of its own (scripts/usb-e2e), since
// the chip has to come back before anything else can use it.
struct UnplugCase {
    std::string name;
    std::string setup;
    std::string adapter;
    std::uint32_t flashExchange;  // the last exchange of the flash that is answered
    test::ShownMessage message;
    int result;
};

class Unplug : public UsbChip, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(Unplug, MidFlashEndsWithTheFlashFailureMessage) {
    const UnplugCase& c = GetParam();
    UseDevice(c.setup);
    Open({c.adapter});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    CheckDevice(rig->context);
    ASSERT_EQ(State().OperationResult, 0);
    const std::uint32_t identification = control.Status("exchanges");
    Close();

    UseDevice(c.setup + ",faults=disconnect@" + std::to_string(identification + c.flashExchange));
    Open({c.adapter});
    ASSERT_EQ(State().LinkStatus, FT_OK);
    CheckDevice(rig->context);
    ASSERT_EQ(State().OperationResult, 0);
    FlashDevice(rig->context);

    EXPECT_EQ(State().OperationResult, c.result);
    EXPECT_EQ(rig->screen.messages, std::vector<test::ShownMessage>{c.message});
    EXPECT_EQ(control.Status("unplugged"), 1u);
    const auto& failures = rig->chip->TrafficFailures();
    EXPECT_NE(std::find(failures.begin(), failures.end(), FT_IO_ERROR), failures.end())
        << "the backend never reported the chip gone";
    for (const auto& shown : rig->screen.messages) {
        std::cout << "[ unplug] image " << State().FirmwareImageId << ", chip unplugged after flash exchange "
                  << c.flashExchange << ": \"" << shown.text << "\" / \"" << shown.title << "\", result "
                  << State().OperationResult << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flashes, Unplug,
    ::testing::Values(UnplugCase{"WordPlan", "device=1", kProgrammer, 300,
                                 {"Device write error!  Data is corrupted!", "Write Failure!"}, -1},
                      UnplugCase{"BytePlan", "device=32,adapter=serial", kSerial, 100,
                                 {"Device communication error - Corruption possible!", "Update Failure!"}, -2}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vt::e2e
