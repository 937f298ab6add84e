#include "station/StationAdapter.h"

#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "run/RunLog.h"
#include "platform/Sha256.h"
#include "flash/FlashDevice.h"
#include "flash/ReadBack.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"
#include "protocol/Frames.h"

namespace vt::cli {
namespace {

using Clock = std::chrono::steady_clock;

// A link error once may be a bad moment on the line; twice in a row, the adapter is gone.
constexpr int kLinkErrorsOfALostAdapter = 2;
// The same for a unit: it is gone when two hellos in a row go unanswered.
constexpr int kUnansweredHellosOfAGoneUnit = 2;

}  // namespace

void StationScreen::SetButtonVisible(int index, bool visible) {
    if (index == kFlashDevice && visible) readyShown_ = true;
}

void StationScreen::SetProgressValue(double value) {
    if (progressMax_ <= 0) return;
    const int percent = static_cast<int>(value * 100 / progressMax_);
    if (percent == percentShown_) return;
    percentShown_ = percent;
    events_.Push({StationEventKind::Flashing, serial_, percent, deviceName_, std::nullopt});
}

void StationScreen::ShowMessage(std::string_view text, std::string_view title) {
    message_ = std::string(title).append(": ").append(text);
}

void StationScreen::Reset() {
    deviceName_.clear();
    message_.clear();
    readyShown_ = false;
    unloaded_ = false;
    progressMax_ = 0;
    percentShown_ = -1;
}

StationAdapter::StationAdapter(std::string serial, std::unique_ptr<AdapterDriver> driver,
                               const std::optional<ImageFile>& image, StationEventQueue& events,
                               StationControl& control)
    : serial_(std::move(serial)),
      driver_(std::make_unique<SilenceWatchDriver>(std::move(driver))),
      image_(image),
      events_(events),
      control_(control),
      screen_(serial_, events, control),
      resources_(BuiltInResources()),
      context_(*driver_, screen_, resources_) {}

void StationAdapter::Run() {
    OpenAdapterBySerial(context_, serial_);
    if (context_.state.LinkStatus != FT_OK) {
        events_.Push({StationEventKind::AdapterFailed, serial_, 0,
                      "cannot be opened and set up (status " + std::to_string(context_.state.LinkStatus) + ")",
                      std::nullopt});
        return;
    }
    adapter_ = DescribeOpenAdapter(context_);
    events_.Push({StationEventKind::AdapterReady, serial_, 0, adapter_.kind, std::nullopt});
    Loop();
    CloseAdapter(context_);
    if (!gone_) events_.Push({StationEventKind::AdapterClosed, serial_, 0, driver_->CloseFailure(), std::nullopt});
}

void StationAdapter::Loop() {
    while (!control_.Stopping()) {
        events_.Push({StationEventKind::Waiting, serial_, 0, {}, std::nullopt});
        if (!WaitForUnit() || !control_.TakeUnit()) return;
        UnitRecord record = ServeUnit();
        const bool failed = !record.Success();
        events_.Push({StationEventKind::UnitDone, serial_, 0, {}, std::move(record)});
        // The station ends with the last unit of --count: waiting for it to go would
        // only hold the adapter open until the stop comes.
        if (control_.BudgetSpent()) return;
        WaitForUnitToGo(failed);
        if (gone_) return;
    }
}

StationAdapter::Answer StationAdapter::Hello() {
    auto& s = context_.state;
    PurgeAdapter(context_);
    bool answered = false;
    if (s.LinkStatus == FT_OK) {
        protocol::BuildHello(s);
        answered = ExchangeFrame(context_, protocol::kHelloLength) && protocol::IsHelloReply(s);
    }
    const bool linkError = !answered && s.LinkStatus != FT_OK && s.LinkStatus != kShortReceive;
    linkErrorsInARow_ = linkError ? linkErrorsInARow_ + 1 : 0;
    if (linkErrorsInARow_ >= kLinkErrorsOfALostAdapter) {
        AdapterGone("no longer answers (status " + std::to_string(s.LinkStatus) + "): unplugged?");
        return Answer::AdapterGone;
    }
    return answered ? Answer::Yes : Answer::No;
}

bool StationAdapter::WaitForUnit() {
    // Nobody answers: each hello waits out the link's read time-out, a few a second.
    while (!control_.Stopping()) {
        switch (Hello()) {
        case Answer::Yes:
            return true;
        case Answer::AdapterGone:
            return false;
        case Answer::No:
            break;
        }
    }
    return false;
}

void StationAdapter::WaitForUnitToGo(bool failed) {
    bool told = false;
    int unanswered = 0;
    while (!control_.Stopping()) {
        const Answer answer = Hello();
        if (answer == Answer::AdapterGone) return;
        // One reply lost on the line must not pass for a unit taken away: the same
        // unit would then be flashed again as a new one.
        if (answer == Answer::No) {
            if (++unanswered >= kUnansweredHellosOfAGoneUnit) return;
            continue;
        }
        unanswered = 0;
        if (failed && !told) {
            events_.Push({StationEventKind::UnitStays, serial_, 0, {}, std::nullopt});
            told = true;
        }
        // The unit answers at once; the pause between hellos is one read time-out
        // spent in a read that nothing answers.
        std::uint8_t byte = 0;
        std::uint32_t got = 0;
        driver_->FT_Read(context_.state.AdapterHandle, &byte, 1, &got);
    }
}

UnitRecord StationAdapter::ServeUnit() {
    UnitRecord record;
    RunResult& result = record.result;
    result.operation = "station";
    result.adapterSerial = serial_;
    const auto start = Clock::now();
    screen_.Reset();
    auto& s = context_.state;
    s.FlashInterrupted = false;
    s.DeviceWriteBegun = false;
    const std::string refused = Identify();
    result.deviceName = screen_.DeviceName();
    record.details = Details();
    if (!refused.empty()) {
        result.exitStatus = kExitFailure;
        result.text = refused;
    } else {
        Flash(record);
    }
    result.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return record;
}

RunDetails StationAdapter::Details() const {
    const auto& s = context_.state;
    RunDetails details;
    details.host = HostName();
    details.adapterKind = adapter_.kind;
    details.adapterDescription = adapter_.description;
    details.backend = adapter_.backend;
    details.emulated = adapter_.emulated;
    // Only a device that reached the ready screen has versions to tell.
    if (!screen_.ReadyShown()) return details;
    details.installedVersion = s.InstalledVersion;
    details.offeredVersion = s.ImageVersion;
    if (image_) {
        details.imageFile = image_->path;
        details.imageSha256 = image_->sha256;
    } else {
        details.imageId = s.FirmwareImageId;
        if (const auto stored = BuiltInResources().FindImage(s.FirmwareImageId)) details.imageSha256 = Sha256Hex(*stored);
    }
    return details;
}

std::string StationAdapter::Identify() {
    auto& s = context_.state;
    s.OperationResult = 0;
    CheckDevice(context_);
    if (!screen_.Message().empty()) return screen_.Message();
    if (screen_.Unloaded()) return "USB Error: USB Connection Failure!";
    // The CPU refusal leaves the result at 0 but never reaches the ready screen.
    if (!screen_.ReadyShown()) return "CPU Error!: This device does not have a flashable CPU!";
    if (control_.Stopping()) return "stopped before the flash; nothing was written";
    if (image_) {
        s.OperationResult = 0;
        const Outcome applied = ApplyImageFile(context_, resources_, *image_, /*force=*/false);
        if (applied.status != kExitSuccess) return applied.text;
    } else if (s.OperationResult != 0) {
        return "the firmware image " + std::to_string(s.FirmwareImageId) + " for " + s.DeviceDisplayName +
               " could not be decoded; the updater does not carry it";
    }
    return {};
}

void StationAdapter::Flash(UnitRecord& record) {
    auto& s = context_.state;
    RunResult& result = record.result;
    s.OperationResult = 0;
    const int shortReadsBefore = driver_->ShortReads();
    FlashDevice(context_);
    // A unit taken away mid-flash and another put in its place before the flash gave
    // up would take the rest of the blocks and pass their checks: read it all back.
    if (s.OperationResult == 0 && driver_->ShortReads() != shortReadsBefore && !HoldsWholeImage()) {
        result.exitStatus = kExitPartlyWritten;
        result.deviceState = DeviceState::Partial;
        result.text = "the unit went silent during the flash and does not hold the whole image now: "
                      "it may have been swapped for another mid-flash; flash both again before use";
        return;
    }
    if (s.OperationResult == 0) {
        result.exitStatus = kExitSuccess;
        result.deviceState = DeviceState::Written;
        result.text = "Flash Complete!";
        return;
    }
    // Once a write request went out the device may hold part of the new image.
    result.deviceState = s.DeviceWriteBegun ? DeviceState::Partial : DeviceState::Unchanged;
    result.exitStatus = s.DeviceWriteBegun ? kExitPartlyWritten : kExitFailure;
    if (s.FlashInterrupted) {
        result.text = s.DeviceWriteBegun
                          ? "Flash Interrupted: The flash was stopped part-way and the device is partly written!"
                          : "Flash Interrupted: the flash was stopped before its first write; nothing was written";
    } else if (!screen_.Message().empty()) {
        result.text = screen_.Message();
    } else {
        result.text = "the flash failed without a message";
    }
}

bool StationAdapter::HoldsWholeImage() {
    auto& s = context_.state;
    const auto spans = PlanWrittenSpans(s);
    s.OperationResult = 0;
    ReadDeviceMemory(context_, spans);
    const bool holds = s.OperationResult == 0 && CompareWithImage(s, spans).Matches();
    s.OperationResult = 0;
    return holds;
}

void StationAdapter::AdapterGone(std::string why) {
    gone_ = true;
    events_.Push({StationEventKind::AdapterLost, serial_, 0, std::move(why), std::nullopt});
}

}  // namespace vt::cli
