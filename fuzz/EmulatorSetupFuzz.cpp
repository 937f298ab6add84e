// The emulator's text form on arbitrary text. Input: the text.
//
// Checked: ParseEmulatorSetup and CreateEmulator agree on what they accept; a refusal
// is one line that names the offending pair; an accepted set-up has a memory of its
// size, known adapter kinds and a fault rate from 0 to 1, and is usable: its adapter
// opens when one is attached and no fault is scripted, and identification on it ends
// with one message on failure and none on reaching the ready screen (whose result is
// 0 unless the updater does not carry the device's image). The set-up runs at instant speed
// and writes no memory dump or call record and raises no signal, whatever the text says.

#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/EmulatorDriver.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"
#include "support/Check.h"
#include "support/RecordingScreen.h"

using namespace vt;
using namespace vt::fuzz;

namespace {

constexpr const char* kTarget = "emulator_setup";
// Identification makes a few dozen calls; retries of a faulty link a few more.
constexpr std::size_t kCallCap = 5000;

bool NoFaults(const emu::FaultScript& f) {
    return f.perExchange.empty() && f.randomRate == 0 && !f.disconnectAfter && f.failingCalls.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto setup = emu::ParseEmulatorSetup(text, EmulatorSpeed::Instant, error);
    std::string createError;
    const bool created = emu::CreateEmulator(text, EmulatorSpeed::Instant, createError) != nullptr;
    Require(setup.has_value() == created, kTarget, "ParseEmulatorSetup and CreateEmulator disagree");

    Trace("%s: %s\n", kTarget, setup ? "accepted" : error.c_str());
    if (!setup) {
        Require(error == createError, kTarget, "ParseEmulatorSetup and CreateEmulator refuse with different messages");
        Require(error.rfind("emulator set-up \"", 0) == 0, kTarget, "a refusal that does not name the pair");
        Require(error.find_first_of("\r\n") == std::string::npos, kTarget, "a refusal of more than one line");
        return 0;
    }

    const auto& device = setup->device;
    Require(device.words == 4096 || device.words == 8192, kTarget, "a memory size other than 4096 or 8192 words");
    Require(device.memory.size() == 2 * std::size_t{device.words}, kTarget, "a memory that does not match its size");
    for (const auto kind : setup->adapters) {
        Require(kind == kDeviceProgrammer || kind == kTelemetryStation || kind == kSerialLink, kTarget,
                "an unknown adapter kind");
    }
    Require(setup->faults.randomRate >= 0 && setup->faults.randomRate <= 1, kTarget, "a fault rate outside 0 to 1");

    const bool faultFree = NoFaults(setup->faults);
    const bool attached = !setup->adapters.empty();
    setup->speed = EmulatorSpeed::Instant;
    setup->dumpPath.clear();
    setup->callsPath.clear();
    setup->faults.raisedSignals.clear();
    emu::EmulatorDriver emulator(std::move(*setup));
    test::RecordingScreen screen;
    Context c(emulator, screen, BuiltInResources());

    OpenAdapter(c);
    if (!attached) Require(c.state.LinkStatus == FT_DEVICE_NOT_FOUND, kTarget, "no adapter, yet one was found");
    if (attached && faultFree) Require(c.state.LinkStatus == FT_OK, kTarget, "a fault-free adapter did not open");
    if (c.state.LinkStatus != FT_OK) return 0;

    CheckDevice(c);
    Trace("%s: identification %s, result %d\n", kTarget,
          screen.messages.empty() ? "without a message" : screen.messages[0].text.c_str(), c.state.OperationResult);
    if (screen.buttonVisible[kFlashDevice]) {
        Require(screen.messages.empty(), kTarget, "the ready screen came with a message");
        // A row whose image the updater does not carry (301, 302) reaches the ready
        // screen with "?.?" and the result -1, silently: the caller returns to idle.
        const bool carried = c.resources.FindImage(c.state.FirmwareImageId).has_value();
        Require((c.state.OperationResult == 0) == carried, kTarget,
                "the ready screen's result does not follow whether the image is carried");
    } else {
        Require(screen.messages.size() == 1, kTarget, "a failed identification did not show exactly one message");
    }
    CloseAdapter(c);
    Require(emulator.Calls().size() <= kCallCap, kTarget, "identification made too many driver calls");
    return 0;
}
