#include "station/Station.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "run/RunRecord.h"
#include "platform/Interrupt.h"
#include "station/StationAdapter.h"
#include "core/ShownText.h"
#include "link/VDPModule.h"

namespace vt::cli {
namespace {

using Clock = std::chrono::steady_clock;

// How often the main thread looks for stop requests.
constexpr std::chrono::milliseconds kMainTick{200};

struct Running {
    std::unique_ptr<StationAdapter> adapter;
    std::thread thread;
    bool ended = false;
};

class Station {
public:
    Station(const StationSettings& settings, const DriverFactory& makeDriver, StationDisplay& display, UnitLog* log)
        : settings_(settings), makeDriver_(makeDriver), display_(display), log_(log), control_(settings.count) {}

    int Run();

private:
    // The adapters to start with; an exit status when the choice is refused.
    std::optional<int> Choose(std::vector<std::string>& serials);
    void Start(const std::string& serial);
    void Handle(StationEvent event);
    // Lists the adapters and starts those plugged in since.
    void Discover();
    // Whether the station works with `serial` when it is plugged in.
    bool Wanted(const std::string& serial) const;
    // Whether an adapter may come that the station would take up: under --all always,
    // else while a named one is away. Listing is not free for every backend.
    bool Looking() const;
    // Says once that an adapter in use by another program, or one without a serial,
    // is left alone.
    void LeaveAlone(const AdapterListing& listing);
    void Ended(const std::string& serial);
    // Under --all with no adapter at work: says once, until one starts, that the
    // station waits for one.
    void SayWhenAwaitingAny();
    bool AnyRunning() const {
        return std::any_of(running_.begin(), running_.end(), [](const auto& r) { return !r.second.ended; });
    }
    int ExitStatus() const;

