/*
 * Runs one device command (identify, flash, read or verify) through a Session. The request is
 * built from the options, then the run log is opened, the checks that need no adapter are made,
 * and the driver is created and, with --verbose, wrapped in a TraceDriver; only then does
 * Session::Run go. Every way out, refusal or not, passes through session.Conclude, which gets the
 * log once it exists. A flash asks Confirm before writing unless --yes was given, and the
 * interrupt handler is installed only around the run and its report.
 */
#include "cli/commands/DeviceCommand.h"
#include "cli/commands/ImageFormatAsked.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/reporting/TraceDriver.h"
#include "core/ShownText.h"
#include "emulator/EmulatorSetup.h"
#include "identify/VersionText.h"
#include "platform/Interrupt.h"
#include "run/ExitStatus.h"
#include "run/ImageFileOption.h"
#include "run/OutputFile.h"
#include "run/Outcome.h"
#include "run/RunLog.h"
#include "run/Session.h"

namespace vt::cli {
namespace {

// Whether two paths name the same file, whether or not it exists yet.
bool SamePath(const std::string& a, const std::string& b) {
    // On an error from either path the raw strings are compared instead, so such a pair counts as
    // the same only when it is spelled alike.
    std::error_code ecA, ecB;
    const auto canonicalA = std::filesystem::weakly_canonical(a, ecA);
    const auto canonicalB = std::filesystem::weakly_canonical(b, ecB);
    if (ecA || ecB) return a == b;
    return canonicalA == canonicalB;
}

// Case is ignored, so "Y", "Yes" and "YES" count; anything else, the empty answer included, is a
// no.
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

// Asks on console.prompt and reads one line. The outcome is empty (success) only for a yes with no
// stop request; it is Stopped() when an interrupt arrived while waiting, and otherwise a failure
// saying nothing was written.
Outcome Confirm(const IdentifiedDevice& device, Console& console) {
    console.prompt << "Flash " << device.displayName << " with firmware v" << FormatVersion(device.offeredVersion)
                   << (device.imageFile.empty() ? "" : " from " + device.imageFile) << VersionNote(device)
                   << (device.familyChecked ? "" : " (--force: nobody checked that the file belongs to this device)")
                   << "? Keep the device connected until the flash completes. [y/N] " << std::flush;
    std::string answer;
    const bool answered = static_cast<bool>(std::getline(console.input, answer));
    // No answer ended the question's line (end of input, Ctrl-C): what follows gets its own.
    if (!answered) console.prompt << '\n';
    // The interrupt is checked before the answer, so Ctrl-C wins even over a typed yes.
    if (platform::InterruptRequested()) return Stopped();
    if (!answered || !IsYes(answer)) return {kExitFailure, "flash cancelled; nothing was written to the device"};
    return {};
}

// The emulator's dump= or calls= file would overwrite read's FILE or the --image
// file: one line saying which, or empty.
std::string EmulatorFileClash(const Options& options) {
    // Without an emulator set-up, or with one that does not parse, no clash is reported here.
    if (!options.driver.emulateSpec) return {};
    emu::SetupText setup;
    std::string ignored;  // a bad set-up is refused when the driver is made
    if (!emu::ParseSetupText(*options.driver.emulateSpec, setup, ignored)) return {};
    const std::pair<const char*, const std::string*> ours[] = {{"read's FILE", &options.readPath},
                                                               {"the --image file", options.imagePath ? &*options.imagePath : nullptr}};
    const std::pair<const char*, const std::string*> emulators[] = {{"dump", &setup.dumpPath}, {"calls", &setup.callsPath}};
    for (const auto& [ourName, ourPath] : ours) {
        // Empty paths and "-" on our side are never compared, nor are empty emulator paths.
        if (ourPath == nullptr || ourPath->empty() || *ourPath == "-") continue;
        for (const auto& [key, emulatorPath] : emulators) {
            // The first clash found is returned: read's FILE before the image, and dump before
            // calls.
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
                       "add --yes to flash without asking. Nothing was done.",
                       Hint::NeedsYes};
    }
    std::string error;
    // The output file is prepared before the image is loaded, so a bad FILE is reported without
    // reading the image; a standard-output target gets its own hint.
    if (readFile != nullptr && !readFile->Prepare(error)) {
        return Outcome{kExitUsage, error, readFile->ToStandardOutput() ? Hint::DumpToTerminal : Hint::OutputFile};
    }
    if (const std::string clash = EmulatorFileClash(options); !clash.empty()) {
        return Outcome{kExitUsage, clash, Hint::EmulatorFile};
    }
    if (options.imagePath) {
        // image is filled for the caller only on success; a refused image is a failure, not a
        // usage error.
        image = LoadImageFile(*options.imagePath, ImageFormatAsked(options.imageFormat), error);
        if (!image) return Outcome{kExitFailure, error, Hint::RefusedImage};
    }
    return std::nullopt;
}

// Any other command, identify included, maps to Operation::Identify.
Operation OperationOf(Command command) {
    constexpr std::pair<Command, Operation> kOperations[] = {
        {Command::Flash, Operation::Flash}, {Command::Read, Operation::Read}, {Command::Verify, Operation::Verify}};
    for (const auto& [named, operation] : kOperations) {
        if (named == command) return operation;
    }
    return Operation::Identify;
}

}  // namespace

int RunDeviceCommand(const Options& options, Reporter& reporter, Console& console) {
    std::optional<ImageFile> image;
    std::optional<OutputFile> readFile;
    // Only read has an output file; otherwise request.readFile stays null and CheckBeforeOpening
    // skips that check.
    if (options.command == Command::Read) readFile.emplace(options.readPath);
    SessionRequest request;
    request.operation = OperationOf(options.command);
    request.name = CommandName(options.command);
    request.adapterSerial = options.adapterSerial;
    request.force = options.force;
    request.readFile = readFile ? &*readFile : nullptr;
    Session session(request, reporter);
    std::string error;
    // A run that is to be logged and cannot be fails before anything else is done.
    std::unique_ptr<RunLog> log;
    if (options.logPath && !(log = RunLog::Open(*options.logPath, error))) {
        // No log exists yet, so this outcome is concluded without one.
        return session.Conclude({kExitFailure, error + "; nothing was done", Hint::LogFile}, nullptr);
    }
    if (auto refused = CheckBeforeOpening(options, console, image, request.readFile)) {
        return session.Conclude(*refused, log.get());
    }
    // The pointer is set only after the checks pass, and it points into the local optional, which
    // outlives the run.
    if (image) request.image = &*image;
    DriverProblem problem = DriverProblem::None;
    std::unique_ptr<AdapterDriver> driver = CreateDriver(options.driver, error, problem);
    if (!driver) return session.Conclude({kExitUsage, error, HintForDriver(problem)}, log.get());
    // The trace wrapper takes the real driver by move and writes its trace to stderr.
    if (options.verbose) driver = std::make_unique<TraceDriver>(std::move(driver), std::cerr);

    // Returns no outcome with --yes or after a yes; otherwise it returns Confirm's cancellation or
    // stop.
    const FlashQuestion ask = [&](const IdentifiedDevice& device) -> std::optional<Outcome> {
        if (options.yes) return std::nullopt;
        if (Outcome answer = Confirm(device, console); answer.status != kExitSuccess) return answer;
        return std::nullopt;
    };
    platform::InstallInterruptHandler();
    const int status = session.Conclude(session.Run(*driver, ask), log.get());
    // Only now: a stop request during the report still leaves the outcome as it is.
    platform::RemoveInterruptHandler();
    return status;
}

}  // namespace vt::cli
