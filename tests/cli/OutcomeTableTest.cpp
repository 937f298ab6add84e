// How every kind of failure ends, as a script sees it: the exit status, the device's
// state, one message then one hint, and a JSON stream that the published schema
// accepts and that ends in its result. Also the run log shared by parallel runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "cli/SchemaCheck.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Json = nlohmann::json;

// The events on stdout; on a terminal the lines end in "\r\n" and the answer typed
// is echoed among them.
std::vector<Json> Events(const CliRun& run) {
    std::vector<Json> events;
    for (const auto& line : run.OutLines()) {
        // Only lines starting with "{" are parsed, which skips the answer echoed on a terminal. A
        // line that starts with "{" but is not JSON makes parse throw, which fails the test.
        if (line.starts_with("{")) events.push_back(Json::parse(line));
    }
    return events;
}

// Where the first event of `kind` is; -1 when there is none. `count` gets how many.
int IndexOf(const std::vector<Json>& events, const std::string& kind, int& count) {
    // The count is reset first, so a variable reused across calls starts from zero. The index
    // stays -1 until the first match.
    int first = -1;
    count = 0;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        if (events[i]["event"] != kind) continue;
        if (first < 0) first = i;
        ++count;
    }
    return first;
}

// One failure kind and how it must end. The empty text default matches any result text. A message
// of "*" is checked only by count, never by title.
struct OutcomeCase {
    const char* name;
    std::vector<std::string> args;  // --json is added
    int exitStatus;
    const char* deviceState;
    const char* message;  // title of the one message box; "*" any title; "" none
    const char* hint;     // part of the one hint; "" none
    const char* text = "";  // part of the result's text
    bool raisesSignal = false;
    const char* answer = nullptr;  // typed at a terminal to the confirmation
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class CliOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CliOutcome, EndsWithItsStatusStateMessageAndHintInOrder) {
    const auto& c = GetParam();
#if defined(_WIN32)
    // Only cases that raise a signal are skipped on Windows; every other case still runs there.
    if (c.raisesSignal) GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#endif
    CliRunOptions options;
    // A case with an answer runs on a terminal fed that input, so the confirmation is asked and
    // answered. Without a terminal there is nobody to confirm, which is the UsageNobodyToConfirm
    // case.
    if (c.answer) {
        if (!TerminalRunsSupported()) GTEST_SKIP() << "the confirmation needs a terminal";
        options.terminal = true;
        options.input = c.answer;
    }
    auto args = c.args;
    args.push_back("--json");
    const auto run = RunCli(args, options);
    // The run stops here on a wrong status, because the event checks below would only add noise.
    ASSERT_EQ(run.exitStatus, c.exitStatus) << run.err;
    const auto events = Events(run);
    ASSERT_FALSE(events.empty());
    // The last event must be the result. Every case in this table fails, so success is false
    // throughout.
    const Json& result = events.back();
    ASSERT_EQ(result["event"], "result") << run.out;
    EXPECT_EQ(result["exitStatus"], c.exitStatus);
    EXPECT_EQ(result["success"], false);
    EXPECT_EQ(result["deviceState"], c.deviceState);
    EXPECT_THAT(result["text"].get<std::string>(), HasSubstr(c.text));

    // Each count must be exactly one when the case names a message or hint, and zero when it gives
    // an empty string.
    int messages = 0, hints = 0;
    const int message = IndexOf(events, "message", messages);
    const int hint = IndexOf(events, "hint", hints);
    EXPECT_EQ(messages, *c.message ? 1 : 0) << run.out;
    EXPECT_EQ(hints, *c.hint ? 1 : 0) << run.out;
    const auto errLines = run.ErrLines();
    ASSERT_FALSE(errLines.empty());
    // For a named title, the JSON message event and the first stderr line must agree. For example,
    // "CPU Error!" must begin stderr as "CPU Error!: ".
    if (*c.message && std::string(c.message) != "*") {
        EXPECT_EQ(events[message]["title"], c.message);
        EXPECT_THAT(errLines.front(), StartsWith(std::string(c.message) + ": "));
    }
    // The hint must be the second-to-last event and come after the message; with ten events it
    // sits at index 8 and the result at 9. It must also be the last stderr line, behind the "try
    // next:" prefix.
    if (*c.hint) {
        EXPECT_THAT(events[hint]["text"].get<std::string>(), HasSubstr(c.hint));
        EXPECT_EQ(hint, static_cast<int>(events.size()) - 2) << "the hint comes right before the result";
        EXPECT_LT(message, hint);
        EXPECT_THAT(errLines.back(), StartsWith("vantorelle-cli: try next: "));
        EXPECT_THAT(errLines.back(), HasSubstr(c.hint));
    }
    // The parsed events are re-dumped one per line into a file named after the case. The schema
    // therefore sees only the events, never a terminal's echoed answer or its "\r\n" endings.
    if (CanValidate()) {
        const auto file = ScratchFile(std::string("outcome-") + c.name + ".jsonl");
        std::ofstream stream(file, std::ios::binary);
        for (const auto& event : events) stream << event.dump() << '\n';
        stream.close();
        EXPECT_EQ(SchemaFaults({file}), "");
    }
}

