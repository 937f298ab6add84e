// Stop requests from outside while the command line works on a device: Ctrl-C,
// SIGTERM, SIGHUP and a reader of its output that goes away. The emulator raises each
// at an exact exchange (signal@N:NAME), so every run is the same.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"

namespace vt::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

#if !defined(_WIN32)
constexpr char kInterrupted[] =
    "Flash Interrupted: The flash was stopped part-way and the device is partly written! "
    "Identify and flash it again before use.";
constexpr char kPartlyWrittenHint[] =
    "vantorelle-cli: try next: the device is partly written: identify and flash it again before use.";
constexpr char kLostOutput[] =
    "vantorelle-cli: standard output was closed before everything was written to it; "
    "the command ran to its end and the exit status gives its result";

struct Phase {
    const char* name;
    std::string setup;   // with no faults= of its own
    std::string faults;  // faults the phase needs, joined before the signal
    std::uint32_t exchange;
    bool flashing;  // the exchange belongs to the flash, not to identification
    int imageId;
    std::size_t words;
    std::size_t firstWritten;  // the flash leaves the image from here to the end
};

struct Stop {
    const char* name;  // as the emulator's signal@ and the messages name it
    const char* userName;
    int exitStatus;  // 0: the stop is a closed output, which stops nothing
};

const Phase kPhases[] = {
    {"identification", "device=1", "", 2, false, 100, 4096, 0},
    {"word plan", "device=1", "", 1000, true, 100, 4096, 0},
    {"byte plan", "device=12", "", 200, true, 106, 4096, 3072},
    // Plan 105's carried reads start at exchange 248; the device stays silent for
    // 33 attempts, within their budget, so a flash left alone completes.
    {"carried-read retries", "device=9", "noreply@248-280;", 260, true, 105, 4096, 64},
};

const Stop kStops[] = {
    {"INT", "Ctrl-C", 128 + SIGINT},
    {"TERM", "SIGTERM", 128 + SIGTERM},
    {"HUP", "SIGHUP", 128 + SIGHUP},
    {"STOP", "closed output", 0},
};

std::string ReadText(const std::filesystem::path& path) {
    const auto bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

std::string Tail(const std::vector<std::string>& lines, std::size_t n) {
    std::string tail;
    for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
    return tail;
}

bool HoldsImage(const std::vector<std::uint8_t>& memory, const Phase& phase) {
    const auto image = DecodedImage(phase.imageId, phase.words);
    return memory.size() == image.size() &&
           std::equal(image.begin() + static_cast<std::ptrdiff_t>(phase.firstWritten), image.end(),
                      memory.begin() + static_cast<std::ptrdiff_t>(phase.firstWritten));
}

#endif

TEST(CliInterrupt, EveryStopClosesTheAdapterSaysOneThingAndNeverClaimsAnImageItDidNotWrite) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    for (const Phase& phase : kPhases) {
        const auto untouched = ScratchFile("untouched.bin");
        ASSERT_EQ(RunCli({"identify", "--emulate=" + phase.setup + ",dump=" + untouched.string()}).exitStatus, 0);
        for (const Stop& stop : kStops) {
            SCOPED_TRACE(std::string(stop.userName) + " during " + phase.name);
            const auto dump = ScratchFile("interrupted.bin");
            const auto calls = ScratchFile("interrupted-calls.txt");
            CliRunOptions options;
            options.closeOutputWhileStopped = stop.exitStatus == 0;
            const auto run =
                RunCli({"flash", "--yes",
                        "--emulate=" + phase.setup + ",dump=" + dump.string() + ",calls=" + calls.string() +
                            ",faults=" + phase.faults + "signal@" + std::to_string(phase.exchange) + ":" + stop.name},
                       options);
            EXPECT_EQ(run.exitStatus, stop.exitStatus) << run.err;

            // The adapter was closed as on every way out: pin step, then FT_Close.
            EXPECT_EQ(Tail(SplitLines(ReadText(calls)), 2), "FT_SetBitMode(68, 32) -> 0\nFT_Close() -> 0\n");

            const auto memory = ReadFile(dump);
            if (stop.exitStatus == 0) {
                EXPECT_THAT(run.ErrLines(), ElementsAre(kLostOutput));
                EXPECT_TRUE(HoldsImage(memory, phase)) << "the flash ran to its end";
                continue;
            }
            EXPECT_THAT(run.out, Not(HasSubstr("Flash Complete!")));
            if (phase.flashing) {
                EXPECT_THAT(run.ErrLines(), ElementsAre(kInterrupted, kPartlyWrittenHint));
                EXPECT_NE(memory, ReadFile(untouched)) << "the dump is of the partly written device";
            } else {
                EXPECT_THAT(run.ErrLines(), ElementsAre(std::string("vantorelle-cli: interrupted by ") + stop.userName +
                                                        "; nothing was written to the device"));
                EXPECT_EQ(memory, ReadFile(untouched));
            }
        }
    }
#endif
}

