#pragma once
// What the adapters of a station tell the rest of it. Each adapter runs on a thread
// of its own with its own driver, context and shared state; the only things the
// threads share are the queue of these events (read by the main thread, which
// draws the display and writes the log) and the StationControl (the stop request
// and the unit budget of --count).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "run/RunRecord.h"

namespace vt::cli {

// One unit's record: what the run log keeps of a run, per unit.
struct UnitRecord {
    RunResult result;    // operation "station"; exit status 0, 1 or 4 as a flash's
    RunDetails details;  // host, image, versions, adapter

    bool Success() const { return result.exitStatus == 0; }
};

enum class StationEventKind {
    AdapterReady,  // opened and configured: `text` is its kind
    AdapterFailed, // could not be opened: `text` says why; its thread has ended
    Waiting,       // waiting for a unit
    Flashing,      // `percent` of the unit's flash done; `text` the device's name
    UnitDone,      // `unit` holds the record
    UnitStays,     // a unit that failed is still on the adapter: it is not flashed again
    AdapterLost,   // the adapter went away: `text` says how; its thread has ended
    AdapterClosed, // its thread has ended after a stop or the end of the count
    AwaitingAdapter, // the station waits for an adapter to be plugged in: `serial` names
                     // the one it waits for, empty for any; `text` says so
};

struct StationEvent {
    StationEventKind kind;
    std::string serial;
    int percent = 0;
    std::string text;
    std::optional<UnitRecord> unit;
};

// Many producers, one consumer.
class StationEventQueue {
public:
    void Push(StationEvent event);
    // The next event, or nullopt when none came within `timeout`.
    std::optional<StationEvent> Pop(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<StationEvent> events_;
};

// The stop request and the unit budget. A stop lets no new unit start; units being
// flashed stop before their next exchange, as a single flash does.
class StationControl {
public:
    // `units`: how many units the station takes in all (--count); nullopt for no end.
    explicit StationControl(std::optional<long> units) : left_(units.value_or(0)), counted_(units.has_value()) {}

    void Stop() noexcept { stop_ = true; }
    bool Stopping() const noexcept { return stop_; }
    // Takes one unit from the budget; false (and no unit) once it is used up or a
    // stop was asked for.
    bool TakeUnit() noexcept;
    // True once --count's units have all been taken: no unit will start after them.
    bool BudgetSpent() const noexcept { return counted_ && left_.load() <= 0; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> left_;
    const bool counted_;
};

}  // namespace vt::cli
