#include "cli/DeviceCommand.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/AdapterChoice.h"
#include "cli/CliScreen.h"
#include "cli/ExitStatus.h"
#include "cli/ImageFileOption.h"
#include "cli/Interrupt.h"
#include "cli/OutputFile.h"
#include "cli/Outcome.h"
#include "cli/ReadBackCommands.h"
#include "cli/TraceDriver.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "identify/VersionText.h"
#include "images/OverlayResourceStore.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"

namespace vt::cli {
namespace {

// What a device command works with besides the context.
struct Job {
    const Options& options;
    Reporter& reporter;
    Console& console;
    CliScreen& screen;
    OverlayResourceStore& resources;
    const std::optional<ImageFile>& image;
    OutputFile* readFile;
};

// The core fails without a message in one case only: an image it cannot decode.
Outcome SilentFailure(const SharedState& s) {
    return {kExitFailure, "the firmware image " + std::to_string(s.FirmwareImageId) + " for " + s.DeviceDisplayName +
                              " could not be decoded; the updater does not carry it"};
}

// Both versions are real version bytes, so comparing them means something.
bool Comparable(int installed, int offered) { return FormatVersion(installed) != "?.?" && FormatVersion(offered) != "?.?"; }

IdentifiedDevice Describe(const SharedState& s, const Job& job, const AdapterIdentity& adapter) {
    IdentifiedDevice device;
    device.displayName = job.screen.DeviceName();
    device.statusLine = job.screen.StatusText();
    device.typeCode = s.DeviceTypeCode;
    device.cpuCode = s.DeviceCpuCode;
    device.installedVersion = s.InstalledVersion;
    device.offeredVersion = s.ImageVersion;
    device.imageId = s.FirmwareImageId;
    if (job.image) device.imageFile = job.image->path;
    if (Comparable(s.InstalledVersion, s.ImageVersion)) {
        device.downgrade = s.ImageVersion < s.InstalledVersion;
        device.sameVersion = s.ImageVersion == s.InstalledVersion;
    }
    device.adapter = adapter;
    return device;
}

std::string ImageText(const SharedState& s, const Job& job) {
    const std::string version = std::string("v").append(FormatVersion(s.ImageVersion));
    if (job.image) return job.image->path + " " + version;
    return "image " + std::to_string(s.FirmwareImageId) + " " + version;
}

// A device whose image the updater does not carry can still be read, or take a file.
bool NeedsCarriedImage(const Job& job) { return job.options.command != Command::Read && !job.image; }

// "Find Device": the ready screen on success, with a --image file in the carried
// image's place.
Outcome Identify(Context& c, Job& job) {
    auto& screen = job.screen;
    const int messagesBefore = screen.MessageCount();
    screen.ShowIdle();
    c.state.OperationResult = 0;
    CheckDevice(c);
    if (screen.Unloaded()) return {kExitFailure, "", Hint::LostLink};  // USB failure: the window would be gone
    const bool messageShown = screen.MessageCount() != messagesBefore;
    if (messageShown) return {kExitFailure, "", HintForMessage(screen.LastMessageTitle())};
    // The CPU refusal leaves the result at 0 but never reaches the ready screen.
    if (!screen.ReadyShown()) return {kExitFailure, "", Hint::NotFlashable};
    if (c.state.OperationResult != 0 && NeedsCarriedImage(job)) return SilentFailure(c.state);
    c.state.OperationResult = 0;
    if (job.image) {
        if (auto outcome = ApplyImageFile(c, job.resources, *job.image); outcome.status != kExitSuccess) return outcome;
        const auto& s = c.state;
        screen.SetStatusText(ComposeVersionLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion),
                                                FormatVersion(s.ImageVersion)));
    }
    if (InterruptRequested()) return Stopped();
    return {};
}

bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return answer == "y" || answer == "yes";
}

// " (older than the installed v2.4: this is a downgrade)", or nothing.
std::string VersionNote(const IdentifiedDevice& device) {
    const std::string installed = std::string("v").append(FormatVersion(device.installedVersion));
    if (device.downgrade) return " (older than the installed " + installed + ": this is a downgrade)";
    if (device.sameVersion) return " (" + installed + " is already installed)";
    return "";
}

Outcome Confirm(const IdentifiedDevice& device, Console& console) {
    console.prompt << "Flash " << device.displayName << " with firmware v" << FormatVersion(device.offeredVersion)
                   << (device.imageFile.empty() ? "" : " from " + device.imageFile) << VersionNote(device)
                   << "? Keep the device connected until the flash completes. [y/N] " << std::flush;
    std::string answer;
    const bool answered = static_cast<bool>(std::getline(console.input, answer));
    // No answer ended the question's line (end of input, Ctrl-C): what follows gets its own.
    if (!answered) console.prompt << '\n';
    if (InterruptRequested()) return Stopped();
    if (!answered || !IsYes(answer)) return {kExitFailure, "flash cancelled; nothing was written to the device"};
    return {};
}

