#include "cli/commands/DeviceCommand.h"
#include "cli/commands/ImageFormatAsked.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "run/ImageFileOption.h"
#include "platform/Interrupt.h"
#include "run/OutputFile.h"
#include "run/Outcome.h"
#include "run/ReadBackCommands.h"
#include "run/RunLog.h"
#include "run/RunEnding.h"
#include "run/RunRecord.h"
#include "run/RunScreen.h"
#include "cli/reporting/TraceDriver.h"
#include "core/ShownText.h"
#include "emulator/EmulatorSetup.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "identify/VersionText.h"
#include "images/OverlayResourceStore.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"

namespace vt::cli {
namespace {

// The command line watches a run through its reporter; Ctrl-C asks it to stop.
class ReporterWatcher final : public RunWatcher {
public:
    explicit ReporterWatcher(Reporter& reporter) : reporter_(reporter) {}
    void Message(std::string_view title, std::string_view text) override { reporter_.Message(title, text); }
    void Progress(double value, double max) override { reporter_.Progress(value, max); }
    void Tick() override { reporter_.Tick(); }
    bool StopRequested() override { return platform::InterruptRequested(); }

private:
    Reporter& reporter_;
};

// What a device command works with besides the context.
struct Job {
    const Options& options;
    Reporter& reporter;
    Console& console;
    RunScreen& screen;
    OverlayResourceStore& resources;
    const std::optional<ImageFile>& image;
    OutputFile* readFile;
    // Where the run got to: what the result and the run log say about it.
    std::optional<AdapterIdentity> adapter;
    std::optional<IdentifiedDevice> device;
    bool flashCompleted = false;
};

// Whether two paths name the same file, whether or not it exists yet.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ecA, ecB;
    const auto canonicalA = std::filesystem::weakly_canonical(a, ecA);
    const auto canonicalB = std::filesystem::weakly_canonical(b, ecB);
    if (ecA || ecB) return a == b;
    return canonicalA == canonicalB;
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
    // read and verify write nothing: they name the installed version only.
    if (job.options.command == Command::Read || job.options.command == Command::Verify) {
        device.statusLine = ComposeInstalledLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion));
    }
    device.offeredVersion = s.ImageVersion;
    device.imageId = s.FirmwareImageId;
    if (job.image) device.imageFile = job.image->path;
    device.familyChecked = !(job.image && job.options.force);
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
    if (auto ending = IdentificationEnding(c.state, screen, messagesBefore, NeedsCarriedImage(job))) return *ending;
    c.state.OperationResult = 0;
    if (job.image) {
        if (auto outcome = ApplyImageFile(c, job.resources, *job.image, job.options.force); outcome.status != kExitSuccess) return outcome;
        const auto& s = c.state;
        screen.SetStatusText(ComposeVersionLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion),
                                                FormatVersion(s.ImageVersion)));
    }
    if (platform::InterruptRequested()) return Stopped();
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
                   << (device.familyChecked ? "" : " (--force: nobody checked that the file belongs to this device)")
                   << "? Keep the device connected until the flash completes. [y/N] " << std::flush;
    std::string answer;
    const bool answered = static_cast<bool>(std::getline(console.input, answer));
    // No answer ended the question's line (end of input, Ctrl-C): what follows gets its own.
    if (!answered) console.prompt << '\n';
    if (platform::InterruptRequested()) return Stopped();
    if (!answered || !IsYes(answer)) return {kExitFailure, "flash cancelled; nothing was written to the device"};
    return {};
}

// "Flash Device": the complete screen on success.
Outcome Flash(Context& c, Job& job) {
    const int messagesBefore = job.screen.MessageCount();
    c.state.OperationResult = 0;
    job.reporter.Activity("Flashing");
    FlashDevice(c);
    job.reporter.FlashEnded(c.state.OperationResult == 0);
    Outcome outcome = FlashEnding(c.state, job.screen, messagesBefore, platform::FirstInterrupt());
    if (c.state.FlashInterrupted || outcome.status != kExitSuccess) return outcome;
    job.flashCompleted = true;
    // The flash looks for a stop before every exchange; one it never saw came after
    // the last block was verified, and the device holds the whole image.
    if (platform::InterruptRequested()) {
        job.reporter.Note(platform::FirstInterrupt().name +
                          " came too late to stop the flash: every block was already written and verified");
    }
    return outcome;
}

