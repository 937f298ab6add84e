/*
 * Builds a Summary from log lines one at a time. Each line is first read by a RunLineReader into a
 * reused RunLine. A line that is not a run record goes to Skip. A record outside the time window
 * is only counted. Every other record goes to AddRecord, which adds flashing runs to the totals
 * and the per-device, adapter, host, day and hour maps, and tallies other operations apart.
 * StartFile must come before a file's lines, so that skipped lines are named with the right file
 * and line number.
 */
#include "report/Summary.h"

#include <algorithm>

#include "report/RecordFields.h"

namespace vt::report {
namespace {

// The maps compare with std::less<>, so lookup takes a string_view, and a std::string key is built
// only for a new entry.
template <typename Map>
auto& Entry(Map& map, std::string_view key) {
    auto found = map.find(key);
    if (found == map.end()) found = map.emplace(std::string(key), typename Map::mapped_type{}).first;
    return found->second;
}

bool FlashesAUnit(std::string_view operation) {
    return operation == field::kFlashOperation || operation == field::kStationOperation;
}

}  // namespace

void UnitCounts::Add(DeviceOutcome outcome) {
    ++units;
    switch (outcome) {
    case DeviceOutcome::Written: ++ok; break;
    case DeviceOutcome::Partial: ++partial; break;
    // A unit left unchanged counts as failed.
    case DeviceOutcome::Unchanged: ++failed; break;
    }
}

std::optional<double> UnitCounts::Yield() const {
    if (units == 0) return std::nullopt;
    // For example, 93 ok of 100 units gives 0.93.
    return static_cast<double>(ok) / static_cast<double>(units);
}

std::optional<double> Summary::UnitsPerActiveHour() const {
    if (unitsByHour.empty()) return std::nullopt;
    return static_cast<double>(total.units) / static_cast<double>(unitsByHour.size());
}

std::optional<std::pair<std::int64_t, std::uint64_t>> Summary::BusiestHour() const {
    // max_element keeps the first of equal maxima, and the map walks hours in ascending order, so
    // ties go to the earliest hour.
    const auto busiest = std::max_element(unitsByHour.begin(), unitsByHour.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (busiest == unitsByHour.end()) return std::nullopt;
    return *busiest;
}

std::vector<std::pair<std::string, std::uint64_t>> Summary::RankedReasons() const {
    std::vector<std::pair<std::string, std::uint64_t>> ranked(failureReasons.begin(), failureReasons.end());
    // A stable sort keeps the map's text order among equal counts.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return ranked;
}

SummaryBuilder::SummaryBuilder(TimeWindow window, bool local) : clock_(local) {
    summary_.window = window;
    summary_.local = local;
}

void SummaryBuilder::StartFile(std::string name) {
    file_ = std::move(name);
    lineInFile_ = 0;
    ++summary_.files;
}

void SummaryBuilder::AddLine(std::string_view text) {
    ++lineInFile_;
    ++summary_.lines;
    const std::string_view why = reader_.Read(text, line_);
    // A line with a reason is skipped before its time is looked at, so only run records reach the
    // window check.
    if (!why.empty()) {
        Skip(why);
    } else if (!summary_.window.Holds(line_.timeMs)) {
        ++summary_.outsideWindow;
    } else {
        AddRecord(line_);
    }
}

void SummaryBuilder::AddOverlongLine() {
    ++lineInFile_;
    ++summary_.lines;
    Skip("too long for a run record");
}

void SummaryBuilder::Skip(std::string_view why) {
    ++summary_.skippedLines;
    if (summary_.firstSkipped.size() < Summary::kNamedSkips) {
        // Only the first kNamedSkips are kept with file and line. The rest are only counted.
        summary_.firstSkipped.push_back({file_, lineInFile_, std::string(why)});
    }
}

void SummaryBuilder::AddRecord(const RunLine& line) {
    Summary& s = summary_;
    ++s.records;
    // value_or makes the first record both the earliest and the latest.
    s.firstMs = std::min(s.firstMs.value_or(line.timeMs), line.timeMs);
    s.lastMs = std::max(s.lastMs.value_or(line.timeMs), line.timeMs);
    // Records of other operations count toward records and the time span but not toward units.
    if (!FlashesAUnit(line.operation)) {
        auto& other = Entry(s.otherRuns, line.operation);
        ++other.runs;
        if (line.success) ++other.succeeded;
        return;
    }
    s.total.Add(line.outcome);
    Entry(s.byDevice, line.deviceName).Add(line.outcome);
    Entry(s.byAdapter, line.adapterSerial).Add(line.outcome);
    Entry(s.byHost, line.host).Add(line.outcome);
    s.byDay[clock_.DayOf(line.timeMs)].Add(line.outcome);
    const std::int64_t hour = clock_.HourOf(line.timeMs);
    ++s.unitsByHour[hour];
    ++s.unitsByBenchHour[Bench{line.host, line.adapterSerial}][hour];
    // Durations are taken only from units written whole. Every other unit adds its text as a
    // failure reason, and an empty text is grouped as one reason.
    if (line.outcome == DeviceOutcome::Written) {
        s.durations.Add(line.durationMs);
    } else {
        ++Entry(s.failureReasons, line.text);
    }
}

}  // namespace vt::report