// A read or a verify stops as a flash does, after the read under way, retries of a
// silent block included: the adapter closed, the signal's exit status, no FILE and no
// temporary file left in its folder.
TEST(CliInterrupt, EveryStopEndsAReadOrVerifyWithTheAdapterClosedAndNoFileLeft) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    struct Command {
        const char* name;
        bool writesFile;
    };
    const Command commands[] = {{"read", true}, {"verify", false}};
    const char* const faults[] = {"", "noreply@95-120;"};  // the second stops during a block's retries
    for (const Command& command : commands) {
        for (const char* fault : faults) {
            for (const Stop& stop : kStops) {
                if (stop.exitStatus == 0) continue;
                SCOPED_TRACE(std::string(stop.userName) + " during " + command.name + " " + fault);
                const auto file = ScratchFile("stopped-read.bin");
                const auto calls = ScratchFile("stopped-read-calls.txt");
                std::vector<std::string> args{command.name};
                if (command.writesFile) args.push_back(file.string());
                args.push_back("--emulate=device=1,calls=" + calls.string() + ",faults=" + fault + "signal@100:" +
                               stop.name);
                const auto run = RunCli(args);
                EXPECT_EQ(run.exitStatus, stop.exitStatus) << run.err;
                EXPECT_THAT(run.ErrLines(), ElementsAre(std::string("vantorelle-cli: interrupted by ") +
                                                        stop.userName + "; nothing was written to the device"));
                const auto lines = SplitLines(ReadText(calls));
                EXPECT_EQ(Tail(lines, 2), "FT_SetBitMode(68, 32) -> 0\nFT_Close() -> 0\n");
                const auto writes = std::count_if(lines.begin(), lines.end(),
                                                  [](const std::string& l) { return l.starts_with("FT_Write("); });
                EXPECT_EQ(writes, 100) << "no request after the one under way";
                for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
                    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("stopped-read.bin")));
                }
            }
        }
    }
#endif
}

// Identification looks for a stop only when it is over: a second request during it
// finds the program still working on the first.
TEST(CliInterrupt, ASecondStopOfAnyKindEndsTheProgramAtOnce) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    const auto calls = ScratchFile("second-stop-calls.txt");
    const auto run =
        RunCli({"flash", "--yes", "--emulate=device=1,calls=" + calls.string() + ",faults=signal@2:TERM;signal@3:HUP"});
    EXPECT_EQ(run.exitStatus, 128 + SIGHUP) << "ended by the second signal";
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(calls)) << "nothing ran after the second signal, not even the close";
#endif
}

// Started under nohup, the program goes on ignoring the hang-up it was told to ignore.
TEST(CliInterrupt, AHangUpTheProgramWasStartedToIgnoreStopsNothing) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    auto* before = std::signal(SIGHUP, SIG_IGN);  // inherited by the child
    const auto run = RunCli({"flash", "--yes", "--emulate=device=1,faults=signal@1000:HUP"});
    std::signal(SIGHUP, before);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Flash Complete!\n"));
    EXPECT_EQ(run.err, "");
#endif
}

