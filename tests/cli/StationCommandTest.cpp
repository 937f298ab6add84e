// The station as a line runs it: the built program on emulated adapters, judged by
// its exit status and its run log (one JSON line per unit).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "cli/SchemaCheck.h"

namespace vt::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<nlohmann::json> LogRecords(const std::filesystem::path& log) {
    std::vector<nlohmann::json> records;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
    return records;
}

struct StationCase {
    const char* name;
    std::vector<std::string> options;  // besides the emulator, --log and --json
    std::string units;                 // the emulator's set-up; speed=instant is added
    int exitStatus;
    std::vector<std::string> states;   // each record's deviceState, in the log's order
    const char* why;
};
void PrintTo(const StationCase& c, std::ostream* os) { *os << c.name; }

class CliStation : public ::testing::TestWithParam<StationCase> {};

TEST_P(CliStation, RecordsEachUnitAsItEnded) {
    const auto& c = GetParam();
    const auto log = ScratchFile(std::string("station-") + c.name + ".jsonl");
    std::vector<std::string> args{"station"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--json", "--log", log.string(), "--emulate=" + c.units + ",speed=instant"});
    CliRunOptions options;
    options.deadline = std::chrono::seconds(60);  // a station that would wait for ever fails instead
    const auto run = RunCli(args, options);
    EXPECT_FALSE(run.killedAtDeadline) << c.why;
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.why << '\n' << run.err;
    std::vector<std::string> states;
    for (const auto& record : LogRecords(log)) states.push_back(record.value("deviceState", "?"));
    EXPECT_THAT(states, ElementsAreArray(c.states)) << c.why;
    EXPECT_THAT(run.out, Not(HasSubstr("\"gone\""))) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CliStation,
    ::testing::Values(
        StationCase{"CountIsSharedByEveryAdapter", {"--all", "--count", "1"},
                    "adapter=programmer+serial,units=12@100|12@100", 0, {"written"},
                    "--count 1 over two adapters flashes one unit, not one on each"},
        StationCase{"OneLinkErrorDoesNotGiveTheAdapterUp", {"--count", "1"}, "units=12(writefail@1)", 0, {"written"},
                    "a single failed write of a waiting hello is no adapter gone"},
        StationCase{"CountZeroIsRefusedBeforeAnyAdapterOpens", {"--count", "0"}, "units=12", 2, {},
                    "--count 0 would flash nothing, or never end with --all"}),
    [](const auto& info) { return info.param.name; });

// A station refused before any adapter opened ends its JSON stream as every station
// does, with its totals event, saying why.
TEST(CliStation, ARefusedStationEndsItsJsonWithTotals) {
    const auto run = RunCli({"station", "--json", "--emulate=adapter=none"});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    const auto lines = SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    const auto last = nlohmann::json::parse(lines.back());
    EXPECT_EQ(last["event"], "totals");
    EXPECT_THAT(last["text"].get<std::string>(), HasSubstr("Hardware Not Present"));
    if (CanValidate()) {
        const auto file = ScratchFile("station-refused.jsonl");
        std::ofstream(file, std::ios::binary) << run.out;
        EXPECT_EQ(SchemaFaults({file}), "");
    }
}

// A unit that fails identification after a flashed one carries nothing of it: no
// versions, no image, no checksum of the image the other one got.
TEST(CliStation, AUnitRefusedAtIdentificationCarriesNothingOfTheUnitBefore) {
    const auto log = ScratchFile("station-refused-after-flashed.jsonl");
    const auto run = RunCli({"station", "--count", "2", "--log", log.string(), "--emulate=units=12,3@800,speed=instant"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const auto records = LogRecords(log);
    ASSERT_EQ(records.size(), 2u) << run.err;
    EXPECT_EQ(records[0]["deviceState"], "written");
    EXPECT_FALSE(records[0]["image"]["sha256"].is_null());
    EXPECT_FALSE(records[0]["offeredVersion"].is_null());
    const auto& refused = records[1];
    EXPECT_EQ(refused["deviceState"], "unchanged");
    EXPECT_FALSE(refused["success"].get<bool>());
    EXPECT_TRUE(refused["offeredVersion"].is_null()) << refused.dump();
    EXPECT_TRUE(refused["image"]["id"].is_null()) << refused.dump();
    EXPECT_TRUE(refused["image"]["sha256"].is_null()) << refused.dump();
}

// dump= names one file per unit, written as the unit leaves (or when the station
// closes its adapter while the unit is still on it): each holds what that unit got.
TEST(CliStation, TheEmulatorDumpsEachUnitAsItLeaves) {
    const auto folder = ScratchFolder("station-unit-dumps");
    const auto run = RunCli({"station", "--count", "3", "-q",
                             "--emulate=units=12,9@800,3@800,speed=instant,dump=" + (folder / "unit.bin").string()});
    EXPECT_EQ(run.exitStatus, 1) << run.err;  // the third unit cannot be flashed
    const auto flashed = [&](int key) {
        const auto dump = ScratchFile("station-unit-dump-" + std::to_string(key) + ".bin");
        EXPECT_EQ(RunCli({"flash", "-yq", "--emulate=device=" + std::to_string(key) + ",dump=" + dump.string()}).exitStatus, 0);
        return ReadFile(dump);
    };
    EXPECT_EQ(ReadFile(folder / "unit-EMU1-1.bin"), flashed(12));
    EXPECT_EQ(ReadFile(folder / "unit-EMU1-2.bin"), flashed(9));
    const auto untouched = ReadFile(folder / "unit-EMU1-3.bin");
    EXPECT_FALSE(untouched.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "unit.bin")) << "the emulator's own device is no unit";
}

}  // namespace
}  // namespace vt::test
