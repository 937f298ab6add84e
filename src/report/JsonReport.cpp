/*
 * Turns a Summary into a single JSON object for machine reading, with nlohmann::ordered_json
 * keeping keys in the order they are written. SummaryJson writes the header fields, merges the
 * total counts into the top level, then adds one key per section built by the helpers. Absent
 * values (yields, times, empty names, percentiles) are written as null rather than left out.
 */
#include <nlohmann/json.hpp>

#include "report/Render.h"

namespace vt::report {
namespace {

using Json = nlohmann::ordered_json;

// A default-constructed Json is null, so an absent value shows as null instead of being dropped.
Json OrNull(const std::optional<double>& value) { return value ? Json(*value) : Json(); }
// An empty name is written as null, not as an empty string.
Json NameOrNull(const std::string& name) { return name.empty() ? Json() : Json(name); }

// head is taken by value and extended, so its own keys (name, day, or the report header) stay
// ahead of the counts.
Json CountsJson(Json head, const UnitCounts& c) {
    head["units"] = c.units;
    head["ok"] = c.ok;
    head["failed"] = c.failed;
    head["partial"] = c.partial;
    head["yield"] = OrNull(c.Yield());
    return head;
}

Json Breakdown(const std::map<std::string, UnitCounts, std::less<>>& groups) {
    Json list = Json::array();
    for (const auto& [name, counts] : groups) list.push_back(CountsJson({{"name", NameOrNull(name)}}, counts));
    return list;
}

Json DurationsJson(const DurationHistogram& d) {
    // With no durations, both percentiles are null rather than the 0 that Percentile would return.
    if (d.Count() == 0) return {{"units", 0}, {"medianMs", nullptr}, {"p95Ms", nullptr}};
    return {{"units", d.Count()}, {"medianMs", d.Percentile(50)}, {"p95Ms", d.Percentile(95)}};
}

Json HourlyJson(const Summary& s) {
    const auto busiest = s.BusiestHour();
    Json busiestJson = nullptr;
    if (busiest) busiestJson = {{"hour", HourText(busiest->first)}, {"units", busiest->second}};
    return {{"activeHours", s.ActiveHours()}, {"overall", OrNull(s.UnitsPerActiveHour())}, {"busiest", busiestJson}};
}

Json ReasonsJson(const Summary& s) {
    Json list = Json::array();
    // share divides by NotOk(). Unlike the HTML page, an empty reason stays an empty string here.
    for (const auto& [text, count] : s.RankedReasons()) {
        list.push_back({{"text", text},
                        {"units", count},
                        {"share", static_cast<double>(count) / static_cast<double>(s.NotOk())}});
    }
    return list;
}

Json BenchHoursJson(const Summary& s) {
    Json list = Json::array();
    for (const auto& [bench, hours] : s.unitsByBenchHour) {
        Json series = Json::array();
        // Only hours with an entry are listed; hours without units are not filled in with zeros.
        for (const auto& [hour, units] : hours) series.push_back({{"hour", HourText(hour)}, {"units", units}});
        list.push_back({{"host", NameOrNull(bench.first)}, {"adapterSerial", NameOrNull(bench.second)},
                        {"hours", std::move(series)}});
    }
    return list;
}

}  // namespace

Json SummaryJson(const Summary& s, std::int64_t generatedMs) {
    Json other = Json::array();
    for (const auto& [operation, runs] : s.otherRuns) {
        other.push_back({{"operation", operation}, {"runs", runs.runs}, {"succeeded", runs.succeeded}});
    }
    Json days = Json::array();
    for (const auto& [day, counts] : s.byDay) days.push_back(CountsJson({{"day", DayText(day)}}, counts));
    Json report{{"event", "report"},
                {"time", TimeText(generatedMs)},
                {"clock", s.local ? "local" : "utc"},
                {"since", s.window.sinceMs ? Json(TimeText(*s.window.sinceMs)) : Json()},
                {"until", s.window.untilMs ? Json(TimeText(*s.window.untilMs)) : Json()},
                {"files", s.files},
                {"lines", s.lines},
                {"records", s.records},
                {"outsideWindow", s.outsideWindow},
                {"skippedLines", s.skippedLines},
                {"first", s.firstMs ? Json(TimeText(*s.firstMs)) : Json()},
                {"last", s.lastMs ? Json(TimeText(*s.lastMs)) : Json()}};
    // The total counts merge into the top level, after the header keys.
    report = CountsJson(std::move(report), s.total);
    report["otherRuns"] = std::move(other);
    report["flashDuration"] = DurationsJson(s.durations);
    report["unitsPerHour"] = HourlyJson(s);
    report["byDevice"] = Breakdown(s.byDevice);
    report["byAdapter"] = Breakdown(s.byAdapter);
    report["byHost"] = Breakdown(s.byHost);
    report["byDay"] = std::move(days);
    report["failureReasons"] = ReasonsJson(s);
    report["unitsByBenchHour"] = BenchHoursJson(s);
    return report;
}

}  // namespace vt::report