Outcome Run(Context& c, Job& job) {
    if (auto outcome = OpenChosenAdapter(c, job.options.adapterSerial, CommandName(job.options.command), job.reporter); outcome.status != kExitSuccess)
        return outcome;
    if (platform::InterruptRequested()) return Stopped();
    job.adapter = DescribeOpenAdapter(c);
    if (auto outcome = Identify(c, job); outcome.status != kExitSuccess) return outcome;
    job.device = Describe(c.state, job, *job.adapter);
    const IdentifiedDevice& device = *job.device;
    job.reporter.Identified(device);
    if (!device.familyChecked) {
        job.reporter.Note("--force: nobody checked that " + device.imageFile + " belongs to " + device.displayName);
    }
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

// The emulator's dump= or calls= file would overwrite read's FILE or the --image
// file: one line saying which, or empty.
std::string EmulatorFileClash(const Options& options) {
    if (!options.driver.emulateSpec) return {};
    emu::SetupText setup;
    std::string ignored;  // a bad set-up is refused when the driver is made
    if (!emu::ParseSetupText(*options.driver.emulateSpec, setup, ignored)) return {};
    const std::pair<const char*, const std::string*> ours[] = {{"read's FILE", &options.readPath},
                                                               {"the --image file", options.imagePath ? &*options.imagePath : nullptr}};
    const std::pair<const char*, const std::string*> emulators[] = {{"dump", &setup.dumpPath}, {"calls", &setup.callsPath}};
    for (const auto& [ourName, ourPath] : ours) {
        if (ourPath == nullptr || ourPath->empty() || *ourPath == "-") continue;
        for (const auto& [key, emulatorPath] : emulators) {
            if (!emulatorPath->empty() && SamePath(*ourPath, *emulatorPath)) {
                return std::string("the emulator's ") + key + "= file is " + ourName + " (" + ShownText(*ourPath) +
                       "); give it another path";
            }
        }
    }
    return {};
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
    if (readFile != nullptr && !readFile->Prepare(error)) return Outcome{kExitUsage, error};
    if (const std::string clash = EmulatorFileClash(options); !clash.empty()) return Outcome{kExitUsage, clash};
    if (options.imagePath) {
        image = LoadImageFile(*options.imagePath, ImageFormatAsked(options.imageFormat), error);
        if (!image) return Outcome{kExitFailure, error, Hint::RefusedImage};
    }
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

// The run log's details: what was offered, onto what, through which adapter.
RunDetails Details(const Job& job, const SharedState* state) {
    return DetailsOfRun(job.adapter, job.device ? state : nullptr, job.image, job.options.command != Command::Read);
}

// A run whose record could not be kept has failed, whatever it did to the device.
Outcome WithLogFailure(const Options& options, Outcome outcome, const std::string& failure) {
    if (outcome.status == kExitSuccess && options.command == Command::Flash) {
        return {kExitFailure, "the flash completed, but " + failure};
    }
    return WithCloseFailure(options, std::move(outcome), failure);
}

// The end of every device command once it has begun: the device's state and the exit
// status that follows from it, the run log's line, then the report, hint last but one.
int Conclude(Job& job, const SharedState* state, Outcome outcome, RunLog* log,
             std::chrono::steady_clock::time_point started) {
    const DeviceState deviceState =
        state ? DeviceStateAfter(job.options.command == Command::Flash, job.flashCompleted, *state) : DeviceState::Unchanged;
    outcome.status = ExitStatusFor(deviceState, outcome.status);
    RunResult result;
    result.operation = CommandName(job.options.command);
    result.deviceState = deviceState;
    if (job.adapter) result.adapterSerial = job.adapter->serial;
    if (job.device) result.deviceName = job.device->displayName;
    result.adapterProblem = outcome.adapterProblem;
    result.duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (log != nullptr) {
        RunResult logged = result;
        logged.exitStatus = outcome.status;
        logged.text = outcome.text.empty() ? job.reporter.LastMessage() : outcome.text;
        std::string error;
        if (!log->Append(RunRecordLine(logged, Details(job, state)), error)) {
            outcome = WithLogFailure(job.options, std::move(outcome), error);
        }
    }
    result.exitStatus = outcome.status;
    result.text = outcome.text;
    if (outcome.hint != Hint::None) job.reporter.Hint(HintText(outcome.hint));
    job.reporter.Result(result);
    return outcome.status;
}

}  // namespace

int RunDeviceCommand(const Options& options, Reporter& reporter, Console& console) {
    const auto started = std::chrono::steady_clock::now();
    std::optional<ImageFile> image;
    std::optional<OutputFile> readFile;
    if (options.command == Command::Read) readFile.emplace(options.readPath);
    ReporterWatcher watcher(reporter);
    RunScreen screen(watcher);
    OverlayResourceStore resources(BuiltInResources());
    Job job{options, reporter, console, screen, resources, image, readFile ? &*readFile : nullptr, {}, {}, false};
    std::string error;
    // A run that is to be logged and cannot be fails before anything else is done.
    std::unique_ptr<RunLog> log;
    if (options.logPath && !(log = RunLog::Open(*options.logPath, error))) {
        return Conclude(job, nullptr, {kExitFailure, error + "; nothing was done"}, nullptr, started);
    }
    if (auto refused = CheckBeforeOpening(options, console, image, job.readFile)) {
        return Conclude(job, nullptr, *refused, log.get(), started);
    }
    std::unique_ptr<AdapterDriver> driver = CreateDriver(options.driver, error);
    if (!driver) return Conclude(job, nullptr, {kExitUsage, error}, log.get(), started);
    if (options.verbose) driver = std::make_unique<TraceDriver>(std::move(driver), std::cerr);

    Context c(*driver, screen, resources);
    platform::InstallInterruptHandler();
    Outcome outcome = Run(c, job);
    outcome.hint = BlameTheLink(c, outcome.hint);
    CloseAdapter(c);
    outcome = WithCloseFailure(options, std::move(outcome), driver->CloseFailure());
    const int status = Conclude(job, &c.state, std::move(outcome), log.get(), started);
    // Only now: a stop request during the report still leaves the outcome as it is.
    platform::RemoveInterruptHandler();
    return status;
}

}  // namespace vt::cli
