#pragma once
// What the operator of a station sees. On a terminal: one line per adapter, redrawn
// in place (serial, kind, state, units OK and failed), and a total; a unit's end in
// colour (green done, red FAILED) unless NO_COLOR is set, and then with the
// terminal's bell. In a file or a pipe: one line per event. With --json: one JSON
// object per event, each naming its adapter's serial.

#include <functional>
#include <iosfwd>
#include <memory>

#include "station/StationDisplay.h"

namespace vt::cli {

enum class StationDisplayKind { Terminal, Lines, Json };

// `colour`: colour the states (a terminal without NO_COLOR); otherwise a terminal
// display rings the bell when a unit ends. `columns`: the terminal's width now (0 or
// none: lines are not cut).
std::unique_ptr<StationDisplay> MakeStationDisplay(StationDisplayKind kind, bool colour, std::ostream& out,
                                                   std::ostream& err, std::function<int()> columns = {});

}  // namespace vt::cli