// Builds 1000 bytes of 'x', which the RefusedFile case expects the flash to refuse. It runs while
// the table's values are built, before any test.
std::string WrongSizeFile() {
    const auto path = ScratchFile("outcome-wrong-size.bin");
    std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
    return path.string();
}

// Expanders (device 32) skip the interface query: exchanges 1 to 3 identify, 4 is the
// first write. Device 16 asks for its interface too: its first write is exchange 4.
INSTANTIATE_TEST_SUITE_P(
    EveryFailureKind, CliOutcome,
    ::testing::Values(
        OutcomeCase{"UsageUnknownOption", {"flash", "--bogus"}, 2, "unchanged", "", "'vantorelle-cli flash --help'",
                    "--bogus"},
        OutcomeCase{"UsageJsonAfterTheBadWord", {"frobnicate"}, 2, "unchanged", "", "'vantorelle-cli --help'",
                    "frobnicate"},
        OutcomeCase{"UsageNobodyToConfirm", {"flash", "--emulate=device=16"}, 2, "unchanged", "",
                    "add --yes to flash without the question", "--yes"},
        OutcomeCase{"NoAdapter", {"identify", "--emulate=adapter=none"}, 3, "unchanged", "Hardware Not Present",
                    "plug in", "not found"},
        OutcomeCase{"NoAdapterListed", {"list", "--emulate=adapter=none"}, 3, "unchanged", "Hardware Not Present",
                    "run 'vantorelle-cli list' again", "not found"},
        OutcomeCase{"UnknownSerial", {"identify", "--adapter", "NOPE", "--emulate"}, 3, "unchanged", "",
                    "the serial of an attached adapter", "NOPE"},
        OutcomeCase{"SeveralAdaptersNoneChosen", {"flash", "--yes", "--emulate=device=16,adapter=programmer+serial"}, 2,
                    "unchanged", "", "never guesses", "several adapters are attached"},
        OutcomeCase{"AdapterInUse", {"identify", "--emulate=adapter=programmer:busy"}, 3, "unchanged", "",
                    "another program holds", "in use by another program"},
        OutcomeCase{"AdapterNotPermitted", {"identify", "--emulate=adapter=serial:denied"}, 3, "unchanged", "",
                    "udev rule", "no permission"},
        OutcomeCase{"RefusedFile", {"flash", "--yes", "--image", WrongSizeFile(), "--emulate=device=16"}, 1,
                    "unchanged", "", "give an image made for this device"},
        OutcomeCase{"SilentDevice", {"identify", "--emulate=device=16,faults=noreply@1"}, 1, "unchanged",
                    "Check Device", "does not answer"},
        OutcomeCase{"CpuRefused", {"flash", "--yes", "--emulate=device=16,cpu=13"}, 1, "unchanged", "CPU Error!",
                    "cannot be flashed"},
        OutcomeCase{"Declined", {"flash", "--emulate=device=16"}, 1, "unchanged", "", "", "nothing was written",
                    false, "n\n"},
        OutcomeCase{"WriteFailureAtTheFirstWrite", {"flash", "--yes", "--emulate=device=32,faults=refuse@4-200"}, 4,
                    "partial", "Write Failure!", "partly written"},
        OutcomeCase{"WriteFailureLate", {"flash", "--yes", "--emulate=device=16,faults=refuse@1000-3000"}, 4,
                    "partial", "Write Failure!", "partly written", "Device write error!  Data is corrupted!"},
        OutcomeCase{"VerifyFindsDifferences", {"verify", "--emulate=device=16"}, 1, "unchanged", "",
                    "does not hold this image", "does not match"},
        OutcomeCase{"LinkLostIdentifying", {"identify", "--emulate=device=16,faults=disconnect@1"}, 1, "unchanged",
                    "*", "USB link"},
        OutcomeCase{"LinkLostReading", {"read", ScratchFile("outcome-read.bin").string(),
                                        "--emulate=device=16,faults=disconnect@30"},
                    1, "unchanged", "Read Error", "USB link"},
        OutcomeCase{"LinkLostFlashing", {"flash", "--yes", "--emulate=device=16,faults=disconnect@300"}, 4,
                    "partial", "*", "USB link"},
        OutcomeCase{"CtrlCBeforeTheFirstWrite", {"flash", "--yes", "--emulate=device=16,faults=signal@2:INT"}, 130,
                    "unchanged", "", "", "nothing was written", true},
        OutcomeCase{"SigtermBeforeTheFirstWrite", {"flash", "--yes", "--emulate=device=16,faults=signal@3:TERM"},
                    143, "unchanged", "", "", "nothing was written", true},
        OutcomeCase{"SighupBeforeTheFirstWrite", {"read", ScratchFile("outcome-hup.bin").string(),
                                                  "--emulate=device=16,faults=signal@20:HUP"},
                    129, "unchanged", "", "", "nothing was written", true},
        OutcomeCase{"CtrlCAfterTheFirstWrite", {"flash", "--yes", "--emulate=device=16,faults=signal@5:INT"}, 130,
                    "partial", "Flash Interrupted", "partly written", "partly written", true},
        OutcomeCase{"SigtermAfterTheFirstWrite", {"flash", "--yes", "--emulate=device=16,faults=signal@900:TERM"},
                    143, "partial", "Flash Interrupted", "partly written", "partly written", true},
        OutcomeCase{"SighupAfterTheFirstWrite", {"flash", "--yes", "--emulate=device=32,faults=signal@600:HUP"},
                    129, "partial", "Flash Interrupted", "partly written", "partly written", true}),
    [](const auto& info) { return info.param.name; });

