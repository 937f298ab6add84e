#include "run/Outcome.h"

#include "platform/Interrupt.h"
#include "link/VDPModule.h"

namespace vt::cli {

Outcome Stopped(const platform::StopRequest& stop) {
    return {stop.exitStatus, "interrupted by " + stop.name + "; nothing was written to the device"};
}

Outcome Stopped() { return Stopped(platform::FirstInterrupt()); }

std::string_view HintText(Hint hint) {
    switch (hint) {
    case Hint::None:
        break;
    case Hint::NoAdapter:
        return "plug in the Device Programmer, Telemetry Station or Serial Link; 'vantorelle-cli list' shows "
               "what is attached and each adapter's serial. To try the updater without hardware, add --emulate "
               "(e.g. vantorelle-cli identify --emulate=device=16).";
    case Hint::Permission:
        return "the adapter is there but may not be opened: install the udev rule 60-vantorelle-adapters.rules "
               "(or close the program holding it), replug it, and check with 'vantorelle-cli list'.";
    case Hint::AdapterInUse:
        return "another program holds the adapter (another vantorelle-cli, the updater's window, a serial "
               "terminal): close it, or choose another adapter with --adapter; 'vantorelle-cli list' shows which "
               "are in use.";
    case Hint::ChooseAdapter:
        return "the updater never guesses which adapter holds the unit: name one with --adapter SERIAL (or set "
               "VANTORELLE_ADAPTER=SERIAL); 'vantorelle-cli list' shows each adapter's serial.";
    case Hint::LostLink:
        return "the USB link to the adapter was lost: check the USB cable and hub, replug the adapter, "
               "then run the command again.";
    case Hint::SilentDevice:
        return "the device does not answer: put it in programming mode, check the cable between adapter "
               "and device, then run the command again.";
    case Hint::NotFlashable:
        return "nothing was written; this device cannot be flashed with this updater as it is.";
    case Hint::RefusedImage:
        return "nothing was written; give an image made for this device ('vantorelle-cli images' lists the "
               "carried ones, 'vantorelle-cli read FILE' makes a backup that fits it).";
    case Hint::PartlyWritten:
        return "the device is partly written: identify and flash it again before use.";
    case Hint::NotMatching:
        return "the device does not hold this image: flash it ('vantorelle-cli flash') and verify again.";
    }
    return {};
}

Hint BlameTheLink(Context& c, Hint hint) {
    if (hint != Hint::SilentDevice && hint != Hint::PartlyWritten && hint != Hint::NotFlashable) return hint;
    const auto status = c.state.LinkStatus;
    if (c.state.AdapterHandle == nullptr || status == FT_OK || status == kShortReceive) return hint;
    if (c.driver.FT_Purge(c.state.AdapterHandle, FT_PURGE_RX | FT_PURGE_TX) == FT_OK) return hint;
    return Hint::LostLink;
}

Hint HintForMessage(std::string_view title) {
    if (title == "USB Error") return Hint::LostLink;
    if (title == "Check Device" || title == "Read Error") return Hint::SilentDevice;
    return Hint::NotFlashable;  // CPU, RF firmware, not supported
}

}  // namespace vt::cli
