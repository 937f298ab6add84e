// vantorelle-cli report over run logs that the built program wrote on the emulator:
// flashes that ended ok, failed and partly written, other operations, a station's
// units, two files and standard input, with damaged lines among the records. The
// totals are checked against what the runs were set up to do and against the
// records in the files, read independently with the JSON library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "cli/SchemaCheck.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

std::vector<std::string> FileLines(const std::filesystem::path& path) {
    const auto bytes = ReadFile(path);
    return SplitLines(std::string(bytes.begin(), bytes.end()));
}

void AppendLine(const std::filesystem::path& path, const std::string& line) {
    std::ofstream(path, std::ios::app | std::ios::binary) << line << '\n';
}

// Under Wine the station run of these logs, at real speed, had recorded two of its
// three units when its two minutes were up (seen 2026-12-13), so the totals the runs
// were set up to give are checked where the station keeps pace: on Linux.
#if defined(_WIN32)
#define VT_SKIP_WHERE_THE_STATION_LAGS() \
    GTEST_SKIP() << "under Wine the fixture's real-speed station records 2 of its 3 units within its bound"
#else
#define VT_SKIP_WHERE_THE_STATION_LAGS() static_cast<void>(0)
#endif

// The two logs of the runs, written once for every test of this file.
struct Logs {
    std::filesystem::path bench1, bench2;
    std::string cutShort;  // the damaged line appended to bench1, as its line 5
};

const Logs& RunLogs() {
    static const Logs logs = [] {
        const auto folder = ScratchFolder("report");
        Logs l{folder / "bench1.jsonl", folder / "bench2.jsonl", ""};
        const std::string log1 = l.bench1.string(), log2 = l.bench2.string();
        // bench1: two flashes ok, one refused (the CPU cannot be flashed: unchanged),
        // one read; then a record that gained a field a later version may write.
        RunCli({"flash", "--yes", "-q", "--log", log1, "--emulate=device=16"});
        RunCli({"flash", "--yes", "-q", "--log", log1, "--emulate=device=16"});
        RunCli({"flash", "--yes", "-q", "--log", log1, "--emulate=device=16,cpu=13"});
        RunCli({"read", (folder / "dump.bin").string(), "-q", "--log", log1, "--emulate=device=16"});
        // bench2: a flash whose writes are refused (partly written), an identify, and a
        // station of two adapters: a unit partly written and one ok on EMU1, one ok on EMU2.
        RunCli({"flash", "--yes", "-q", "--log", log2, "--emulate=device=32,faults=refuse@4-200"});
        RunCli({"identify", "--log", log2, "--emulate=device=16"});
        CliRunOptions bounded;
        bounded.deadline = std::chrono::seconds(120);
        RunCli({"station", "--all", "--count", "3", "--log", log2,
                "--emulate=adapter=programmer+programmer,units=1@600(refuse@40-400;stay@1000),9@600|16@600"},
               bounded);
        // Damaged lines: a record cut short, a line that is no JSON, an event that is no
        // run record; and a record with a field the report does not know.
        const auto first = FileLines(l.bench1).front();
        l.cutShort = first.substr(0, first.size() / 2);
        AppendLine(l.bench1, l.cutShort);
        AppendLine(l.bench1, "Dec 13 09:41 flashed ok");
        AppendLine(l.bench2, R"({"event":"progress","time":"2026-12-13T09:41:07.123Z","value":1,"max":2})");
        AppendLine(l.bench2, "{\"future\":{\"list\":[1,2]}," + first.substr(1));
        return l;
    }();
    return logs;
}

// What the records say, counted here line by line with the JSON library.
struct Expected {
    int units = 0, ok = 0, failed = 0, partial = 0, records = 0, skipped = 0;
    std::map<std::string, int> okByDevice, unitsByAdapter;
    std::map<std::string, int> reasons;
};

Expected CountRecords(const std::vector<std::filesystem::path>& files) {
    Expected e;
    for (const auto& file : files) {
        for (const auto& line : FileLines(file)) {
            const Json record = Json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.is_object() || record.value("event", "") != "result") {
                ++e.skipped;
                continue;
            }
            ++e.records;
            const std::string operation = record["operation"];
            if (operation != "flash" && operation != "station") continue;
            ++e.units;
            const std::string state = record["deviceState"];
            e.ok += state == "written";
            e.failed += state == "unchanged";
            e.partial += state == "partial";
            e.okByDevice[record.value("deviceName", "")] += state == "written";
            ++e.unitsByAdapter[record.value("adapterSerial", "")];
            if (state != "written") ++e.reasons[record["text"]];
        }
    }
    return e;
}

std::map<std::string, int> ByName(const Json& groups, const char* count) {
    std::map<std::string, int> out;
    for (const auto& g : groups) out[g["name"].is_null() ? "" : g["name"].get<std::string>()] = g[count];
    return out;
}