#if !defined(_WIN32)
// The number of requests a whole flash of `setup` sends, identification included.
std::uint32_t Exchanges(const std::string& setup) {
    const auto calls = ScratchFile("count-calls.txt");
    EXPECT_EQ(RunCli({"flash", "--yes", "--emulate=" + setup + ",calls=" + calls.string()}).exitStatus, 0);
    std::uint32_t writes = 0;
    for (const auto& line : SplitLines(ReadText(calls))) writes += line.starts_with("FT_Write(");
    return writes;
}
#endif

TEST(CliInterrupt, AStopAfterTheLastVerifiedBlockLeavesTheFlashCompleteAndSaysItCameTooLate) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    const std::string setup = "device=12";
    const std::uint32_t last = Exchanges(setup);
    const std::string late =
        "vantorelle-cli: SIGTERM came too late to stop the flash: "
        "every block was already written and verified";

    const auto beforeLast =
        RunCli({"flash", "--yes", "--emulate=" + setup + ",faults=signal@" + std::to_string(last - 1) + ":TERM"});
    EXPECT_EQ(beforeLast.exitStatus, 128 + SIGTERM);
    EXPECT_THAT(beforeLast.ErrLines(), ElementsAre(kInterrupted, kPartlyWrittenHint));

    const auto dump = ScratchFile("late-stop.bin");
    const auto text =
        RunCli({"flash", "--yes",
                "--emulate=" + setup + ",dump=" + dump.string() + ",faults=signal@" + std::to_string(last) + ":TERM"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.OutLines().back(), "Flash Complete!");
    EXPECT_THAT(text.ErrLines(), ElementsAre(late));
    EXPECT_TRUE(HoldsImage(ReadFile(dump), kPhases[2]));

    const auto json =
        RunCli({"flash", "--yes", "--json", "--emulate=" + setup + ",faults=signal@" + std::to_string(last) + ":TERM"});
    EXPECT_EQ(json.exitStatus, 0);
    const auto lines = json.OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Timeless(nlohmann::json::parse(lines[lines.size() - 2])),
              (nlohmann::json{{"event", "note"}, {"text", late.substr(std::string("vantorelle-cli: ").size())}}));
    const auto result = nlohmann::json::parse(lines.back());
    EXPECT_EQ(result["exitStatus"], 0);
    EXPECT_EQ(result["deviceState"], "written");
    EXPECT_EQ(result["text"], "Flash Complete!");
#endif
}

// The same rule for read and verify: a stop after the last block read leaves the
// command's own outcome, with a note; one a block earlier stops it.
TEST(CliInterrupt, AStopAfterTheLastBlockReadLeavesReadAndVerifyTheirOutcomeAndSaysItCameTooLate) {
#if defined(_WIN32)
    GTEST_SKIP() << "the emulator raises signals to stop runs, and Windows has none to raise";
#else
    for (const char* command : {"read", "verify"}) {
        SCOPED_TRACE(command);
        const auto file = ScratchFile("late-read.bin");
        const auto calls = ScratchFile("late-read-calls.txt");
        auto args = [&](const std::string& setup) {
            std::vector<std::string> a{command};
            if (std::string(command) == "read") a.push_back(file.string());
            a.push_back("--emulate=device=12" + setup);
            return a;
        };
        ASSERT_EQ(RunCli(args(",calls=" + calls.string())).exitStatus, command == std::string("read") ? 0 : 1);
        const auto lines = SplitLines(ReadText(calls));
        const auto last = std::count_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.starts_with("FT_Write("); });
        std::filesystem::remove(file);

        const auto early = RunCli(args(",faults=signal@" + std::to_string(last - 1) + ":TERM"));
        EXPECT_EQ(early.exitStatus, 128 + SIGTERM);
        EXPECT_FALSE(std::filesystem::exists(file));

        const auto late = RunCli(args(",faults=signal@" + std::to_string(last) + ":TERM"));
        EXPECT_EQ(late.exitStatus, command == std::string("read") ? 0 : 1) << "the command's own outcome";
        EXPECT_THAT(late.ErrLines(), Contains(std::string("vantorelle-cli: SIGTERM came too late to stop the ") +
                                              command + ": every block was already read"));
        EXPECT_EQ(std::filesystem::exists(file), command == std::string("read"));
    }
#endif
}

}  // namespace
}  // namespace vt::test
