// Counting run records into the summary, reading logs in blocks, and what the three
// views show of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "report/LogLines.h"
#include "report/Render.h"
#include "report/Summary.h"

namespace vt::report {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds one result record by joining strings, not through a JSON library. `names` goes in raw
// after durationMs, so it must be empty or start with a comma. `text` goes in unescaped, so it
// must not hold quotes or backslashes.
std::string Record(const std::string& time, const std::string& operation, const std::string& state, bool success,
                   int durationMs, const std::string& names, const std::string& text = "") {
    return R"({"event":"result","time":")" + time + R"(","operation":")" + operation + R"(","success":)" +
           (success ? "true" : "false") + R"(,"deviceState":")" + state + R"(","text":")" + text +
           R"(","durationMs":)" + std::to_string(durationMs) + names + "}";
}

// Device, adapter and host fields for one bench, passed as `names`. A record given "" instead
// carries none of them, and it lands in the empty-named buckets.
const std::string kRx = R"(,"deviceName":"RX-6","adapterSerial":"EMU1","host":"bench-1")";
const std::string kTx = R"(,"deviceName":"TX-16","adapterSerial":"EMU2","host":"bench-2")";

// Two benches over two UTC days: 6 units (3 ok, 2 failed, 1 partial), 3 other runs,
// 3 damaged lines.
const std::vector<std::string> kLog = {
    Record("2026-12-13T09:05:00.000Z", "flash", "written", true, 30'000, kRx),
    Record("2026-12-13T09:35:00.000Z", "station", "written", true, 32'000, kRx),
    Record("2026-12-13T09:50:00.000Z", "station", "unchanged", false, 900, kTx, "CPU Error!"),
    Record("2026-12-13T11:10:00.000Z", "flash", "partial", false, 12'000, kTx, "Write Failure!"),
    R"({"event":"result","time":"2026-12-13T11:)",
    Record("2026-12-13T11:20:00.000Z", "identify", "unchanged", true, 400, kRx),
    "not json at all",
    Record("2026-12-13T11:30:00.000Z", "verify", "unchanged", false, 800, kRx, "differs"),
    Record("2026-12-14T08:00:00.000Z", "station", "unchanged", false, 700, "", "CPU Error!"),
    R"({"event":"progress","time":"2026-12-14T08:00:00.000Z","value":1,"max":2})",
    Record("2026-12-14T08:10:00.000Z", "flash", "written", true, 40'000, kTx),
    Record("2026-12-14T08:20:00.000Z", "identify", "unchanged", true, 300, kTx),
};

// Feeds every line to one builder under a single file name. With the default window, the test
// below keeps all nine result records.
Summary Summed(const std::vector<std::string>& lines, TimeWindow window = {}) {
    SummaryBuilder builder(window, false);
    builder.StartFile("a.jsonl");
    for (const auto& line : lines) builder.AddLine(line);
    return builder.Result();
}

// Units are the flash and station runs: six of them. Three wrote (ok), two left the device
// unchanged (failed) and one is partial, so yield is 3 / 6 = 0.5. The three skipped lines are the
// cut-short record, the non-JSON line and the progress event. Identify and verify are counted
// apart as other runs.
TEST(Summary, CountsUnitsByWhatTheyLeftAndOtherRunsApart) {
    const Summary s = Summed(kLog);
    EXPECT_EQ(s.lines, 12u);
    EXPECT_EQ(s.records, 9u);
    EXPECT_EQ(s.skippedLines, 3u);
    EXPECT_EQ(s.total.units, 6u);
    EXPECT_EQ(s.total.ok, 3u);
    EXPECT_EQ(s.total.failed, 2u);
    EXPECT_EQ(s.total.partial, 1u);
    EXPECT_DOUBLE_EQ(*s.total.Yield(), 0.5);
    EXPECT_EQ(s.otherRuns.at("identify").runs, 2u);
    EXPECT_EQ(s.otherRuns.at("identify").succeeded, 2u);
    EXPECT_EQ(s.otherRuns.at("verify").succeeded, 0u);
    EXPECT_EQ(s.byDevice.at("RX-6").ok, 2u);
    EXPECT_EQ(s.byDevice.at("TX-16").units, 3u);
    EXPECT_EQ(s.byDevice.at("TX-16").partial, 1u);
    // The second-day station record has no names, so it counts under the empty device name.
    EXPECT_EQ(s.byDevice.at("").failed, 1u);  // a unit never identified
    EXPECT_EQ(s.byAdapter.at("EMU2").units, 3u);
    EXPECT_EQ(s.byHost.at("bench-1").units, 2u);
    ASSERT_EQ(s.byDay.size(), 2u);
    EXPECT_EQ(s.byDay.begin()->second.units, 4u);
    EXPECT_EQ(s.byDay.rbegin()->second.units, 2u);
    // Durations of the units written only: 30, 32 and 40 s.
    EXPECT_EQ(s.durations.Count(), 3u);
    // Only written units give durations: 30 000, 32 000 and 40 000 ms. The 50th percentile is the
    // middle one and the 95th the largest.
    EXPECT_EQ(s.durations.Percentile(50), 32'000);
    EXPECT_EQ(s.durations.Percentile(95), 40'000);
    // Units in the hours 09, 11 and 08 (next day): 3, 1, 2 over three hours.
    EXPECT_EQ(s.ActiveHours(), 3u);
    EXPECT_DOUBLE_EQ(*s.UnitsPerActiveHour(), 2.0);
    EXPECT_EQ(s.BusiestHour()->second, 3u);
    EXPECT_EQ(HourText(s.BusiestHour()->first), "2026-12-13 09:00");
    // Reasons come from the failed and partial units only. The verify run's "differs" is left out,
    // and the two station failures share "CPU Error!".
    const auto reasons = s.RankedReasons();
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0], (std::pair<std::string, std::uint64_t>{"CPU Error!", 2}));
    EXPECT_EQ(reasons[1], (std::pair<std::string, std::uint64_t>{"Write Failure!", 1}));
}

TEST(Summary, NamesTheFirstSkippedLinesByFileAndLine) {
    SummaryBuilder builder({}, false);
    builder.StartFile("a.jsonl");
    for (int i = 0; i < 4; ++i) builder.AddLine("{");
    builder.StartFile("b.jsonl");
    builder.AddLine(kLog[0]);
    builder.AddLine("x");
    builder.AddLine("y");
    const Summary& s = builder.Result();
    EXPECT_EQ(s.skippedLines, 6u);
    ASSERT_EQ(s.firstSkipped.size(), Summary::kNamedSkips);
    EXPECT_EQ(s.firstSkipped[3].file, "a.jsonl");
    EXPECT_EQ(s.firstSkipped[3].line, 4u);
    EXPECT_EQ(s.firstSkipped[3].why, "cut short");
    EXPECT_EQ(s.firstSkipped[4].file, "b.jsonl");
    EXPECT_EQ(s.firstSkipped[4].line, 2u);
    EXPECT_EQ(s.firstSkipped[4].why, "not JSON");
    EXPECT_EQ(s.files, 2u);
}

// Since is inclusive and until exclusive. The 09:35 record is kept, while the 08:10 record on the
// next day falls out with 08:20 and the earlier 09:05. Four units remain, and only the 09:35
// station run wrote.
TEST(Summary, KeepsTheRecordsFromSinceUpToUntil) {
    TimeWindow window;
    window.sinceMs = ParseTime("2026-12-13T09:35", false);
    window.untilMs = ParseTime("2026-12-14T08:10", false);
    const Summary s = Summed(kLog, window);
    EXPECT_EQ(s.outsideWindow, 3u);  // 09:05 before; 08:10 and 08:20 the next day from the end on
    EXPECT_EQ(s.records, 6u);
    EXPECT_EQ(s.total.units, 4u);
    EXPECT_EQ(s.total.ok, 1u);
}

// The first record ends in CRLF and the last has no line end, yet both count. The middle line is
// longer than kLongestLine, so it is skipped without being kept. The partial record's 100
// 000-character text comes back whole as its failure reason, so a line longer than one read block
// is joined across blocks.
TEST(LogLines, ReadsLinesAcrossBlocksAndSkipsOverlongOnesUnkept) {
    const std::string longText(100'000, 'x');  // a record longer than one read block
    std::string log = Record("2026-12-13T09:05:00.000Z", "flash", "written", true, 1, kRx, longText) + "\r\n";
    log += std::string(kLongestLine + 10, '{') + "\n";
    log += Record("2026-12-13T09:06:00.000Z", "flash", "partial", false, 1, kRx, longText);  // no line end
    std::istringstream in(log);
    SummaryBuilder builder({}, false);
    builder.StartFile("long.jsonl");
    EXPECT_TRUE(ReadLogLines(in, builder));
    const Summary& s = builder.Result();
    EXPECT_EQ(s.lines, 3u);
    EXPECT_EQ(s.total.ok, 1u);
    EXPECT_EQ(s.total.partial, 1u);
    ASSERT_EQ(s.firstSkipped.size(), 1u);
    EXPECT_EQ(s.firstSkipped[0].line, 2u);
    EXPECT_EQ(s.firstSkipped[0].why, "too long for a run record");
    EXPECT_EQ(s.failureReasons.begin()->first, longText);
}

TEST(Views, JsonCarriesTheSummarysNumbers) {
    const Summary s = Summed(kLog);
    // The view carries the same totals as the test above. The empty device name sorts first and
    // comes out as null. The share of "CPU Error!" is 2 of the 3 units that failed or were partly
    // written.
    const auto json = SummaryJson(s, 0);
    EXPECT_EQ(json["event"], "report");
    EXPECT_EQ(json["units"], 6);
    EXPECT_EQ(json["ok"], 3);
    EXPECT_EQ(json["failed"], 2);
    EXPECT_EQ(json["partial"], 1);
    EXPECT_EQ(json["skippedLines"], 3);
    EXPECT_EQ(json["yield"], 0.5);
    EXPECT_EQ(json["flashDuration"]["medianMs"], 32'000);
    EXPECT_EQ(json["unitsPerHour"]["busiest"]["units"], 3);
    EXPECT_EQ(json["byDevice"][0]["name"], nullptr);
    EXPECT_EQ(json["byDay"][1]["day"], "2026-12-14");
    EXPECT_EQ(json["failureReasons"][0]["text"], "CPU Error!");
    EXPECT_DOUBLE_EQ(json["failureReasons"][0]["share"].get<double>(), 2.0 / 3);
    EXPECT_EQ(json["otherRuns"][0]["operation"], "identify");
}

TEST(Views, TextShowsTotalsBreakdownsAndReasons) {
    std::ostringstream out;
    // The TX-16 row reads 3 units, 1 ok, 1 failed, 1 partial and 33.3 % yield (1 / 3). The reason
    // row gives the count 2 and its 66.7 % share.
    WriteTextReport(Summed(kLog), out);
    const std::string text = out.str();
    EXPECT_THAT(text, HasSubstr("Units: 6  ok 3  failed 2  partly written 1  yield 50.0 %"));
    EXPECT_THAT(text, HasSubstr("identify 2 (2 succeeded)"));
    EXPECT_THAT(text, HasSubstr("median 32.000 s, 95th percentile 40.000 s"));
    EXPECT_THAT(text, HasSubstr("busiest hour 2026-12-13 09:00 UTC: 3 units"));
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(TX-16 +3 +1 +1 +1 +33\.3 %)"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(2 +66\.7 %  CPU Error!)"))) << text;
}

TEST(Views, PageLoadsNothingAndEscapesWhatTheLogsSay) {
    std::vector<std::string> lines = kLog;
    // Adds one failed unit whose device name and failure text are HTML. The page must show them
    // escaped and load nothing from them.
    lines.push_back(Record("2026-12-14T09:00:00.000Z", "flash", "unchanged", false, 1,
                           R"(,"deviceName":"<script>alert(1)</script>")", "<img src=http://x.invalid/a.png>"));
    const std::string page = HtmlReport(Summed(lines), 0);
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, Not(HasSubstr("<img")));
    EXPECT_THAT(page, HasSubstr("&lt;script&gt;"));
    // Nothing that a browser would fetch: no element with a source or a link, no url()
    // or import in the style.
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(<[^>]+\s(src|href|xlink:href)\s*=|url\(|@import)",
                                                    std::regex::icase)));
    // The page carries a content security policy that forbids every outside load.
    EXPECT_THAT(page, HasSubstr("default-src 'none'"));
    // The three charts, each with its title and description.
    std::size_t charts = 0;
    // Counts the chart openings; searching again from at + 1 moves past the match just found.
    for (auto at = page.find("<svg role=\"img\""); at != std::string::npos; at = page.find("<svg role=\"img\"", at + 1)) {
        ++charts;
    }
    EXPECT_EQ(charts, 3u);
    EXPECT_THAT(page, HasSubstr("<title id=\"reasons-title\">"));
    EXPECT_THAT(page, HasSubstr("<desc id=\"hours-desc\">"));
}

}  // namespace
}  // namespace vt::report
