#include "station/StationAdapter.h"

#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "run/RunEnding.h"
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
// The same for a unit: it is gone when two requests in a row go unanswered, hellos
// while it waits or a flash's requests (about half a second of silence).
constexpr int kUnansweredRequestsOfAGoneUnit = 2;
// While a unit stays after its run, its identity is read every this many answered
// hellos: a unit put in its place too quickly for the silence to show is told apart
// by what it answers.
constexpr int kHellosPerIdentityCheck = 2;
// A unit's run stopped by the station's stop (a signal, the end of the count): the
// unit's record fails, and once writing began it is partly written (exit 4).
const platform::StopRequest kStationStop{"the station's stop", kExitFailure};

}  // namespace

void StationWatcher::Progress(double value, double max) {
    if (max <= 0) return;
    const int percent = static_cast<int>(value * 100 / max);
    if (percent == percentShown_) return;
    percentShown_ = percent;
    events_.Push({StationEventKind::Flashing, serial_, percent, screen_ ? screen_->DeviceName() : "", std::nullopt});
}

void StationWatcher::Watch(const RunScreen& screen) {
    screen_ = &screen;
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
      watcher_(serial_, events, control),
      screen_(watcher_),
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
    driver_->SetEchoesRequests(context_.state.AdapterKind == kSerialLink);
    events_.Push({StationEventKind::AdapterReady, serial_, 0, adapter_.kind, std::nullopt});
    Loop();
    CloseAdapter(context_);
    if (!gone_) events_.Push({StationEventKind::AdapterClosed, serial_, 0, driver_->CloseFailure(), std::nullopt});
}

void StationAdapter::Loop() {
    bool unitOn = false;  // another unit already answers: it is served at once
    while (!control_.Stopping()) {
        if (!unitOn) {
            events_.Push({StationEventKind::Waiting, serial_, 0, {}, std::nullopt});
            if (!WaitForUnit()) return;
        }
        if (!control_.TakeUnit()) return;
        UnitRecord record = ServeUnit();
        const bool failed = !record.Success();
        events_.Push({StationEventKind::UnitDone, serial_, 0, {}, std::move(record)});
        if (AdapterWentAway()) return;
        // The station ends with the last unit of --count: waiting for it to go would
        // only hold the adapter open until the stop comes.
        if (control_.BudgetSpent()) return;
        // A unit taken away mid-flash is gone: whatever answers next is a new unit.
        unitOn = false;
        if (!unitTakenAway_) {
            const auto left = ReadUnitIdentity(context_);
            unitOn = WaitForUnitToGo(failed, left);
        }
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

bool StationAdapter::AdapterWentAway() {
    const auto status = context_.state.LinkStatus;
    if (status == FT_OK || status == kShortReceive) return false;
    // Hellos without regard to a stop: on an adapter that is gone each fails at once.
    linkErrorsInARow_ = 0;
    for (int i = 0; i < kLinkErrorsOfALostAdapter; ++i) {
        if (Hello() != Answer::No || linkErrorsInARow_ == 0) break;
    }
    return gone_;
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

bool StationAdapter::WaitForUnitToGo(bool failed, const std::optional<UnitIdentity>& left) {
    bool told = false;
    int unanswered = 0;
    int answered = 0;
    while (!control_.Stopping()) {
        const Answer answer = Hello();
        if (answer == Answer::AdapterGone) return false;
        // One reply lost on the line must not pass for a unit taken away: the same
        // unit would then be flashed again as a new one.
        if (answer == Answer::No) {
            answered = 0;
            if (++unanswered >= kUnansweredRequestsOfAGoneUnit) return false;
            continue;
        }
        unanswered = 0;
        // An identity that cannot be read tells nothing: only one read whole and
        // different shows another unit.
        if (left && ++answered % kHellosPerIdentityCheck == 0) {
            const auto now = ReadUnitIdentity(context_);
            if (now && *now != *left) return true;
        }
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
    return false;
}

UnitRecord StationAdapter::ServeUnit() {
    UnitRecord record;
    RunResult& result = record.result;
    result.operation = "station";
    result.adapterSerial = serial_;
    const auto start = Clock::now();
    screen_.ShowIdle();
    watcher_.Watch(screen_);
    auto& s = context_.state;
    s.FlashInterrupted = false;
    s.DeviceWriteBegun = false;
    unitTakenAway_ = false;
    const std::string refused = Identify();
    result.deviceName = screen_.DeviceName();
    record.details = DetailsOfRun(adapter_, screen_.ReadyShown() ? &s : nullptr, image_ ? &*image_ : nullptr,
                                  /*offers=*/true);
    if (!refused.empty()) {
        result.exitStatus = kExitFailure;
        result.text = refused;
    } else {
        Flash(record);
    }
    result.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return record;
}

std::string StationAdapter::Identify() {
    auto& s = context_.state;
    const int messagesBefore = screen_.MessageCount();
    s.OperationResult = 0;
    CheckDevice(context_);
    if (auto ending = IdentificationEnding(s, screen_, messagesBefore, /*needsCarriedImage=*/!image_)) {
        return ending->text.empty() ? screen_.LastMessage() : ending->text;
    }
    if (control_.Stopping()) return Stopped(kStationStop).text;
    if (image_) {
        s.OperationResult = 0;
        const Outcome applied = ApplyImageFile(context_, resources_, *image_, /*force=*/false);
        if (applied.status != kExitSuccess) return applied.text;
    }
    return {};
}

void StationAdapter::Flash(UnitRecord& record) {
    auto& s = context_.state;
    RunResult& result = record.result;
    const int messagesBefore = screen_.MessageCount();
    s.OperationResult = 0;
    const int shortReadsBefore = driver_->ShortReads();
    driver_->ForgetSilence();
    watcher_.WatchForTakeAway([this] { return UnitTakenAway(); });
    FlashDevice(context_);
    watcher_.WatchForTakeAway({});
    // Silent long enough to count as gone: the flash stopped there and wrote nothing
    // more. Whatever answers next is another unit, or this one put back.
    if (UnitTakenAway()) {
        unitTakenAway_ = true;
        const bool written = s.DeviceWriteBegun;
        result.exitStatus = written ? kExitPartlyWritten : kExitFailure;
        result.deviceState = written ? DeviceState::Partial : DeviceState::Unchanged;
        result.text = written ? "taken away during the flash: the unit is partly written; flash it again before use"
                              : "taken away during the flash, before anything was written";
        return;
    }
    // A unit taken away mid-flash and another put in its place before the silence
    // showed would take the rest of the blocks and pass their checks: read it all back.
    if (s.OperationResult == 0 && driver_->ShortReads() != shortReadsBefore && !HoldsWholeImage()) {
        result.exitStatus = kExitPartlyWritten;
        result.deviceState = DeviceState::Partial;
        result.text = "the unit went silent during the flash and does not hold the whole image now: "
                      "it may have been swapped for another mid-flash; flash both again before use";
        return;
    }
    const Outcome outcome = FlashEnding(s, screen_, messagesBefore, kStationStop);
    result.deviceState = DeviceStateAfter(/*flashing=*/true, outcome.status == kExitSuccess, s);
    result.exitStatus = ExitStatusFor(result.deviceState, outcome.status);
    result.text = outcome.text.empty() ? screen_.LastMessage() : outcome.text;
}

bool StationAdapter::UnitTakenAway() const {
    return driver_->UnansweredExchangesInARow() >= kUnansweredRequestsOfAGoneUnit;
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