    const StationSettings& settings_;
    const DriverFactory& makeDriver_;
    StationDisplay& display_;
    UnitLog* log_;
    StationControl control_;
    StationEventQueue events_;
    std::map<std::string, Running> running_;
    std::set<std::string> lost_;  // went away; taken up again once it was seen missing
    std::set<std::string> leftAlone_;  // in use by another program; said once
    std::unique_ptr<AdapterDriver> lister_;
    StationTotals totals_;
    int units_ = 0;
    bool awaitingAnySaid_ = false;
    std::string refusal_;  // why the adapters could not be chosen
    bool countReached_ = false;
    bool logFailed_ = false;
};

std::optional<int> Station::Choose(std::vector<std::string>& serials) {
    std::string error;
    lister_ = makeDriver_(error);
    if (!lister_) {
        display_.Note(error);
        refusal_ = error;
        return kExitUsage;
    }
    std::optional<Outcome> refused;
    if (settings_.all) {
        refused = RefuseUnlistable(*lister_);
        if (!refused) Discover();  // under --all, adapters plugged in later are taken up too
    } else if (!settings_.serials.empty()) {
        refused = RefuseNamedAdapters(*lister_, settings_.serials);
        if (!refused) serials = settings_.serials;
    } else {
        std::string serial;
        refused = ChooseTheOnlyAdapter(*lister_, serial);
        if (!refused) serials.push_back(serial);
    }
    if (!refused) return std::nullopt;
    if (!refused->messageTitle.empty()) display_.Message(refused->messageTitle, refused->messageText);
    if (!refused->text.empty()) display_.Note(refused->text);
    if (refused->hint != Hint::None) display_.Hint(HintText(refused->hint));
    refusal_ = refused->text.empty() ? MessageLine(refused->messageTitle, refused->messageText) : refused->text;
    return refused->status;
}

void Station::Start(const std::string& serial) {
    std::string error;
    auto driver = makeDriver_(error);
    if (!driver) {
        display_.Note(error);
        return;
    }
    awaitingAnySaid_ = false;
    Running& r = running_[serial];
    r.adapter = std::make_unique<StationAdapter>(serial, std::move(driver), settings_.image, events_, control_);
    r.ended = false;
    r.thread = std::thread([adapter = r.adapter.get()] { adapter->Run(); });
}

void Station::Ended(const std::string& serial) {
    auto it = running_.find(serial);
    if (it == running_.end() || it->second.ended) return;
    it->second.thread.join();
    it->second.adapter.reset();
    it->second.ended = true;
}

void Station::Handle(StationEvent event) {
    if (event.kind == StationEventKind::UnitDone) {
        const UnitRecord& unit = *event.unit;
        ++units_;
        ++(unit.Success() ? totals_.ok : totals_.failed);
        if (unit.result.deviceState == DeviceState::Partial) ++totals_.partial;
        std::string error;
        if (log_ != nullptr && !log_->Write(unit, error) && !logFailed_) {
            // Units go on being flashed; the operator learns that the log is short.
            logFailed_ = true;
            display_.Note("the log cannot be written: " + error);
        }
        if (settings_.count && units_ >= *settings_.count) {
            countReached_ = true;
            control_.Stop();
        }
    }
    display_.Show(event, totals_);
    // Taken up again under --all only once it was seen missing.
    if (event.kind == StationEventKind::AdapterLost || event.kind == StationEventKind::AdapterFailed) {
        lost_.insert(event.serial);
    }
    if (event.kind == StationEventKind::AdapterLost || event.kind == StationEventKind::AdapterClosed ||
        event.kind == StationEventKind::AdapterFailed) {
        Ended(event.serial);
    }
    // The station goes on without it and takes it up again once it is plugged back in.
    if (event.kind == StationEventKind::AdapterLost && !control_.Stopping() && (settings_.all || AnyRunning())) {
        display_.Show({StationEventKind::AwaitingAdapter, event.serial, 0, "gone; waiting for it to be plugged back in",
                       std::nullopt},
                      totals_);
    }
}

void Station::SayWhenAwaitingAny() {
    if (!settings_.all || awaitingAnySaid_ || AnyRunning() || control_.Stopping()) return;
    awaitingAnySaid_ = true;
    display_.Show({StationEventKind::AwaitingAdapter, "", 0,
                   "waiting for an adapter to be plugged in (Ctrl-C to stop)", std::nullopt},
                  totals_);
}

bool Station::Wanted(const std::string& serial) const {
    const auto& named = settings_.serials;
    return settings_.all || std::find(named.begin(), named.end(), serial) != named.end();
}

bool Station::Looking() const {
    return settings_.all || std::any_of(settings_.serials.begin(), settings_.serials.end(), [&](const auto& serial) {
               const auto it = running_.find(serial);
               return it == running_.end() || it->second.ended;
           });
}

void Station::LeaveAlone(const AdapterListing& listing) {
    if (!leftAlone_.insert(listing.serial).second) return;
    if (listing.serial.empty()) {
        display_.Note("an adapter without a serial is left alone: the station names each adapter by its serial");
    } else {
        display_.Note(ShownText(listing.serial) + " is in use or cannot be opened; left alone");
    }
}

void Station::Discover() {
    // Once --count's units have all been taken no adapter starts again; a backend that
    // lists only by opening would take adapters from other programs.
    if (control_.BudgetSpent() || !lister_->ListsWithoutOpening()) return;
    const auto attached = AttachedAdapters(*lister_);
    std::set<std::string> present;
    for (const auto& a : attached) present.insert(a.serial);
    // A lost adapter counts as new again once it was seen missing: one that is lost
    // but still listed (it stopped answering) is not opened again every second.
    std::erase_if(lost_, [&](const std::string& serial) { return !present.contains(serial); });
    for (const auto& a : attached) {
        const auto it = running_.find(a.serial);
        const bool busy = it != running_.end() && !it->second.ended;
        if (busy || lost_.contains(a.serial) || !Wanted(a.serial)) continue;
        if (a.openStatus == FT_OK && !a.serial.empty()) Start(a.serial);
        else LeaveAlone(a);
    }
}

int Station::ExitStatus() const {
    if (platform::InterruptRequested()) return platform::FirstInterrupt().exitStatus;
    if (totals_.partial > 0) return kExitPartlyWritten;
    if (totals_.failed > 0 || logFailed_) return kExitFailure;
    if (!countReached_ && units_ == 0 && !settings_.all) return kExitNoAdapter;
    return kExitSuccess;
}

int Station::Run() {
    std::vector<std::string> serials;
    if (const auto refused = Choose(serials)) {
        display_.Refused(refusal_);
        return *refused;
    }
    for (const auto& serial : serials) Start(serial);
    auto lastDiscovery = Clock::now();
    while (AnyRunning() || (settings_.all && !control_.Stopping())) {
        SayWhenAwaitingAny();
        if (auto event = events_.Pop(kMainTick)) Handle(std::move(*event));
        if (platform::InterruptRequested()) control_.Stop();
        if (!control_.Stopping() && Looking() && Clock::now() - lastDiscovery >= settings_.discoveryInterval) {
            Discover();
            lastDiscovery = Clock::now();
        }
    }
    // Events that came after the last thread ended (there are none but its own).
    while (auto event = events_.Pop(std::chrono::milliseconds(0))) Handle(std::move(*event));
    std::string why;
    if (platform::InterruptRequested()) {
        why = "stopped by " + platform::FirstInterrupt().name + ": every adapter was closed";
    } else if (!countReached_) {
        why = "no adapter is left to work with: every adapter it worked with went away; plug them back in and "
              "start the station again (under --all it waits for them)";
    }
    display_.Finish(totals_, why);
    return ExitStatus();
}

}  // namespace

int RunStation(const StationSettings& settings, const DriverFactory& makeDriver, StationDisplay& display,
               UnitLog* log) {
    Station station(settings, makeDriver, display, log);
    return station.Run();
}

}  // namespace vt::cli
