#pragma once
// vantorelle-cli station: flashes unit after unit on one or several adapters,
// unattended, with one log record per unit.
//
// One process drives every adapter, each on a thread of its own (StationAdapter)
// with its own driver, context and shared state, so the core's single-threaded
// rules hold inside each adapter's run. The main thread chooses the adapters,
// starts their threads, takes up adapters plugged in later (--all) or again, turns stop
// requests into the StationControl's stop, and reads the event queue: it draws the
// display, writes the log and keeps the totals, so the totals are the log's.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/ImageFileOption.h"
#include "station/StationDisplay.h"
#include "station/StationEvents.h"
#include "core/AdapterDriver.h"

namespace vt::cli {

struct StationSettings {
    std::vector<std::string> serials;  // --adapter, in the order given
    bool all = false;                  // --all: every attached adapter, and those plugged in later
    std::optional<long> count;         // --count N: the station ends after N units
    std::optional<ImageFile> image;    // --image, read and size-checked before any adapter opens
    // How often the station lists the adapters for one plugged in (again) while it runs.
    std::chrono::milliseconds discoveryInterval{1000};
};

// Where a station keeps its unit records (--log). Written by the main thread only.
class UnitLog {
public:
    virtual ~UnitLog() = default;
    // False and a one-line `error` when the record did not reach the log.
    virtual bool Write(const UnitRecord& record, std::string& error) = 0;
};

// A new driver for one adapter's thread, or for listing the adapters; nullptr and a
// one-line `error` when the backend cannot be had.
using DriverFactory = std::function<std::unique_ptr<AdapterDriver>(std::string& error)>;

// Runs the station until a stop request, the end of the count, or, without --all,
// the loss of every adapter. Returns the exit status.
int RunStation(const StationSettings& settings, const DriverFactory& makeDriver, StationDisplay& display,
               UnitLog* log);

}  // namespace vt::cli
