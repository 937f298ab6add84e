#pragma once
// What the report counts over the run logs, record by record: units and their yield,
// the same per device, adapter, host and day, flash durations, units per hour and the
// failure reasons. Its size grows with the number of devices, adapters, hosts,
// reasons and hours the logs span, never with the number of records.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/DurationHistogram.h"
#include "report/RunLine.h"
#include "report/Times.h"

namespace vt::report {

// Flashing runs (flash, and the station's units) by what they left on the device.
struct UnitCounts {
    std::uint64_t units = 0;
    std::uint64_t ok = 0;       // written whole
    std::uint64_t failed = 0;   // left unchanged
    std::uint64_t partial = 0;  // partly written

    void Add(DeviceOutcome outcome);
    // ok / units; empty without units.
    std::optional<double> Yield() const;
};

// The runs of another operation (identify, read, verify, ...).
struct OtherRuns {
    std::uint64_t runs = 0;
    std::uint64_t succeeded = 0;
};

// A line that was skipped, for the first few to be named.
struct SkippedLine {
    std::string file;
    std::uint64_t line = 0;
    std::string why;
};

// The records kept: those from --since (inclusive) to --until (exclusive).
struct TimeWindow {
    std::optional<std::int64_t> sinceMs;
    std::optional<std::int64_t> untilMs;
    bool Holds(std::int64_t ms) const { return (!sinceMs || ms >= *sinceMs) && (!untilMs || ms < *untilMs); }
};

// A bench: one adapter on one host. An empty name is "not named in the record".
using Bench = std::pair<std::string, std::string>;  // host, adapter serial

struct Summary {
    static constexpr std::size_t kNamedSkips = 5;  // the skipped lines named by file and line

    bool local = false;  // hours and days are the machine's local time, not UTC
    TimeWindow window;
    std::uint64_t files = 0;
    std::uint64_t lines = 0;
    std::uint64_t records = 0;        // run records in the window
    std::uint64_t outsideWindow = 0;  // run records before --since or from --until on
    std::uint64_t skippedLines = 0;
    std::vector<SkippedLine> firstSkipped;
    std::optional<std::int64_t> firstMs, lastMs;  // of the records in the window

    UnitCounts total;
    std::map<std::string, OtherRuns, std::less<>> otherRuns;  // by operation
    std::map<std::string, UnitCounts, std::less<>> byDevice;
    std::map<std::string, UnitCounts, std::less<>> byAdapter;
    std::map<std::string, UnitCounts, std::less<>> byHost;
    std::map<std::int64_t, UnitCounts> byDay;                 // day counted from 1970
    std::map<std::int64_t, std::uint64_t> unitsByHour;        // hour counted from 1970
    std::map<Bench, std::map<std::int64_t, std::uint64_t>> unitsByBenchHour;
    std::map<std::string, std::uint64_t, std::less<>> failureReasons;  // by text, of units not ok
    DurationHistogram durations;                                      // of the units written whole

    // Hours with at least one unit, and the units over them; empty without units.
    std::uint64_t ActiveHours() const { return unitsByHour.size(); }
    std::optional<double> UnitsPerActiveHour() const;
    // The hour with the most units (the earliest of equals).
    std::optional<std::pair<std::int64_t, std::uint64_t>> BusiestHour() const;
    // The reasons, most frequent first (equal counts by text).
    std::vector<std::pair<std::string, std::uint64_t>> RankedReasons() const;
    // Units not ok: what the reasons' shares are of.
    std::uint64_t NotOk() const { return total.failed + total.partial; }
};

// Counts log lines into a Summary, file after file, as one stream.
class SummaryBuilder {
public:
    SummaryBuilder(TimeWindow window, bool local);

    void StartFile(std::string name);
    void AddLine(std::string_view text);
    // A line too long to be a run record, skipped unread.
    void AddOverlongLine();
    const Summary& Result() const { return summary_; }

private:
    void AddRecord(const RunLine& line);
    void Skip(std::string_view why);

    Summary summary_;
    ReportClock clock_;
    RunLineReader reader_;
    RunLine line_;
    std::string file_;
    std::uint64_t lineInFile_ = 0;
};

}  // namespace vt::report