// "Flash Device": the complete screen on success.
Outcome Flash(Context& c, Job& job) {
    const int messagesBefore = job.screen.MessageCount();
    c.state.OperationResult = 0;
    job.reporter.Activity("Flashing");
    FlashDevice(c);
    const bool complete = c.state.OperationResult == 0;
    job.reporter.FlashEnded(complete);
    if (c.state.FlashInterrupted) {
        job.reporter.Message("Flash Interrupted",
                             "The flash was stopped part-way and the device is partly written! "
                             "Identify and flash it again before use.");
        return {FirstInterrupt().exitStatus, "", Hint::PartlyWritten};
    }
    if (!complete) {
        if (job.screen.MessageCount() == messagesBefore) return SilentFailure(c.state);
        return {kExitFailure, "", Hint::PartlyWritten};
    }
    // The flash looks for a stop before every exchange; one it never saw came after
    // the last block was verified, and the device holds the whole image.
    if (InterruptRequested()) {
        job.reporter.Note(FirstInterrupt().name +
                          " came too late to stop the flash: every block was already written and verified");
    }
    return {kExitSuccess, "Flash Complete!"};
}

Outcome Run(Context& c, Job& job) {
    if (auto outcome = OpenChosenAdapter(c, job.options.adapterSerial, job.reporter); outcome.status != kExitSuccess)
        return outcome;
    if (InterruptRequested()) return Stopped();
    const AdapterIdentity adapter = DescribeOpenAdapter(c);
    if (auto outcome = Identify(c, job); outcome.status != kExitSuccess) return outcome;
    const IdentifiedDevice device = Describe(c.state, job, adapter);
    job.reporter.Identified(device);
    switch (job.options.command) {
    case Command::Flash:
        if (!job.options.yes) {
            if (auto outcome = Confirm(device, job.console); outcome.status != kExitSuccess) return outcome;
        }
        return Flash(c, job);
    case Command::Read:
        return ReadToFile(c, job.screen, job.reporter, *job.readFile);
    case Command::Verify:
        return VerifyImage(c, job.screen, job.reporter, ImageText(c.state, job));
    default:
        return {};
    }
}

void Finish(Reporter& reporter, const Outcome& outcome) {
    if (outcome.hint != Hint::None) reporter.Hint(HintText(outcome.hint));
    reporter.Result(outcome.status, outcome.text);
}

// The checks made before anything is opened; an outcome when one fails.
std::optional<Outcome> CheckBeforeOpening(const Options& options, const Console& console,
                                          std::optional<ImageFile>& image, OutputFile* readFile) {
    // Refused before anything is opened: without a terminal nobody can answer.
    if (options.command == Command::Flash && !options.yes && !console.interactive) {
        return Outcome{kExitUsage,
                       "flash asks for confirmation, but standard input is not a terminal; "
                       "add --yes to flash without asking. Nothing was done."};
    }
    std::string error;
    if (options.imagePath) {
        image = LoadImageFile(*options.imagePath, options.imageFormat, error);
        if (!image) return Outcome{kExitFailure, error, Hint::RefusedImage};
    }
    if (readFile != nullptr && !readFile->Prepare(error)) return Outcome{kExitFailure, error};
    return std::nullopt;
}

// The backend could not finish its side of the close: the run fails, whatever it did.
Outcome WithCloseFailure(const Options& options, Outcome outcome, const std::string& failure) {
    if (failure.empty()) return outcome;
    if (outcome.status == kExitSuccess) {
        if (options.command == Command::Flash) return {kExitFailure, "the flash completed, but " + failure};
        return {kExitFailure, outcome.text.empty() ? failure : outcome.text + ", but " + failure};
    }
    outcome.text = outcome.text.empty() ? failure : outcome.text + "; " + failure;
    return outcome;
}

}  // namespace

int RunDeviceCommand(const Options& options, Reporter& reporter, Console& console) {
    std::optional<ImageFile> image;
    std::optional<OutputFile> readFile;
    if (options.command == Command::Read) readFile.emplace(options.readPath);
    if (auto refused = CheckBeforeOpening(options, console, image, readFile ? &*readFile : nullptr)) {
        Finish(reporter, *refused);
        return refused->status;
    }
    std::string error;
    std::unique_ptr<AdapterDriver> driver = CreateDriver(options.driver, error);
    if (!driver) {
        reporter.Result(kExitUsage, error);
        return kExitUsage;
    }
    if (options.verbose) driver = std::make_unique<TraceDriver>(std::move(driver), std::cerr);

    CliScreen screen(reporter);
    OverlayResourceStore resources(BuiltInResources());
    Context c(*driver, screen, resources);
    Job job{options, reporter, console, screen, resources, image, readFile ? &*readFile : nullptr};
    InstallInterruptHandler();
    Outcome outcome = Run(c, job);
    CloseAdapter(c);
    outcome = WithCloseFailure(options, std::move(outcome), driver->CloseFailure());
    Finish(reporter, outcome);
    // Only now: a stop request during the report still leaves the outcome as it is.
    RemoveInterruptHandler();
    return outcome.status;
}

}  // namespace vt::cli
