// Identification on replies from the fuzz input. Input: a byte picking the emulated
// device (a catalogue key, or a row picked by it), a byte picking the adapter kind,
// then one reply directive per request the host writes (see support/TamperingDriver.h);
// requests past the last directive are answered as the device answers them.
//
// Checked: CheckDevice ends within a bounded number of driver calls; a device it
// offers to flash came with no message, a catalogued image and a picture the store
// holds; every other outcome showed exactly one message, and only the CPU refusal
// and the USB failure leave OperationResult at 0.

#include <cstdint>

#include "emulator/EmulatorDriver.h"
#include "identify/CheckDevice.h"
#include "link/VDPModule.h"
#include "support/Check.h"
#include "support/DeviceChoice.h"
#include "support/FlashResources.h"
#include "support/RecordingScreen.h"
#include "support/TamperingDriver.h"

using namespace vt;
using namespace vt::fuzz;

namespace {

constexpr const char* kTarget = "identify";
constexpr std::uint64_t kCallCap = 5000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t keyByte = in.Byte();
    const std::uint8_t adapterByte = in.Byte();
    std::string error;
    auto emulator = emu::CreateEmulator(EmulatedSetup(keyByte, adapterByte), EmulatorSpeed::Instant, error);
    Require(emulator != nullptr, kTarget, "a catalogued set-up was refused");

    CallBudget budget(kTarget, kCallCap);
    TamperingDriver driver(
        *emulator, [&](std::uint32_t) { return in.Empty() ? ReplyDirective{} : ReadDirective(in); }, budget);
    test::RecordingScreen screen;
    Context c(driver, screen, FlashResources());

    OpenAdapter(c);
    Require(c.state.LinkStatus == FT_OK, kTarget, "the emulated adapter did not open");
    CheckDevice(c);
    const SharedState& s = c.state;

    const bool ready = screen.buttonVisible[kFlashDevice];
    Trace("%s: %s after %u exchanges: %s\n", kTarget, ready ? "ready" : "failed", driver.Exchanges(),
          ready ? screen.statusText.c_str() : screen.messages.empty() ? "no message" : screen.messages[0].text.c_str());
    if (ready) {
        Require(screen.messages.empty(), kTarget, "a device offered for flashing came with a message");
        Require(s.OperationResult == 0, kTarget, "a device offered for flashing has a failed result");
        Require(s.FirmwareImageId != 0, kTarget, "a device without an image was offered for flashing");
        Require(s.DeviceCpuCode != 13, kTarget, "a CPU that cannot be flashed was offered for flashing");
        Require(!s.DeviceDisplayName.empty() && screen.deviceName == s.DeviceDisplayName, kTarget,
                "the ready screen does not name the device");
        Require(c.resources.FindPicture(screen.picture).has_value(), kTarget,
                "the ready screen shows a picture the store does not hold");
        Require(screen.buttonVisible[kAbortFlash] && !screen.buttonVisible[kFindDevice], kTarget,
                "the ready screen shows the wrong buttons");
    } else {
        Require(screen.messages.size() == 1, kTarget, "a failed identification did not show exactly one message");
        const bool cpu = screen.messages[0].title == "CPU Error!";
        const bool usb = screen.messages[0].title == "USB Error";
        Require(s.OperationResult == ((cpu || usb) ? 0 : -1), kTarget, "wrong result after a failed identification");
        Require(usb == screen.unloaded, kTarget, "only the USB failure unloads the window");
    }
    CloseAdapter(c);
    Require(!emulator->IsOpen(), kTarget, "the adapter stayed open");
    return 0;
}