TEST(Report, TotalsEqualTheRecordsOfRealRuns) {
    VT_SKIP_WHERE_THE_STATION_LAGS();
    const Logs& logs = RunLogs();
    const CliRun run = RunCli({"report", "--json", logs.bench1.string(), logs.bench2.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Json report = Json::parse(run.out);
    // What the runs were set up to do: 8 units, of them 5 ok (three flashes, one of
    // them the record with a field more, and two station units), 1 refused, 2 partly
    // written (a flash, a station unit); a read and an identify apart; 3 damaged lines.
    EXPECT_EQ(report["units"], 8);
    EXPECT_EQ(report["ok"], 5);
    EXPECT_EQ(report["failed"], 1);
    EXPECT_EQ(report["partial"], 2);
    EXPECT_EQ(report["skippedLines"], 3);
    EXPECT_EQ(report["records"], 10);
    EXPECT_EQ(report["files"], 2);
    EXPECT_EQ(report["otherRuns"].size(), 2u);
    // And what the records in the files say, field by field.
    const Expected e = CountRecords({logs.bench1, logs.bench2});
    EXPECT_EQ(report["units"], e.units);
    EXPECT_EQ(report["ok"], e.ok);
    EXPECT_EQ(report["failed"], e.failed);
    EXPECT_EQ(report["partial"], e.partial);
    EXPECT_EQ(report["records"], e.records);
    EXPECT_EQ(report["skippedLines"], e.skipped);
    EXPECT_DOUBLE_EQ(report["yield"].get<double>(), static_cast<double>(e.ok) / e.units);
    EXPECT_EQ(ByName(report["byDevice"], "ok"), e.okByDevice);
    EXPECT_EQ(ByName(report["byAdapter"], "units"), e.unitsByAdapter);
    std::map<std::string, int> reasons;
    for (const auto& r : report["failureReasons"]) reasons[r["text"]] = r["units"];
    EXPECT_EQ(reasons, e.reasons);
    EXPECT_EQ(report["flashDuration"]["units"], e.ok);
    // The damaged lines named by file and line.
    EXPECT_THAT(run.err, HasSubstr(logs.bench1.string() + ":5: skipped, cut short"));
    EXPECT_THAT(run.err, HasSubstr(logs.bench1.string() + ":6: skipped, not JSON"));
    EXPECT_THAT(run.err, HasSubstr(logs.bench2.string() + ":6: skipped, not a run record"));
    if (CanValidate()) {
        const auto out = ScratchFile("report.json");
        std::ofstream(out) << run.out;
        EXPECT_EQ(SchemaFaults({out}), "");
    }
}

TEST(Report, ReadsStandardInputAsOneOfItsLogs) {
    VT_SKIP_WHERE_THE_STATION_LAGS();
    const Logs& logs = RunLogs();
    const auto bytes = ReadFile(logs.bench2);
    CliRunOptions input;
    input.input = std::string(bytes.begin(), bytes.end());
    const CliRun run = RunCli({"report", "--json", logs.bench1.string(), "-"}, input);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Json::parse(run.out)["units"], 8);
    EXPECT_THAT(run.err, HasSubstr("(standard input):6: skipped"));
}

TEST(Report, KeepsTheRecordsFromSinceUpToUntil) {
    VT_SKIP_WHERE_THE_STATION_LAGS();
    const Logs& logs = RunLogs();
    const Json first = Json::parse(FileLines(logs.bench2).front());  // the partly written flash
    const std::string at = first["time"];
    const struct {
        std::vector<std::string> window;
        int units;
    } cases[] = {
        {{"--until", "2000-01-01"}, 0},
        {{"--since", "2000-01-01T00:00+01:00"}, 5},
        {{"--since", at, "--until", at}, 0},
        {{"--since", at}, 4},  // the flash, then the station's three units (not bench1's copy)
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"report", "--json", logs.bench2.string()};
        args.insert(args.end(), c.window.begin(), c.window.end());
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(Json::parse(run.out)["units"], c.units) << c.window.front() << ' ' << c.window.at(1);
    }
}

TEST(Report, TableShowsTheTotalsAndRefusalsTakeOneLine) {
    VT_SKIP_WHERE_THE_STATION_LAGS();
    const Logs& logs = RunLogs();
    const CliRun table = RunCli({"report", logs.bench1.string(), logs.bench2.string()});
    EXPECT_EQ(table.exitStatus, 0);
    EXPECT_THAT(table.out, HasSubstr("Units: 8  ok 5  failed 1  partly written 2  yield 62.5 %"));
    EXPECT_THAT(table.out, HasSubstr("identify 1 (1 succeeded)  read 1 (1 succeeded)"));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } refusals[] = {
        {{"report", "--since", "yesterday", logs.bench1.string()}, 2, "--since takes a time in ISO 8601"},
        {{"report", (logs.bench1.parent_path() / "missing.jsonl").string()}, 1, "cannot read the run log"},
        {{"report", logs.bench1.parent_path().string()}, 1, "it is a folder; name the log files in it"},
        {{"report"}, 2, "report needs the run logs to read"},
        {{"report", "--emulate", logs.bench1.string()}, 2, "--emulate goes with identify, flash, read, verify, list or station, not with report"},
        {{"flash", "--since", "2026-12-13"}, 2, "--since goes with report, not with flash"},
    };
    for (const auto& r : refusals) {
        const CliRun run = RunCli(r.args);
        EXPECT_EQ(run.exitStatus, r.status) << r.message;
        EXPECT_THAT(run.err, HasSubstr(r.message));
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace vt::test
