// --adapter, the adapter named in every identification, -v and -q, the advice after
// a failure, the downgrade question, and each command's own help.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "cli/reporting/ProgressText.h"

namespace vt::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct AdapterCase {
    const char* name;
    std::string attached;
    std::string serial;
    int exitStatus;
    std::string line;  // the adapter line on stdout, or the error on stderr
    std::string hintPart = {};  // on a failure: a part of the advice that follows
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class CliAdapter : public ::testing::TestWithParam<AdapterCase> {};

// The advice after a serial that names none of the adapters attached: the user named
// one, so it says where the right serial is found, not that one must be named.
const char* const kUnknown = "give --adapter (or VANTORELLE_ADAPTER) the serial of an attached adapter";

TEST_P(CliAdapter, OpensTheAdapterWithThatSerialOrListsTheSerialsAttached) {
    const auto& c = GetParam();
    const auto run = RunCli({"identify", "--adapter", c.serial, "--emulate=device=1,adapter=" + c.attached});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    if (c.exitStatus == 0) {
        EXPECT_EQ(run.OutLines().front(), "Adapter: " + c.line);
    } else {
        EXPECT_THAT(run.ErrLines(), Contains("vantorelle-cli: " + c.line));
        EXPECT_THAT(run.out, Not(HasSubstr("Unit A02")));
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_THAT(run.ErrLines().back(), AllOf(StartsWith("vantorelle-cli: try next: "), HasSubstr(c.hintPart)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneToThree, CliAdapter,
    ::testing::Values(
        AdapterCase{"OneFound", "serial", "EMU1", 0,
                    "serial link \"Vantorelle Serial Link\", serial EMU1, backend emulator (emulated adapter)"},
        AdapterCase{"OneMissing", "serial", "EMU2", 3,
                    "no adapter with serial \"EMU2\" is attached; attached: EMU1 (serial link)", kUnknown},
        AdapterCase{"TwoFound", "programmer+telemetry", "EMU2", 0,
                    "telemetry station \"Vantorelle Telemetry Station\", serial EMU2, backend emulator (emulated adapter)"},
        AdapterCase{"TwoMissing", "programmer+telemetry", "A1B2", 3,
                    "no adapter with serial \"A1B2\" is attached; attached: EMU1 (device programmer), EMU2 (telemetry station)",
                    kUnknown},
        AdapterCase{"ThreeFound", "programmer+programmer+serial", "EMU2", 0,
                    "device programmer \"Vantorelle Device Programmer\", serial EMU2, backend emulator (emulated adapter)"},
        AdapterCase{"ThreeMissing", "programmer+programmer:busy+serial", "EMU4", 3,
                    "no adapter with serial \"EMU4\" is attached; attached: EMU1 (device programmer), "
                    "EMU2 (device programmer, in use), EMU3 (serial link)", kUnknown},
        AdapterCase{"NoneAttached", "none", "EMU1", 3, "no adapter with serial \"EMU1\" is attached; attached: none",
                    "plug in"},
        // What the user typed comes back escaped, never as a terminal's control sequence.
        AdapterCase{"ControlCharacters", "serial", "E\x1b[2J\n", 3,
                    "no adapter with serial \"E\\x1B[2J\\x0A\" is attached; attached: EMU1 (serial link)",
                    kUnknown},
        // Held by another program or not permitted, as the backend's list says: the
        // advice is about that, not the cable, and the adapter is not even tried.
        AdapterCase{"InUse", "programmer+serial:busy", "EMU2", 3,
                    "the serial link EMU2 is attached, in use by another program", "another program holds"},
        AdapterCase{"NoPermission", "serial:denied", "EMU1", 3,
                    "the serial link EMU1 is attached, no permission: install the udev rule", "udev rule"},
        // Listed as free, and the open fails all the same.
        AdapterCase{"Busy", "programmer,faults=fail@FT_OpenEx:3", "EMU1", 3,
                    "the device programmer EMU1 is attached, cannot be opened", "udev rule"}),
    [](const auto& info) { return info.param.name; });

// Several adapters and no --adapter: which one holds the unit is not known, so every
// device command refuses before it opens any, names each adapter and the line to use.
// One adapter, or one named (by the option or VANTORELLE_ADAPTER), goes ahead.
TEST(CliAdapter, SeveralAttachedWithoutAChoiceAreRefusedBeforeAnyIsOpened) {
    const std::string three = "adapter=programmer+serial+telemetry";
    const auto backup = ScratchFile("ambiguous-backup.bin").string();
    const std::vector<std::vector<std::string>> commands{
        {"identify"}, {"flash", "--yes"}, {"read", backup}, {"verify"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const auto calls = ScratchFile("ambiguous-calls.txt");
        auto args = command;
        args.push_back("--emulate=device=16," + three + ",calls=" + calls.string());
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_THAT(run.ErrLines(), Contains("vantorelle-cli: several adapters are attached: EMU1 (device programmer), "
                                             "EMU2 (serial link), EMU3 (telemetry station); nothing was opened. Choose "
                                             "one: vantorelle-cli " + command.front() + " --adapter EMU1"));
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_THAT(run.ErrLines().back(), HasSubstr("never guesses"));
        EXPECT_FALSE(std::filesystem::exists(calls)) << "the driver was called";
        EXPECT_FALSE(std::filesystem::exists(backup));
    }
    const std::string oneDevice = "--emulate=device=16," + three;
    EXPECT_EQ(RunCli({"identify", "--adapter", "EMU3", oneDevice}).exitStatus, 0);
    CliRunOptions fromEnvironment;
    fromEnvironment.environment = {"VANTORELLE_ADAPTER=EMU2"};
    const auto chosen = RunCli({"identify", oneDevice}, fromEnvironment);
    ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
    EXPECT_THAT(chosen.OutLines().front(), HasSubstr("serial EMU2"));
    // The option wins over the environment.
    EXPECT_THAT(RunCli({"identify", "--adapter=EMU3", oneDevice}, fromEnvironment).OutLines().front(),
                HasSubstr("serial EMU3"));
    EXPECT_EQ(RunCli({"identify", "--emulate=device=16,adapter=serial"}).exitStatus, 0);
}

// The JSON identification names the adapter and marks the emulated session.
TEST(CliAdapter, JsonIdentificationCarriesTheAdapter) {
    const auto run = RunCli({"identify", "--json", "--adapter=EMU2", "--emulate=device=16,adapter=programmer+serial"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto identified = nlohmann::json::parse(run.OutLines().front());
    EXPECT_EQ(identified["event"], "identified");
    EXPECT_EQ(identified["emulated"], true);
    EXPECT_EQ(identified["adapterKind"], "serial link");
    EXPECT_EQ(identified["adapterDescription"], "Vantorelle Serial Link");
    EXPECT_EQ(identified["adapterSerial"], "EMU2");
    EXPECT_EQ(identified["backend"], "emulator");
}

// -v shows each request and reply as the bytes of its frame: the hello "QDT" and its
// echo, then the identity read "RM" at address 16.
TEST(CliVerbose, TracesEachExchangeWithItsFrameBytes) {
    const auto run = RunCli({"identify", "-v", "--emulate=device=1"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::regex line(R"(^\[ *\d+\.\d{6}\] (.*)$)");
    std::vector<std::string> calls;
    for (const auto& l : run.ErrLines()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        calls.push_back(m[1]);
    }
    EXPECT_THAT(calls, Contains("FT_OpenEx by description \"Vantorelle Device Programmer\" -> 0"));
    const auto hello = std::find(calls.begin(), calls.end(), "FT_Write 51 44 54 -> 0 (3 written)");
    ASSERT_NE(hello, calls.end());
    ASSERT_LT(hello + 2, calls.end());
    EXPECT_EQ(*(hello + 1), "FT_Read 3 -> 0: 51 44 54 (3 read)");
    EXPECT_EQ(*(hello + 2), "FT_Write 52 4d 10 00 -> 0 (4 written)");
    EXPECT_THAT(calls.back(), "FT_Close -> 0");
    // Without -v nothing of it.
    EXPECT_TRUE(RunCli({"identify", "--emulate=device=1"}).err.empty());
}

// -v wraps the driver; the wrapped driver must still say what the backend can do. A
// D2XX library without the device-information calls cannot list adapters without
// opening them: two attached must then be treated the same with -v as without it.
TEST(CliVerbose, ChangesNeitherTheAdapterUsedNorHowTheRunEnds) {
    CliRunOptions withoutInfo;
    withoutInfo.environment = {"VANTORELLE_D2XX_LIBRARY=" VT_STANDIN_WITHOUT_INFO_PATH,
                               "VANTORELLE_STANDIN_SETUP=device=16,adapter=programmer+serial"};
    const std::vector<std::vector<std::string>> commands{{"identify", "--driver", "d2xx"},
                                                         {"identify", "--driver", "d2xx", "--adapter", "EMU2"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        const auto plain = RunCli(command, withoutInfo);
        auto traced = command;
        traced.push_back("-v");
        const auto run = RunCli(traced, withoutInfo);
        EXPECT_EQ(run.exitStatus, plain.exitStatus) << run.err;
        EXPECT_EQ(run.out, plain.out);
        EXPECT_THAT(run.err, HasSubstr("FT_OpenEx"));
    }
    EXPECT_EQ(RunCli({"identify", "--driver", "d2xx", "-v"}, withoutInfo).exitStatus, 0);
}

TEST(CliQuiet, FlashPrintsOnlyTheResult) {
    const auto run = RunCli({"flash", "--yes", "-q", "--emulate=device=12"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "Flash Complete!\n");
    EXPECT_TRUE(run.err.empty()) << run.err;
}

struct HintCase {
    const char* name;
    std::vector<std::string> args;
    std::string hintPart;
};

// After each kind of failure a line says what to try next, and each kind has its own.
TEST(CliHint, EachKindOfFailureSaysWhatToTryNext) {
    const HintCase cases[] = {
        {"lost link", {"identify", "--emulate=device=16,faults=fail@FT_Purge"}, "USB"},
        {"silent device", {"identify", "--emulate=device=16,faults=noreply@1"}, "programming mode"},
        {"permission", {"identify", "--emulate=faults=fail@FT_OpenEx:3"}, "udev rule"},
        {"refused image", {"verify", "--image", "/dev/null", "--emulate=device=1"}, "give an image made for this device"},
        {"partly written", {"flash", "--yes", "--emulate=device=32,faults=refuse@4-200"},
         "identify and flash it again before use"},
        {"no adapter", {"identify", "--emulate=adapter=none"}, "plug in"},
    };
    std::set<std::string> hints;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args);
        EXPECT_NE(run.exitStatus, 0);
        const auto lines = run.ErrLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_THAT(lines.back(), AllOf(StartsWith("vantorelle-cli: try next: "), HasSubstr(c.hintPart)));
        hints.insert(lines.back());
    }
    EXPECT_EQ(hints.size(), std::size(cases));
}

// A refusal ends with advice that fits what was asked: the line before it says what
// went wrong (the window's box as the device commands print it, without the program's
// prefix), the last one what to try, and never advice about something the user did not
// do. Device commands, list, station and report alike.
TEST(CliHint, EveryRefusalEndsWithAdviceThatFitsWhatWasAsked) {
    const auto folder = ScratchFolder("try-next");
    const std::string missing = (folder / "missing" / "x").string();
    const std::string aFolder = folder.string();
    const std::string noAdapterBox = "Hardware Not Present: Serial Link, VDP, or Telemetry Station not found!";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitStatus;
        std::string before;     // the line before the advice: whole, or its start
        std::string hintPart;
        std::string unfit = {};  // advice that would not fit what was asked
    } cases[] = {
        {"list, nothing attached", {"list", "--emulate=adapter=none"}, 3, noAdapterBox,
         "then run 'vantorelle-cli list' again", "'vantorelle-cli list' that it is seen"},
        {"list, another bridge only", {"list", "--emulate=adapter=other"}, 3, noAdapterBox,
         "then run 'vantorelle-cli list' again"},
        {"identify, nothing attached", {"identify", "--emulate=adapter=none"}, 3, noAdapterBox,
         "add --emulate to the command", "run 'vantorelle-cli list' again"},
        {"station, nothing attached", {"station", "--emulate=adapter=none"}, 3, noAdapterBox,
         "add --emulate to the command"},
        {"flash --log into a missing folder", {"flash", "--yes", "--emulate", "--log", missing}, 1,
         "vantorelle-cli: run log: cannot open", "give --log a file in a folder that exists"},
        {"identify --log naming a folder", {"identify", "--emulate", "--log", aFolder}, 1,
         "vantorelle-cli: run log: ", "give --log a file in a folder that exists"},
        {"station --log into a missing folder", {"station", "--emulate", "--log", missing}, 1,
         "vantorelle-cli: run log: cannot open", "give --log a file in a folder that exists"},
        {"read into a missing folder", {"read", missing, "--emulate"}, 2, "vantorelle-cli: cannot write " + missing,
         "give read a FILE in a folder that exists"},
        {"read into a folder", {"read", aFolder, "--emulate"}, 2, "vantorelle-cli: cannot write " + aFolder,
         "give read a FILE in a folder that exists"},
        {"identify --adapter naming none attached", {"identify", "--emulate", "--adapter", "NOPE"}, 3,
         "vantorelle-cli: no adapter with serial \"NOPE\"", "the serial of an attached adapter", "name one with"},
        {"station --adapter given twice", {"station", "--emulate=adapter=programmer+serial", "--adapter", "EMU1",
          "--adapter", "EMU1"}, 2, "vantorelle-cli: --adapter \"EMU1\" is given twice",
         "give --adapter once for each adapter", "never guesses"},
        {"station, several attached", {"station", "--emulate=adapter=programmer+serial"}, 2,
         "vantorelle-cli: several adapters are attached", "or take them all with --all"},
        {"flash, several attached", {"flash", "--yes", "--emulate=adapter=programmer+serial"}, 2,
         "vantorelle-cli: several adapters are attached", "never guesses", "--all"},
        {"a bad emulator text", {"identify", "--emulate=nokey=1"}, 2, "vantorelle-cli: emulator set-up",
         "correct the --emulate text"},
        {"--emulate with another driver", {"identify", "--emulate", "--driver", "d2xx"}, 2,
         "vantorelle-cli: --emulate runs on the emulator", "leave out --driver"},
        {"flash without a terminal or --yes", {"flash", "--emulate"}, 2, "vantorelle-cli: flash asks for confirmation",
         "add --yes"},
        {"an unknown option", {"verify", "--bogus"}, 2, "vantorelle-cli: unknown option", "'vantorelle-cli verify --help'"},
        {"report, a missing log", {"report", missing}, 1, "vantorelle-cli: cannot read the run log",
         "check the log's name"},
        {"report, a folder as its log", {"report", aFolder}, 1, "vantorelle-cli: cannot read the run log",
         "vantorelle-cli report " + aFolder + "/*.jsonl"},
        {"report, a bad --since", {"report", "--since", "yesterday", "-"}, 2, "vantorelle-cli: --since takes a time",
         "give --since a date", "local time, as --local asks"},
        {"report, a bad --until in local time", {"report", "--local", "--until", "13/12/2026", "-"}, 2,
         "vantorelle-cli: --until takes a time", "local time, as --local asks"},
        {"report --html into a missing folder", {"report", "--html", missing, "-"}, 2, "vantorelle-cli: --html cannot write",
         "give --html a file in a folder that exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        const auto lines = run.ErrLines();
        ASSERT_GE(lines.size(), 2u) << run.err;
        EXPECT_THAT(lines.back(), AllOf(StartsWith("vantorelle-cli: try next: "), HasSubstr(c.hintPart)));
        if (!c.unfit.empty()) {
            EXPECT_THAT(lines.back(), Not(HasSubstr(c.unfit)));
        }
        EXPECT_THAT(lines[lines.size() - 2], StartsWith(c.before));
    }
}

struct VersionCase {
    const char* installed;
    std::string notePart;
    bool downgrade;
    bool same;
};

// Device 1's carried image is v2.4: the question says when that is older or the same,
// and the JSON identification says so too.
TEST(CliConfirm, SaysWhenTheOfferIsADowngradeOrAlreadyInstalled) {
    const VersionCase cases[] = {{"0x23", "", false, false},
                                 {"0x24", " (v2.4 is already installed)", false, true},
                                 {"0x25", " (older than the installed v2.5: this is a downgrade)", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        const std::string setup = std::string("--emulate=device=1,installed=") + c.installed;
        // The question is asked on a terminal only.
        if (TerminalRunsSupported()) {
            CliRunOptions terminal;
            terminal.terminal = true;
            terminal.input = "n\n";
            const auto run = RunCli({"flash", setup}, terminal);
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_THAT(run.err, HasSubstr("Flash Unit A02 with firmware v2.4" + c.notePart + "? "));
        }
        const auto json = RunCli({"identify", "--json", setup});
        const auto identified = nlohmann::json::parse(json.OutLines().front());
        EXPECT_EQ(identified["downgrade"], c.downgrade);
        EXPECT_EQ(identified["sameVersion"], c.same);
    }
}

TEST(CliHelp, EachCommandHasItsOwnUsage) {
    for (const std::string command : {"identify", "flash", "read", "verify", "list", "images"}) {
        SCOPED_TRACE(command);
        const auto asked = RunCli({command, "--help"});
        EXPECT_EQ(asked.exitStatus, 0);
        EXPECT_THAT(asked.out, AllOf(StartsWith("Usage: vantorelle-cli " + command), HasSubstr("Example")));
        EXPECT_EQ(RunCli({"help", command}).out, asked.out);
    }
    const auto all = RunCli({"--help"});
    for (const std::string word : {"identify", "flash", "read FILE", "verify", "list", "images", "help COMMAND",
                                   "--adapter SERIAL", "--image FILE", "--format stored|dump", "--driver NAME",
                                   "--emulate[=SETUP]", "--yes", "--json", "--verbose", "--quiet", "--version"}) {
        EXPECT_THAT(all.out, HasSubstr(word));
    }
    for (const auto& run : {all, RunCli({"flash", "--help"}), RunCli({"identify", "--help"})}) {
        EXPECT_THAT(run.out, Not(HasSubstr("SPEC")));
    }
}

// However narrow the terminal, the bar stays shorter than a line, so a carriage
// return redraws it in place; wide ones get the elapsed and remaining times.
TEST(ProgressBar, FitsEveryTerminalWidth) {
    using namespace std::chrono_literals;
    for (int columns = 1; columns <= 200; ++columns) {
        for (const double value : {0.0, 17.0, 100.0}) {
            const std::string bar = cli::ProgressBarText(value, 100, 3725s, columns);
            SCOPED_TRACE(bar);
            EXPECT_LT(static_cast<int>(bar.size()), std::max(columns, cli::kMinimumColumns));
            EXPECT_THAT(bar, AllOf(StartsWith("["), HasSubstr("%")));
            if (columns >= 80) {
                EXPECT_THAT(bar, AllOf(HasSubstr("elapsed"), HasSubstr("left")));
            }
        }
    }
}

TEST(ProgressLines, CarryTheTimeLeft) {
    using namespace std::chrono_literals;
    EXPECT_EQ(cli::ProgressLineText("Reading", 25, 100, 10s), "Reading:  25% (25/100)  00:10 elapsed  00:30 left");
}

}  // namespace
}  // namespace vt::test
