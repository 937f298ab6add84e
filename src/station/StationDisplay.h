#pragma once
// What the operator of a station sees. On a terminal: one line per adapter, redrawn
// in place (serial, kind, state, units OK and failed), and a total; a unit's end in
// colour (green done, red FAILED) unless NO_COLOR is set, and then with the
// terminal's bell. In a file or a pipe: one line per event. With --json: one JSON
// object per event, each naming its adapter's serial.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "station/StationEvents.h"

namespace vt::cli {

struct StationTotals {
    int ok = 0;
    int failed = 0;
    int partial = 0;  // of the failed, those left partly written
};

class StationDisplay {
public:
    virtual ~StationDisplay() = default;
    // After the totals were updated for `event`.
    virtual void Show(const StationEvent& event, const StationTotals& totals) = 0;
    // A line of the station's own: "vantorelle-cli: <text>" on stderr.
    virtual void Note(std::string_view text) = 0;
    // The last words: the totals and why the station ended (empty: the count was reached).
    virtual void Finish(const StationTotals& totals, std::string_view why) = 0;
};

enum class StationDisplayKind { Terminal, Lines, Json };

// `colour`: colour the states (a terminal without NO_COLOR); otherwise a terminal
// display rings the bell when a unit ends. `columns`: the terminal's width now (0 or
// none: lines are not cut).
std::unique_ptr<StationDisplay> MakeStationDisplay(StationDisplayKind kind, bool colour, std::ostream& out,
                                                   std::ostream& err, std::function<int()> columns = {});

}  // namespace vt::cli
