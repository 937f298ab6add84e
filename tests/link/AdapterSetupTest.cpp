// Finding, configuring and closing the adapter, on emulated adapters.

#include <gtest/gtest.h>

#include "emulator/EmulatedRig.h"

using namespace vt;
using vt::emu::PinLevel;
using vt::emu::RecordedCall;
using vt::test::EmulatedRig;

namespace {

// These are the descriptions the open search tries, in its order. An open by one of them succeeds
// only where the rig's setup names that kind.
constexpr const char* kProgrammer = "Vantorelle Device Programmer";
constexpr const char* kTelemetry = "Vantorelle Telemetry Station";
constexpr const char* kSerial = "Vantorelle Serial Link";

// Fills the remaining fields of an expected call with empty, zero and FT_OK.
RecordedCall Call(std::string name, std::vector<std::uint32_t> args, std::string text = {}) {
    return {std::move(name), std::move(args), std::move(text), {}, 0, FT_OK};
}
RecordedCall Open(const char* description) { return Call("FT_OpenEx", {2}, description); }

// This is the sequence after a successful open: an optional pin-high SetBitMode (0x44), the line
// settings, and a 10-byte discarding read under a 100 ms time-out. Then come the pin-low
// SetBitMode (0x40) and a 20-byte read under 250 ms, so a silent line costs at least 100 + 250 =
// 350 ms. The serial link skips the first step, which is why its pins go Low, High rather than
// High, Low, High.
std::vector<RecordedCall> Configuration(std::uint32_t baud, std::uint16_t flow, bool firstPinStep) {
    std::vector<RecordedCall> calls;
    if (firstPinStep) calls.push_back(Call("FT_SetBitMode", {0x44, 0x20}));
    calls.insert(calls.end(), {
                                  Call("FT_SetBaudRate", {baud}),
                                  Call("FT_SetFlowControl", {flow, 0, 0}),
                                  Call("FT_SetLatencyTimer", {2}),
                                  Call("FT_SetUSBParameters", {1024, 0}),
                                  Call("FT_SetDataCharacteristics", {8, 0, 0}),
                                  Call("FT_SetChars", {0, 0, 0, 0}),
                                  Call("FT_SetTimeouts", {100, 0}),
                                  Call("FT_Read", {10}),
                                  Call("FT_SetBitMode", {0x40, 0x20}),
                                  Call("FT_SetTimeouts", {250, 0}),
                                  Call("FT_Read", {20}),
                              });
    return calls;
}

// Takes the first list by value so it can append to it and return it.
std::vector<RecordedCall> Concat(std::vector<RecordedCall> a, const std::vector<RecordedCall>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct KindCase {
    const char* setup;
    std::uint8_t kind;
    std::vector<RecordedCall> openCalls;
    std::vector<PinLevel> pins;  // over open and close
};

// Lets gtest print a failing parameter as its setup string rather than as raw bytes.
void PrintTo(const KindCase& k, std::ostream* out) { *out << k.setup; }

class OpenAndClosePerKind : public testing::TestWithParam<KindCase> {};

TEST_P(OpenAndClosePerKind, MakesExactlyTheseCalls) {
    const KindCase& k = GetParam();
    EmulatedRig rig(k.setup);
    OpenAdapter(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_EQ(rig.State().AdapterKind, k.kind);
    EXPECT_NE(rig.State().AdapterHandle, nullptr);
    EXPECT_TRUE(rig.Emu().IsOpen());
    // Compares the exact sequence: the failed opens of kinds tried earlier, the open that
    // succeeds, then its configuration.
    EXPECT_EQ(rig.Emu().Calls(), k.openCalls);
    // A silent line: the two discarding reads each wait their whole time-out.
    EXPECT_GE(rig.Emu().VirtualTime(), std::chrono::milliseconds(350));

    // Cleared so that only the calls CloseAdapter makes are compared next.
    rig.Emu().ClearCalls();
    CloseAdapter(rig.context);
    EXPECT_EQ(rig.Emu().Calls(), (std::vector{Call("FT_SetBitMode", {0x44, 0x20}), Call("FT_Close", {})}));
    EXPECT_FALSE(rig.Emu().IsOpen());

    // The pins recorded over open and close together; for the programmer these are the first pin
    // step, the pin-low step and the close's pin-high step.
    std::vector<PinLevel> pins;
    for (const auto& step : rig.Emu().PinSteps()) pins.push_back(step.level);
    EXPECT_EQ(pins, k.pins);
}

// Test names are the setup string with its adapter= prefix removed, e.g.
// Kinds/OpenAndClosePerKind.MakesExactlyTheseCalls/serial.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenAndClosePerKind,
    testing::Values(
        KindCase{"adapter=programmer", 1, Concat({Open(kProgrammer)}, Configuration(111111, 0x0100, true)),
                 {PinLevel::High, PinLevel::Low, PinLevel::High}},
        KindCase{"adapter=telemetry", 2,
                 Concat({Open(kProgrammer), Open(kTelemetry)}, Configuration(111111, 0x0100, true)),
                 {PinLevel::High, PinLevel::Low, PinLevel::High}},
        KindCase{"adapter=serial", 3,
                 Concat({Open(kProgrammer), Open(kTelemetry), Open(kSerial)}, Configuration(125000, 0, false)),
                 {PinLevel::Low, PinLevel::High}}),
    [](const auto& info) { return std::string(info.param.setup).substr(std::string("adapter=").size()); });

// The search stops at the first description that opens, so with all three attached only the
// programmer is tried. With none attached, three opens fail and nothing else is called.
TEST(OpenAdapter, SearchesTheKindsInTheirOrder) {
    struct Case {
        const char* setup;
        std::uint8_t kind;
        std::uint32_t status;
        std::vector<std::string> descriptionsTried;
    };
    const Case cases[] = {
        {"adapter=serial+telemetry+programmer", 1, 0, {kProgrammer}},
        {"adapter=serial+telemetry", 2, 0, {kProgrammer, kTelemetry}},
        {"adapter=none", 0, FT_DEVICE_NOT_FOUND, {kProgrammer, kTelemetry, kSerial}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        EmulatedRig rig(c.setup);
        OpenAdapter(rig.context);
        EXPECT_EQ(rig.State().AdapterKind, c.kind);
        EXPECT_EQ(rig.State().LinkStatus, c.status);
        std::vector<std::string> tried;
        for (const auto& call : rig.Emu().Calls()) {
            if (call.name == "FT_OpenEx") tried.push_back(call.text);
        }
        EXPECT_EQ(tried, c.descriptionsTried);
        EXPECT_EQ(rig.Emu().OpenKind(), c.kind);
        if (c.kind == 0) {
            EXPECT_EQ(rig.Emu().Calls().size(), 3u);  // nothing but the three opens
            EXPECT_EQ(rig.State().AdapterHandle, nullptr);
        }
    }
}

TEST(OpenAdapter, FailingConfigurationCallLeavesNothingOpen) {
    struct Case {
        const char* setup;
        std::uint32_t status;
    };
    // A fault without a status suffix comes back as FT_IO_ERROR; with a suffix, the status it
    // names becomes LinkStatus.
    const Case cases[] = {
        {"faults=fail@FT_SetBitMode", FT_IO_ERROR},
        {"faults=fail@FT_SetBaudRate:7", FT_INVALID_BAUD_RATE},
        {"faults=fail@FT_SetFlowControl", FT_IO_ERROR},
        {"faults=fail@FT_SetLatencyTimer", FT_IO_ERROR},
        {"faults=fail@FT_SetDataCharacteristics:18", FT_OTHER_ERROR},
        {"faults=fail@FT_SetChars", FT_IO_ERROR},
        {"faults=fail@FT_SetTimeouts:6", FT_INVALID_PARAMETER},
        {"adapter=serial,faults=fail@FT_SetBitMode", FT_IO_ERROR},  // the pin-low step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        EmulatedRig rig(c.setup);
        OpenAdapter(rig.context);
        EXPECT_EQ(rig.State().LinkStatus, c.status);
        EXPECT_EQ(rig.State().AdapterHandle, nullptr);
        EXPECT_FALSE(rig.Emu().IsOpen());
        const auto& calls = rig.Emu().Calls();
        // The failing call, the pin-high release and the close must all be recorded, so there are
        // at least three calls.
        ASSERT_GE(calls.size(), 3u);
        // The failing call is the last before the release: pin 2 high, then close.
        EXPECT_NE(calls[calls.size() - 3].status, 0u);
        EXPECT_EQ(calls[calls.size() - 2], Call("FT_SetBitMode", {0x44, 0x20}));
        EXPECT_EQ(calls.back(), Call("FT_Close", {}));
    }
}

// Unlike the calls above, a failing FT_SetUSBParameters does not abort the open; the sequence runs
// on to its final read.
TEST(OpenAdapter, FailingUsbParametersDoNotStopIt) {
    EmulatedRig rig("faults=fail@FT_SetUSBParameters");
    OpenAdapter(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_TRUE(rig.Emu().IsOpen());
    EXPECT_EQ(rig.Emu().Calls().back(), Call("FT_Read", {20}));
}

// With no adapter open, closing neither drives the pin nor calls FT_Close.
TEST(CloseAdapter, WithoutAnAdapterMakesNoCall) {
    EmulatedRig rig("");
    CloseAdapter(rig.context);
    EXPECT_TRUE(rig.Emu().Calls().empty());
}

}  // namespace
