#include "cli/DeviceCommand.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "cli/CliScreen.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/NoAdapterMessage.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "identify/VersionText.h"
#include "images/ResourceStore.h"
#include "link/VDPModule.h"

namespace vt::cli {
namespace {

struct Outcome {
    int status = kExitSuccess;
    std::string text;  // success text, or the front end's own error line
};

const Outcome kReported{kExitFailure, ""};  // the core has shown the message

// A stop request before the flash began: during identification or the confirmation.
Outcome Stopped() {
    const StopRequest stop = FirstInterrupt();
    return {stop.exitStatus, "interrupted by " + stop.name + "; nothing was written to the device"};
}

// The core fails without a message in one case only: an image it cannot decode.
Outcome SilentFailure(const SharedState& s) {
    return {kExitFailure, "the firmware image " + std::to_string(s.FirmwareImageId) + " for " + s.DeviceDisplayName +
                              " could not be decoded; the updater does not carry it"};
}

IdentifiedDevice Describe(const SharedState& s, const CliScreen& screen) {
    return {screen.DeviceName(), screen.StatusText(), s.DeviceTypeCode, s.DeviceCpuCode,
            s.InstalledVersion,  s.ImageVersion,      s.FirmwareImageId};
}

// "Find Device": the ready screen on success.
Outcome Identify(Context& c, CliScreen& screen, Reporter& reporter) {
    const int messagesBefore = screen.MessageCount();
    screen.ShowIdle();
    c.state.OperationResult = 0;
    CheckDevice(c);
    if (screen.Unloaded()) return kReported;  // USB failure: the window would be gone
    if (c.state.OperationResult != 0) {
        return screen.MessageCount() == messagesBefore ? SilentFailure(c.state) : kReported;
    }
    // The CPU refusal leaves the result at 0 but never reaches the ready screen.
    if (!screen.ReadyShown()) return kReported;
    if (InterruptRequested()) return Stopped();
    reporter.Identified(Describe(c.state, screen));
    return {};
}

bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return answer == "y" || answer == "yes";
}

Outcome Confirm(const SharedState& s, Console& console) {
    console.prompt << "Flash " << s.DeviceDisplayName << " with firmware v" << FormatVersion(s.ImageVersion)
                   << "? Keep the device connected until the flash completes. [y/N] " << std::flush;
    std::string answer;
    const bool answered = static_cast<bool>(std::getline(console.input, answer));
    if (InterruptRequested()) return Stopped();
    if (!answered) console.prompt << '\n';
    if (!answered || !IsYes(answer)) return {kExitFailure, "flash cancelled; nothing was written to the device"};
    return {};
}

// "Flash Device": the complete screen on success.
Outcome Flash(Context& c, CliScreen& screen, Reporter& reporter) {
    const int messagesBefore = screen.MessageCount();
    c.state.OperationResult = 0;
    FlashDevice(c);
    const bool complete = c.state.OperationResult == 0;
    reporter.FlashEnded(complete);
    if (c.state.FlashInterrupted) {
        reporter.Message("Flash Interrupted",
                         "The flash was stopped part-way and the device is partly written! "
                         "Identify and flash it again before use.");
        return {FirstInterrupt().exitStatus, ""};
    }
    if (!complete) return screen.MessageCount() == messagesBefore ? SilentFailure(c.state) : kReported;
    // The flash looks for a stop before every exchange; one it never saw came after
    // the last block was verified, and the device holds the whole image.
    if (InterruptRequested()) {
        reporter.Note(FirstInterrupt().name +
                      " came too late to stop the flash: every block was already written and verified");
    }
    return {kExitSuccess, "Flash Complete!"};
}

Outcome Run(const Options& options, Context& c, CliScreen& screen, Reporter& reporter, Console& console) {
    OpenAdapter(c);
    if (c.state.LinkStatus != FT_OK) {
        reporter.Message(kNoAdapterTitle, kNoAdapterText);
        return {kExitNoAdapter, ""};
    }
    if (InterruptRequested()) return Stopped();
    if (auto outcome = Identify(c, screen, reporter); outcome.status != kExitSuccess) return outcome;
    if (options.command != Command::Flash) return {};
    if (!options.yes) {
        if (auto outcome = Confirm(c.state, console); outcome.status != kExitSuccess) return outcome;
    }
    return Flash(c, screen, reporter);
}

// The backend could not finish its side of the close: the run fails, whatever it did.
Outcome WithCloseFailure(const Options& options, Outcome outcome, const std::string& failure) {
    if (failure.empty()) return outcome;
    if (outcome.status == kExitSuccess) {
        const bool flashed = options.command == Command::Flash;
        return {kExitFailure, (flashed ? "the flash completed, but " : "") + failure};
    }
    outcome.text = outcome.text.empty() ? failure : outcome.text + "; " + failure;
    return outcome;
}

}  // namespace

int RunDeviceCommand(const Options& options, Reporter& reporter, Console& console) {
    // Refused before anything is opened: without a terminal nobody can answer.
    if (options.command == Command::Flash && !options.yes && !console.interactive) {
        reporter.Result(kExitUsage,
                        "flash asks for confirmation, but standard input is not a terminal; "
                        "add --yes to flash without asking. Nothing was done.");
        return kExitUsage;
    }
    std::string error;
    auto driver = CreateDriver(options.driver, error);
    if (!driver) {
        reporter.Result(kExitUsage, error);
        return kExitUsage;
    }

    CliScreen screen(reporter);
    Context c(*driver, screen, BuiltInResources());
    InstallInterruptHandler();
    Outcome outcome = Run(options, c, screen, reporter, console);
    CloseAdapter(c);
    outcome = WithCloseFailure(options, std::move(outcome), driver->CloseFailure());
    reporter.Result(outcome.status, outcome.text);
    // Only now: a stop request during the report still leaves the outcome as it is.
    RemoveInterruptHandler();
    return outcome.status;
}

}  // namespace vt::cli