// Every command's output on success, each a stream the schema accepts.
TEST(CliJsonSchema, AcceptsTheOutputOfEveryCommand) {
    if (!CanValidate()) GTEST_SKIP() << "Debian's python3-jsonschema is not at hand";
    const auto backup = ScratchFile("schema-backup.bin").string();
    // Order matters here: read writes the backup file that verify then checks against the same
    // device, so verify must come after read.
    const std::vector<std::vector<std::string>> commands{
        {"identify", "--emulate=device=16"},
        {"flash", "--yes", "--emulate=device=139"},
        {"read", backup, "--emulate=device=16"},
        {"verify", "--image", backup, "--emulate=device=16"},
        {"list", "--emulate=adapter=programmer+serial"},
        {"images"},
    };
    std::vector<std::filesystem::path> files;
    for (const auto& command : commands) {
        auto args = command;
        args.push_back("--json");
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitStatus, 0) << command[0] << ": " << run.err;
        // Each command's stdout is saved unchanged, one file per command name. All files go to one
        // SchemaFaults call, where an empty string means no fault.
        files.push_back(ScratchFile("schema-" + command[0] + ".jsonl"));
        std::ofstream(files.back(), std::ios::binary) << run.out;
    }
    EXPECT_EQ(SchemaFaults(files), "");
}

