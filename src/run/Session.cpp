#include "run/Session.h"

#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "identify/VersionText.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"
#include "platform/Interrupt.h"
#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "run/ReadBackCommands.h"
#include "run/RunEnding.h"
#include "run/RunRecord.h"

namespace vt::cli {
namespace {

// Both versions are real version bytes, so comparing them means something.
bool Comparable(int installed, int offered) { return FormatVersion(installed) != "?.?" && FormatVersion(offered) != "?.?"; }

}  // namespace

bool Session::ReporterWatcher::StopRequested() { return platform::InterruptRequested(); }

Session::Session(const SessionRequest& request, Reporter& reporter)
    : request_(request),
      reporter_(reporter),
      started_(std::chrono::steady_clock::now()),
      watcher_(reporter),
      screen_(watcher_),
      resources_(BuiltInResources()) {}

IdentifiedDevice Session::Describe(const SharedState& s) const {
    IdentifiedDevice device;
    device.displayName = screen_.DeviceName();
    device.statusLine = screen_.StatusText();
    device.typeCode = s.DeviceTypeCode;
    device.cpuCode = s.DeviceCpuCode;
    device.installedVersion = s.InstalledVersion;
    // read and verify write nothing: they name the installed version only.
    if (request_.operation == Operation::Read || request_.operation == Operation::Verify) {
        device.statusLine = ComposeInstalledLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion));
    }
    device.offeredVersion = s.ImageVersion;
    device.imageId = s.FirmwareImageId;
    if (request_.image) device.imageFile = request_.image->path;
    device.familyChecked = !(request_.image && request_.force);
    if (Comparable(s.InstalledVersion, s.ImageVersion)) {
        device.downgrade = s.ImageVersion < s.InstalledVersion;
        device.sameVersion = s.ImageVersion == s.InstalledVersion;
    }
    device.adapter = *adapter_;
    return device;
}

std::string Session::ImageText(const SharedState& s) const {
    const std::string version = std::string("v").append(FormatVersion(s.ImageVersion));
    if (request_.image) return request_.image->path + " " + version;
    return "image " + std::to_string(s.FirmwareImageId) + " " + version;
}

// A device whose image the updater does not carry can still be read, or take a file.
bool Session::NeedsCarriedImage() const { return request_.operation != Operation::Read && !request_.image; }

// "Find Device": the ready screen on success, with a --image file in the carried
// image's place.
Outcome Session::Identify(Context& c) {
    const int messagesBefore = screen_.MessageCount();
    screen_.ShowIdle();
    c.state.OperationResult = 0;
    CheckDevice(c);
    if (auto ending = IdentificationEnding(c.state, screen_, messagesBefore, NeedsCarriedImage())) return *ending;
    c.state.OperationResult = 0;
    if (request_.image) {
        if (auto outcome = ApplyImageFile(c, resources_, *request_.image, request_.force); outcome.status != kExitSuccess) {
            return outcome;
        }
        const auto& s = c.state;
        screen_.SetStatusText(ComposeVersionLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion),
                                                 FormatVersion(s.ImageVersion)));
    }
    if (platform::InterruptRequested()) return Stopped();
    return {};
}

// "Flash Device": the complete screen on success.
Outcome Session::Flash(Context& c) {
    const int messagesBefore = screen_.MessageCount();
    c.state.OperationResult = 0;
    reporter_.Activity("Flashing");
    FlashDevice(c);
    reporter_.FlashEnded(c.state.OperationResult == 0);
    Outcome outcome = FlashEnding(c.state, screen_, messagesBefore, platform::FirstInterrupt());
    if (c.state.FlashInterrupted || outcome.status != kExitSuccess) return outcome;
    flashCompleted_ = true;
    // The flash looks for a stop before every exchange; one it never saw came after
    // the last block was verified, and the device holds the whole image.
    if (platform::InterruptRequested()) {
        reporter_.Note(platform::FirstInterrupt().name +
                       " came too late to stop the flash: every block was already written and verified");
    }
    return outcome;
}

