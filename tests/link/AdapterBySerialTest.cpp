// Opening the adapter with a given USB serial number, among one to three attached.

#include <gtest/gtest.h>

#include "core/ForwardingDriver.h"
#include "emulator/EmulatedRig.h"

using namespace vt;
using vt::emu::RecordedCall;
using vt::test::EmulatedRig;
using vt::ForwardingDriver;

namespace {

struct SerialCase {
    const char* setup;
    const char* serial;
    FtStatus status;
    std::uint8_t kind;        // the kind configured, 0 when none opened
    std::uint32_t baud;       // the configuration of that kind
    std::uint16_t flow;
};

// The chosen adapter is opened by serial (never by a description), configured as its
// kind is, and is the only one open; the others see no call at all.
TEST(OpenAdapterBySerial, OpensTheChosenOneAndTouchesNoOther) {
    const SerialCase cases[] = {
        {"adapter=serial", "EMU1", FT_OK, kSerialLink, 125000, FT_FLOW_NONE},
        {"adapter=serial", "EMU2", FT_DEVICE_NOT_FOUND, kNoAdapter, 0, 0},
        {"adapter=programmer+telemetry", "EMU2", FT_OK, kTelemetryStation, 111111, FT_FLOW_RTS_CTS},
        {"adapter=programmer+programmer", "EMU2", FT_OK, kDeviceProgrammer, 111111, FT_FLOW_RTS_CTS},
        {"adapter=programmer+telemetry+serial", "EMU3", FT_OK, kSerialLink, 125000, FT_FLOW_NONE},
        {"adapter=programmer+telemetry+serial", "EMU1", FT_OK, kDeviceProgrammer, 111111, FT_FLOW_RTS_CTS},
        {"adapter=programmer+telemetry+serial", "emu1", FT_DEVICE_NOT_FOUND, kNoAdapter, 0, 0},
        {"adapter=none", "EMU1", FT_DEVICE_NOT_FOUND, kNoAdapter, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.serial);
        EmulatedRig rig(c.setup);
        OpenAdapterBySerial(rig.context, c.serial);
        EXPECT_EQ(rig.State().LinkStatus, c.status);
        EXPECT_EQ(rig.State().AdapterKind, c.kind);
        EXPECT_EQ(rig.State().AdapterHandle != nullptr, c.status == FT_OK);

        const auto& calls = rig.Emu().Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], (RecordedCall{"FT_OpenEx", {FT_OPEN_BY_SERIAL_NUMBER}, c.serial, {}, 0, FT_OK}));
        const auto opens = std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "FT_OpenEx"; });
        EXPECT_EQ(opens, 1) << "no search by description";
        for (const auto& listing : rig.Emu().ListAdapters()) {
            const bool chosen = c.status == FT_OK && listing.serial == c.serial;
            EXPECT_EQ(listing.openStatus == FT_DEVICE_NOT_OPENED, chosen) << listing.serial;
        }
        if (c.status != FT_OK) continue;
        const auto baud = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "FT_SetBaudRate"; });
        ASSERT_NE(baud, calls.end());
        EXPECT_EQ(baud->args, std::vector<std::uint32_t>{c.baud});
        const auto flow = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "FT_SetFlowControl"; });
        ASSERT_NE(flow, calls.end());
        EXPECT_EQ(flow->args[0], c.flow);
        CloseAdapter(rig.context);
        EXPECT_FALSE(rig.Emu().IsOpen());
    }
}

// Tells the description of another maker's bridge for every adapter it opens.
class ForeignDescription : public ForwardingDriver {
public:
    using ForwardingDriver::ForwardingDriver;
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override {
        const FtStatus status = ForwardingDriver::FT_GetDeviceInfo(h, description, serial);
        description = "USB Serial Converter";
        return status;
    }
};

// An adapter that cannot say what it is, or says it is none of ours, would be
// configured blind: it is closed again and the open fails with a status of its own.
TEST(OpenAdapterBySerial, ClosesAnAdapterWhoseKindItCannotLearn) {
    const struct {
        const char* name;
        const char* faults;
        bool foreign;
        FtStatus status;
    } cases[] = {
        {"no device information", ",faults=fail@FT_GetDeviceInfo:17", false, FT_NOT_SUPPORTED},
        {"another maker's bridge", "", true, FT_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedRig rig(std::string("adapter=serial") + c.faults);
        ForeignDescription foreign(rig.Emu());
        Context context(c.foreign ? static_cast<AdapterDriver&>(foreign) : rig.Emu(), rig.screen, rig.context.resources);
        OpenAdapterBySerial(context, "EMU1");
        EXPECT_EQ(context.state.LinkStatus, c.status);
        EXPECT_EQ(context.state.AdapterHandle, nullptr);
        EXPECT_EQ(context.state.AdapterKind, kNoAdapter);
        EXPECT_FALSE(rig.Emu().IsOpen());
        EXPECT_EQ(rig.Emu().Calls().back().name, "FT_Close");
    }
}

}  // namespace
