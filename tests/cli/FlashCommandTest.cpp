// flash, run as the built program on emulated devices: output, the memory it leaves,
// confirmation and Ctrl-C.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"

namespace vt::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The percentages of the "Flashing:" lines, in order.
std::vector<int> ProgressPercents(const CliRun& run) {
    static const std::regex line(R"(^Flashing: +(\d+)% \((\d+)/(\d+)\).*)");
    std::vector<int> percents;
    for (const auto& l : run.OutLines()) {
        std::smatch m;
        if (std::regex_match(l, m, line)) percents.push_back(std::stoi(m[1]));
    }
    return percents;
}

TEST(CliFlash, IdentifiesThenShowsProgressLinesAtMostEveryFivePercentThenCompletes) {
    const auto run = RunCli({"flash", "--yes", "--emulate=device=139"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto lines = run.OutLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_THAT(lines[0], HasSubstr("Adapter: device programmer"));
    EXPECT_EQ(lines[1], "Unit G11");
    EXPECT_THAT(lines[2], HasSubstr("Transmitter: v"));
    EXPECT_EQ(lines.back(), "Flash Complete!");
    EXPECT_TRUE(run.err.empty()) << run.err;

    // Not a terminal: plain lines, from the start to the end, never two within 5 %.
    const auto percents = ProgressPercents(run);
    ASSERT_FALSE(percents.empty()) << run.out;
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    for (std::size_t i = 1; i < percents.size(); ++i) {
        EXPECT_GE(percents[i] - percents[i - 1], 5) << "lines " << i - 1 << " and " << i;
    }
    EXPECT_EQ(lines.size(), 4 + percents.size()) << "only adapter, name, version, progress and the end";
}

struct DumpCase {
    const char* name;
    int deviceKey;
    int imageId;
    std::size_t words;
    std::size_t firstByte;  // the plan writes from here to the end of the image
};
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }


class CliFlashDump : public ::testing::TestWithParam<DumpCase> {};

// What the device holds afterwards is the decoded image, over all that the plan writes.
TEST_P(CliFlashDump, DeviceMemoryEqualsTheDecodedImageOverTheWrittenRange) {
    const auto& c = GetParam();
    const auto dump = ScratchFile(std::string("flash-") + c.name + ".bin");
    const auto run = RunCli({"flash", "--yes", "--emulate=device=" + std::to_string(c.deviceKey) + ",dump=" + dump.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(run.OutLines().back(), "Flash Complete!");

    const auto image = DecodedImage(c.imageId, c.words);
    const auto memory = ReadFile(dump);
    ASSERT_EQ(image.size(), 2 * c.words);
    ASSERT_EQ(memory.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin() + c.firstByte, image.end(), memory.begin() + c.firstByte));
}

INSTANTIATE_TEST_SUITE_P(Plans, CliFlashDump,
                         ::testing::Values(DumpCase{"DefaultWordPlan", 139, 212, 4096, 0},
                                           DumpCase{"Plan106", 12, 106, 4096, 3072},
                                           DumpCase{"Plan107", 17, 107, 8192, 3072},
                                           DumpCase{"Plan300", 32, 300, 8192, 2048}),
                         [](const auto& info) { return info.param.name; });

TEST(CliFlash, JsonGivesProgressUpToTheMaximumAndASuccessfulResult) {
    const auto run = RunCli({"flash", "--yes", "--json", "--emulate=device=139"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<nlohmann::json> progress;
    nlohmann::json last;
    for (const auto& line : run.OutLines()) {
        last = nlohmann::json::parse(line);
        if (last["event"] == "progress") progress.push_back(last);
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_LE(progress.size(), 102u) << "one event per percent, not one per block";
    EXPECT_EQ(progress.back()["value"], 2212);
    EXPECT_EQ(progress.back()["max"], 2212);
    EXPECT_EQ(last["event"], "result");
    EXPECT_EQ(last["success"], true);
    EXPECT_EQ(last["exitStatus"], 0);
    EXPECT_EQ(last["deviceState"], "written");
    EXPECT_EQ(last["text"], "Flash Complete!");
}

TEST(CliFlash, JsonReportsAFailureMessageAndTheExitStatus) {
    const auto run = RunCli({"flash", "--yes", "--json", "--emulate=device=32,faults=refuse@4-200"});
    EXPECT_EQ(run.exitStatus, 4) << "a write was sent: the device is partly written";
    std::vector<nlohmann::json> events;
    for (const auto& line : run.OutLines()) events.push_back(nlohmann::json::parse(line));
    ASSERT_FALSE(events.empty());
    for (auto& event : events) event = Timeless(event);
    EXPECT_THAT(events, Contains(nlohmann::json{{"event", "message"},
                                                {"title", "Write Failure!"},
                                                {"text", "Device write error!  Data is corrupted!"}}));
    EXPECT_EQ(events.back()["event"], "result");
    EXPECT_EQ(events.back()["success"], false);
    EXPECT_EQ(events.back()["exitStatus"], 4);
    EXPECT_EQ(events.back()["deviceState"], "partial");
    EXPECT_EQ(events.back()["text"], "Write Failure!: Device write error!  Data is corrupted!");
}

TEST(CliFlash, WithoutATerminalOrYesRefusesAndOpensNothing) {
    const auto dump = ScratchFile("refused.bin");
    const auto run = RunCli({"flash", "--emulate=device=139,dump=" + dump.string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.err, AllOf(HasSubstr("--yes"), HasSubstr("not a terminal")));
    EXPECT_TRUE(run.out.empty()) << run.out;
    // The emulated adapter writes its dump when it is closed: it was never opened.
    EXPECT_FALSE(std::filesystem::exists(dump));
}

TEST(CliFlash, OnATerminalAsksAndADeclineWritesNothing) {
    if (!TerminalRunsSupported()) GTEST_SKIP() << "no terminal whose bytes can be checked on this platform";
    const auto identified = ScratchFile("identified.bin");
    ASSERT_EQ(RunCli({"identify", "--emulate=device=139,dump=" + identified.string()}).exitStatus, 0);

    const auto declined = ScratchFile("declined.bin");
    CliRunOptions terminal;
    terminal.terminal = true;
    terminal.input = "n\n";
    const auto run = RunCli({"flash", "--emulate=device=139,dump=" + declined.string()}, terminal);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("Flash Unit G11"), HasSubstr("[y/N]"), HasSubstr("cancelled")));
    EXPECT_THAT(run.out, Not(HasSubstr("Flash Complete!")));
    EXPECT_EQ(ReadFile(declined), ReadFile(identified));
}

// Ctrl-C while the question waits for an answer stops the program then and there, as a
// stop before the flash: the signal's status on a line of its own, the adapter closed,
// nothing written.
TEST(CliFlash, CtrlCAtTheQuestionStopsAtOnceAndWritesNothing) {
    if (!TerminalRunsSupported()) GTEST_SKIP() << "no terminal whose bytes can be checked on this platform";
    const auto identified = ScratchFile("question-identified.bin");
    ASSERT_EQ(RunCli({"identify", "--emulate=device=139,dump=" + identified.string()}).exitStatus, 0);

    const auto dump = ScratchFile("question-interrupted.bin");
    CliRunOptions terminal;
    terminal.terminal = true;  // and nothing typed: the question waits
    terminal.deadline = std::chrono::seconds(30);
    bool sent = false;
    terminal.onErrorOutput = [&](pid_t pid, const std::string& err) {
        if (sent || err.find("[y/N] ") == std::string::npos) return;
        // Time to get from the question into the read of the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        InterruptCli(pid);
        sent = true;
    };
    const auto run = RunCli({"flash", "--emulate=device=139,dump=" + dump.string()}, terminal);
    ASSERT_TRUE(sent) << run.err;
    EXPECT_FALSE(run.killedAtDeadline) << "Ctrl-C did not end the wait for an answer";
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    ASSERT_FALSE(run.ErrLines().empty());
    EXPECT_EQ(run.ErrLines().back(), "vantorelle-cli: interrupted by Ctrl-C; nothing was written to the device");
    EXPECT_EQ(ReadFile(dump), ReadFile(identified)) << "the adapter was closed, the device left as it was";
}

TEST(CliFlash, OnATerminalAYesFlashesWithABarRedrawnInPlace) {
    if (!TerminalRunsSupported()) GTEST_SKIP() << "no terminal whose bytes can be checked on this platform";
    CliRunOptions terminal;
    terminal.terminal = true;
    terminal.input = "y\n";
    const auto run = RunCli({"flash", "--emulate=device=139"}, terminal);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.out, AllOf(HasSubstr("\rFlashing ["), HasSubstr("100%"), HasSubstr("elapsed"), HasSubstr("left"),
                               HasSubstr("Flash Complete!")));
    EXPECT_THAT(run.out, Not(HasSubstr("Flashing:"))) << "no log lines on a terminal";
}

TEST(CliFlash, CtrlCStopsTheFlashAndSaysTheDeviceIsPartlyWritten) {
    CliRunOptions options;
    bool sent = false;
    // At real link speed the flash takes seconds: stop it once it is under way.
    options.onOutput = [&](pid_t pid, const std::string& out) {
        if (!sent && out.find("Flashing:   5%") != std::string::npos) {
            InterruptCli(pid);
            sent = true;
        }
    };
    const auto run = RunCli({"flash", "--yes", "--emulate=device=139,speed=real"}, options);
    ASSERT_TRUE(sent) << run.out << run.err;
    EXPECT_EQ(run.exitStatus, 130);
    EXPECT_THAT(run.err, HasSubstr("Flash Interrupted: The flash was stopped part-way and the device is partly written!"));
    EXPECT_THAT(run.out, Not(HasSubstr("Flash Complete!")));
    const auto percents = ProgressPercents(run);
    ASSERT_FALSE(percents.empty());
    EXPECT_LT(percents.back(), 100);
}

// A reader that goes away (`| head -1`) costs the output, never the flash: the rest of
// the output is lost, the device gets the whole image and the status is the flash's.
TEST(CliFlash, AReaderThatGoesAwayLeavesTheFlashToRunToItsEnd) {
    const auto dump = ScratchFile("lost-output-memory.bin");
    CliRunOptions options;
    options.closeOutputAfterFirstOutput = true;
    // At real link speed the output goes on long after the reader has gone.
    const auto run = RunCli({"flash", "--yes", "--emulate=device=139,speed=real,dump=" + dump.string()}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.ErrLines(), ::testing::ElementsAre("vantorelle-cli: standard output was closed before everything "
                                                       "was written to it; the command ran to its end and the exit "
                                                       "status gives its result"));
    EXPECT_EQ(ReadFile(dump), DecodedImage(212, 4096));
}

}  // namespace
}  // namespace vt::test
