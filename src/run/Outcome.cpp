/*
 * Turns how a device command ended into what the user is told and what to try next. Stopped builds
 * the outcome for a stop request, and HintText maps each Hint to its single line of advice.
 * HintForDriver and HintForMessage pick a Hint from a driver problem or from a message box's
 * title. BlameTheLink is the only function that talks to the driver. It reads the link status that
 * the last driver call left in the shared state, so it means something only right after the
 * failure it reconsiders.
 */
#include "run/Outcome.h"

#include <utility>

#include "platform/Interrupt.h"
#include "link/VDPModule.h"

namespace vt::cli {

// The text says nothing was written, so this fits only stops that came before any write;
// FlashEnding builds the outcome for a stop that came after writing began.
Outcome Stopped(const platform::StopRequest& stop) {
    return {stop.exitStatus, "interrupted by " + stop.name + "; nothing was written to the device"};
}

// Uses the first stop request the process received, so the outcome names the signal that began the
// stop even if more came later.
Outcome Stopped() { return Stopped(platform::FirstInterrupt()); }

// Each case returns a literal, except DriverLibrary, whose advice comes from DriverLibraryAdvice;
// None breaks out to the empty view at the end.
std::string_view HintText(Hint hint) {
    switch (hint) {
    case Hint::None:
        break;
    case Hint::NoAdapter:
        return "plug in the Device Programmer, Telemetry Station or Serial Link and check with 'vantorelle-cli "
               "list' that it is seen; to try the updater without hardware, add --emulate to the command.";
    case Hint::NoneListed:
        return "plug in the Device Programmer, Telemetry Station or Serial Link (if it is plugged in, try "
               "another USB port or cable), then run 'vantorelle-cli list' again.";
    case Hint::UnknownSerial:
        return "give --adapter (or VANTORELLE_ADAPTER) the serial of an attached adapter, as 'vantorelle-cli "
               "list' shows it.";
    case Hint::SerialTwice:
        return "give --adapter once for each adapter to drive, each with its own serial; 'vantorelle-cli list' "
               "shows the serials attached.";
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
    case Hint::StationChoice:
        return "name each adapter the station is to drive with --adapter SERIAL, or take them all with --all; "
               "'vantorelle-cli list' shows the serials.";
    case Hint::NameEachAdapter:
        return "name each adapter the station is to drive with --adapter SERIAL; 'vantorelle-cli list' shows "
               "the serials.";
    case Hint::NoSerial:
        return "flash this adapter's units one at a time with 'vantorelle-cli flash': with one adapter "
               "attached it needs no serial.";
    case Hint::DriverChoice:
        return "leave out --driver: the default finds the backend, and --emulate needs none; 'vantorelle-cli "
               "--help' lists the drivers.";
    case Hint::DriverLibrary:
        return DriverLibraryAdvice();
    case Hint::NamedLibrary:
        return "set VANTORELLE_D2XX_LIBRARY to the path of a D2XX library that loads, or unset it to use the "
               "system's.";
    case Hint::EmulatorSetup:
        return "correct the --emulate text: KEY=VALUE pairs joined with commas (e.g. --emulate=device=16); "
               "the emulator reference lists the keys.";
    case Hint::EmulatorFile:
        return "give the emulator's dump= and calls= files paths of their own, in a folder that exists and "
               "may be written.";
    case Hint::NeedsYes:
        return "add --yes to flash without the question (as a script does), or run flash at a terminal to "
               "answer it.";
    case Hint::LogFile:
        return "give --log a file in a folder that exists and may be written (e.g. --log runs.jsonl), or leave "
               "out --log.";
    case Hint::LogRecord:
        return "the lines above say what was done to the device; make room on the log's disk (or make the log "
               "writable again) before the next run.";
    case Hint::OutputFile:
        return "give read a FILE in a folder that exists and may be written (e.g. vantorelle-cli read "
               "backup.bin).";
    case Hint::DumpToTerminal:
        return "redirect standard output to a file (vantorelle-cli read - > backup.bin), or give read a FILE.";
    case Hint::NoCarriedImage:
        return "nothing was written; give an image made for this device with --image FILE.";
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
    // Also reached by a value outside the enumerators, which then gets empty advice as well.
    return {};
}

Hint BlameTheLink(Context& c, Hint hint) {
    // Only the three hints that blame the device are reconsidered; any other hint, e.g. LogFile,
    // comes back unchanged.
    if (hint != Hint::SilentDevice && hint != Hint::PartlyWritten && hint != Hint::NotFlashable) return hint;
    const auto status = c.state.LinkStatus;
    // With no open handle there is nothing to probe, and a last status of FT_OK or kShortReceive
    // does not point at the USB link, so the device hint stands.
    if (c.state.AdapterHandle == nullptr || status == FT_OK || status == kShortReceive) return hint;
    // A purge of the receive and transmit buffers needs no answer from the device, so if even that
    // fails, the adapter itself is unreachable and the link is blamed.
    if (c.driver.FT_Purge(c.state.AdapterHandle, FT_PURGE_RX | FT_PURGE_TX) == FT_OK) return hint;
    return Hint::LostLink;
}

// A linear search of a five-row table: DriverProblem::EmulatorFile yields Hint::EmulatorFile, and
// any problem without a row yields Hint::None, so no advice line is shown.
Hint HintForDriver(DriverProblem problem) {
    constexpr std::pair<DriverProblem, Hint> kHints[] = {
        {DriverProblem::Choice, Hint::DriverChoice},           {DriverProblem::Library, Hint::DriverLibrary},
        {DriverProblem::NamedLibrary, Hint::NamedLibrary},     {DriverProblem::EmulatorSetup, Hint::EmulatorSetup},
        {DriverProblem::EmulatorFile, Hint::EmulatorFile},
    };
    for (const auto& [named, hint] : kHints) {
        if (named == problem) return hint;
    }
    return Hint::None;
}

// Titles must match exactly, case included; any other title falls to NotFlashable, so a box whose
// title differs by one letter is read as a refusal of the device.
Hint HintForMessage(std::string_view title) {
    if (title == "USB Error") return Hint::LostLink;
    if (title == "Check Device" || title == "Read Error") return Hint::SilentDevice;
    return Hint::NotFlashable;  // CPU, RF firmware, not supported
}

}  // namespace vt::cli