Outcome Session::OpenAndOperate(Context& c, const FlashQuestion& ask) {
    if (auto outcome = OpenChosenAdapter(c, request_.adapterSerial, request_.name, reporter_); outcome.status != kExitSuccess) {
        return outcome;
    }
    if (platform::InterruptRequested()) return Stopped();
    adapter_ = DescribeOpenAdapter(c);
    if (auto outcome = Identify(c); outcome.status != kExitSuccess) return outcome;
    device_ = Describe(c.state);
    const IdentifiedDevice& device = *device_;
    reporter_.Identified(device);
    if (!device.familyChecked) {
        reporter_.Note("--force: nobody checked that " + device.imageFile + " belongs to " + device.displayName);
    }
    switch (request_.operation) {
    case Operation::Flash:
        if (auto refused = ask(device)) return *refused;
        return Flash(c);
    case Operation::Read:
        return ReadToFile(c, screen_, reporter_, *request_.readFile);
    case Operation::Verify:
        return VerifyImage(c, screen_, reporter_, ImageText(c.state));
    case Operation::Identify:
        break;
    }
    return {};
}

Outcome Session::Run(AdapterDriver& driver, const FlashQuestion& ask) {
    context_ = std::make_unique<Context>(driver, screen_, resources_);
    Context& c = *context_;
    Outcome outcome = OpenAndOperate(c, ask);
    outcome.hint = BlameTheLink(c, outcome.hint);
    CloseAdapter(c);
    return WithCloseFailure(std::move(outcome), driver.CloseFailure());
}

// The backend could not finish its side of the close: the run fails, whatever it did.
// Only the emulator's close can fail, on the dump= or calls= file it writes then: the
// advice is about those files.
Outcome Session::WithCloseFailure(Outcome outcome, const std::string& failure) const {
    if (failure.empty()) return outcome;
    if (outcome.status == kExitSuccess) {
        if (request_.operation == Operation::Flash) {
            return {kExitFailure, "the flash completed, but " + failure, Hint::EmulatorFile};
        }
        return {kExitFailure, outcome.text.empty() ? failure : outcome.text + ", but " + failure, Hint::EmulatorFile};
    }
    outcome.text = outcome.text.empty() ? failure : outcome.text + "; " + failure;
    return outcome;
}

// A run whose record could not be kept has failed, whatever it did to the device.
Outcome Session::WithLogFailure(Outcome outcome, const std::string& failure) const {
    if (outcome.status == kExitSuccess && request_.operation == Operation::Flash) {
        return {kExitFailure, "the flash completed, but " + failure, Hint::LogRecord};
    }
    const bool succeeded = outcome.status == kExitSuccess;
    outcome = WithCloseFailure(std::move(outcome), failure);
    // A failure keeps its own advice: what it asks for comes before a log's.
    if (succeeded || outcome.hint == Hint::None) outcome.hint = Hint::LogRecord;
    return outcome;
}

int Session::Conclude(Outcome outcome, RunLog* log) {
    const SharedState* state = context_ ? &context_->state : nullptr;
    const DeviceState deviceState = state ? DeviceStateAfter(request_.operation == Operation::Flash, flashCompleted_, *state)
                                          : DeviceState::Unchanged;
    outcome.status = ExitStatusFor(deviceState, outcome.status);
    RunResult result;
    result.operation = request_.name;
    result.deviceState = deviceState;
    if (adapter_) result.adapterSerial = adapter_->serial;
    if (device_) result.deviceName = device_->displayName;
    result.adapterProblem = outcome.adapterProblem;
    result.duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    if (log != nullptr) {
        RunResult logged = result;
        logged.exitStatus = outcome.status;
        logged.text = outcome.text.empty() ? reporter_.LastMessage() : outcome.text;
        const RunDetails details =
            DetailsOfRun(adapter_, device_ ? state : nullptr, request_.image, request_.operation != Operation::Read);
        std::string error;
        if (!log->Append(RunRecordLine(logged, details), error)) {
            outcome = WithLogFailure(std::move(outcome), error);
        }
    }
    result.exitStatus = outcome.status;
    result.text = outcome.text;
    if (outcome.hint != Hint::None) reporter_.Hint(HintText(outcome.hint));
    reporter_.Result(result);
    return outcome.status;
}

}  // namespace vt::cli