// A station's events and its log, each accepted by the schema: units flashed, units
// refused or left partly written, and a run stopped by a signal mid-flash.
TEST(CliJsonSchema, AcceptsAStationsEventsAndLog) {
    if (!CanValidate()) GTEST_SKIP() << "Debian's python3-jsonschema is not at hand";
    // records is the number of newline-ended log lines a run must leave. The run with a refusing
    // unit expects status 4 and three lines; the run stopped by SIGTERM expects one line.
    const struct {
        const char* name;
        std::vector<std::string> args;  // --json and --log are added
        int exitStatus;
        std::size_t records;
    } runs[] = {
        {"units", {"--all", "--count", "3", "--emulate=adapter=programmer+serial,units=1@800,3@800|12@800(refuse@5-2500),speed=instant"}, 4, 3},
        {"signal", {"--count", "5", "--emulate=units=12@800,faults=signal@60:TERM,speed=instant"}, 128 + SIGTERM, 1},
    };
    std::vector<std::filesystem::path> streams, logs;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        logs.push_back(ScratchFile(std::string("schema-station-") + r.name + ".log"));
        auto args = r.args;
        // "station" is put in front so each table row holds only options. --json and --log are
        // appended after them.
        args.insert(args.begin(), "station");
        args.insert(args.end(), {"--json", "--log", logs.back().string()});
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitStatus, r.exitStatus) << run.err;
        streams.push_back(ScratchFile(std::string("schema-station-") + r.name + ".jsonl"));
        std::ofstream(streams.back(), std::ios::binary) << run.out;
        const auto bytes = ReadFile(logs.back());
        // Counting '\n' bytes means a last record without a newline is not counted.
        EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')), r.records);
    }
    EXPECT_EQ(SchemaFaults(streams), "");
    // The logs are checked in their own call, with the flag set, apart from the event streams.
    EXPECT_EQ(SchemaFaults(logs, true), "");
}

// Eight stations flash at once, fifty units each, into one log: every run's line is
// there, whole, and none is mixed with another.
TEST(CliRunLog, ParallelRunsShareOneFileWithoutInterleaving) {
#if defined(_WIN32)
    GTEST_SKIP() << "the eight workers are a POSIX shell's background jobs";
#else
    const auto log = ScratchFile("parallel-runs.jsonl");
    constexpr int kWorkers = 8;
    constexpr int kRuns = 50;
    std::string script;
    for (int worker = 0; worker < kWorkers; ++worker) {
        // Different devices give lines of different lengths: a mixed line shows.
        const std::string device = worker % 2 == 0 ? "16" : "139";
        // Each worker is a background subshell that loops 50 times. The flash output is discarded,
        // and a failing run echoes "failed", so only failures reach the failures file.
        script += "(i=0; while [ $i -lt " + std::to_string(kRuns) + " ]; do '" + VT_CLI_PATH +
                  "' flash --yes -q --emulate=device=" + device + " --log '" + log.string() +
                  "' >/dev/null 2>&1 || echo failed; i=$((i+1)); done) & ";
    }
    // wait holds the script until all eight workers end, so the log is complete before it is read.
    script += "wait\n";
    const auto scriptFile = ScratchFile("parallel-runs.sh");
    std::ofstream(scriptFile) << script;
    const auto failures = ScratchFile("parallel-failures.txt");
    // std::system returns the shell's status, which comes from the script's last command, the
    // wait.
    ASSERT_EQ(std::system(("sh '" + scriptFile.string() + "' > '" + failures.string() + "'").c_str()), 0);
    EXPECT_TRUE(ReadFile(failures).empty()) << "a flash failed";

    std::ifstream in(log);
    int lines = 0;
    std::set<std::string> devices;
    // lines is incremented by the loop itself, so it counts every line read. parse with exceptions
    // off marks bad JSON as discarded, and the assertion then names the line by its 1-based
    // number.
    for (std::string line; std::getline(in, line); ++lines) {
        const auto record = Json::parse(line, nullptr, false);
        ASSERT_FALSE(record.is_discarded()) << "line " << lines + 1 << ": " << line;
        EXPECT_EQ(record["exitStatus"], 0);
        EXPECT_EQ(record["deviceState"], "written");
        devices.insert(record["deviceName"]);
    }
    // 8 workers × 50 runs give 400 lines. Two distinct device names show that both devices'
    // records survived.
    EXPECT_EQ(lines, kWorkers * kRuns);
    EXPECT_EQ(devices.size(), 2u);
    EXPECT_EQ(SchemaFaults({log}, true), "");
#endif
}

// A log that cannot be written stops the run before any adapter is opened.
TEST(CliRunLog, OneThatCannotBeWrittenStopsTheRunBeforeTheAdapter) {
    const auto folder = ScratchFile("log-is-a-folder");
    // A folder at the log path makes the log impossible to open for writing.
    std::filesystem::create_directories(folder);
    const auto run = RunCli({"flash", "--yes", "--log", folder.string(), "--emulate=device=16", "--verbose"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, HasSubstr(folder.string()));
    // With --verbose, an FT_Open on stderr would show an open attempt. Its absence, and the
    // absence of the "Unit D01" line on stdout, show the run stopped first.
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("FT_Open")));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Unit D01")));
}

}  // namespace
}  // namespace vt::test
