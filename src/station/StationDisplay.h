#pragma once
// What the operator of a station sees: the station tells its display each event with
// the totals, its own notes and its last words (cli/reporting/StationDisplay.h draws
// them).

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
    // One of the updater's message boxes, as a device command shows it: "<title>: <text>"
    // on stderr, without the program's prefix.
    virtual void Message(std::string_view title, std::string_view text) = 0;
    // After a refusal: one line saying what to try next.
    virtual void Hint(std::string_view text) = 0;
    // The last words: the totals and why the station ended (empty: the count was reached).
    virtual void Finish(const StationTotals& totals, std::string_view why) = 0;
    // The last words of a station refused before any adapter opened, after its notes
    // and hint: only a display whose reader waits for an end needs them.
    virtual void Refused(std::string_view) {}
};

}  // namespace vt::cli
