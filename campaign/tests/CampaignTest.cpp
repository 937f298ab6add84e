// The campaign's own machinery: a crash or hang must be counted as one, a bound must
// end the run, and a run's judgement must tell a false success or a silent failure.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <set>

#include "BoundedDriver.h"
#include "ChildPool.h"
#include "FlashRun.h"
#include "RunDraw.h"
#include "emulator/EmulatorDriver.h"
#include "emulator/EmulatorSetup.h"
#include "images/BuiltInResources.h"

using namespace vt;
using namespace vt::campaign;

namespace {

// Builds the report a well-behaved child would send: the given verdict and a single message, with
// the stage fixed at Flash so that cases differ only in verdict and messages.
RunReport Reported(Verdict verdict, std::string message) {
    RunReport r;
    r.verdict = verdict;
    r.stage = Stage::Flash;
    r.messages = {std::move(message)};
    return r;
}

// One way for a child to end: the work it runs with the report descriptor, the verdict the pool
// should record, and a text that must appear in the recorded detail, or in the captured output
// when inOutput is set.
struct ChildCase {
    const char* what;
    std::function<RunReport(int fd)> work;
    Verdict verdict;
    std::string detail;  // a part of the detail, or of the output with `inOutput`
    bool inOutput = false;
};

}  // namespace

TEST(ChildPool, EachWayARunCanEndIsCountedAsItEnded) {
    const std::vector<ChildCase> cases{
        {"a report", [](int) { return Reported(Verdict::Failure, "Read Error: Error reading device!"); },
         Verdict::Failure, ""},
        {"killed by a signal",
         [](int) {
             // The child dies before returning, so no report crosses the pipe and the pool must
             // name signal 9; the return only gives the lambda its type.
             raise(SIGKILL);
             return RunReport{};
         },
         Verdict::Crash, "signal 9"},
        {"a whole report, then a non-zero exit",
         [](int fd) {
             // A whole report saying Success is followed by exit status 3, and the case still
             // expects Crash, so a non-zero exit outranks whatever report arrived.
             ChildPool::SendReport(fd, Reported(Verdict::Success, ""));
             _exit(3);
             return RunReport{};
         },
         Verdict::Crash, "exit status 3"},
        {"half a report",
         [](int fd) {
             // Only the first 20 characters of the report's text are written; a clean exit 0 after
             // them must still count as a crash, not as a report.
             const std::string half = Serialize(Reported(Verdict::Success, "")).substr(0, 20);
             (void)!write(fd, half.data(), half.size());
             _exit(0);
             return RunReport{};
         },
         Verdict::Crash, "no whole report"},
        {"past the wall-clock limit",
         [](int) {
             // Thirty seconds is far past the 500 ms limit given to the pool, so this child must
             // be ended and counted as a hang.
             sleep(30);
             return RunReport{};
         },
         Verdict::Hang, "wall-clock limit"},
        {"output kept",
         [](int) {
             // The line is flushed before abort so that it reaches the captured output, which this
             // case checks instead of the detail.
             std::fprintf(stderr, "runtime error: something\n");
             std::fflush(stderr);
             abort();
             return RunReport{};
         },
         Verdict::Crash, "runtime error: something", true},
    };

    // Results are keyed by run number; a false second from emplace means the pool delivered the
    // same run twice.
    std::map<std::uint64_t, ChildResult> results;
    ChildPool pool(2, std::chrono::milliseconds(500));
    // Runs 0 to cases.size() - 1 are started, and each run number indexes the case whose work the
    // child performs.
    pool.RunAll(
        0, cases.size(), [&](std::uint64_t run, int fd) { return cases[run].work(fd); },
        [&](const ChildResult& r) { EXPECT_TRUE(results.emplace(r.run, r).second) << "run " << r.run << " twice"; });

    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ChildResult& r = results.at(i);
        EXPECT_EQ(r.report.verdict, cases[i].verdict) << r.report.detail;
        // An empty expected detail, as in the first case, always matches, because find of an empty
        // string returns 0.
        const std::string& where = cases[i].inOutput ? r.output : r.report.detail;
        EXPECT_NE(where.find(cases[i].detail), std::string::npos) << where;
    }
    // Only the reporting child sends messages; they must come through the pipe unchanged.
    EXPECT_EQ(results.at(0).report.messages, std::vector<std::string>{"Read Error: Error reading device!"});
}

TEST(BoundedDriver, PassesEveryCallOnWithinItsBounds) {
    std::string error;
    auto emu = emu::CreateEmulator("device=1", EmulatorSpeed::Instant, error);
    ASSERT_TRUE(emu);
    int overruns = 0;
    // The bounds are measured against the emulator's virtual clock, and the handler only counts
    // overruns, so any overrun shows up as a non-zero count.
    BoundedDriver driver(*emu, [&] { return emu->VirtualTime(); },
                         {.maxCalls = 10, .maxVirtualTime = std::chrono::seconds(5)},
                         [&](const std::string&) { ++overruns; });
    FtHandle h = nullptr;
    EXPECT_EQ(driver.FT_OpenEx("Vantorelle Device Programmer", FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    EXPECT_EQ(driver.FT_SetTimeouts(h, 250, 0), FT_OK);
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(driver.FT_Read(h, &byte, 1, &got), FT_OK);
    EXPECT_EQ(driver.FT_Close(h), FT_OK);
    EXPECT_EQ(overruns, 0);
    // Seven calls: open, set time-outs, four reads and close, each passed on to the emulator.
    EXPECT_EQ(driver.Calls(), 7u);
    EXPECT_EQ(emu->Calls().size(), 7u);
    EXPECT_FALSE(emu->IsOpen());
    // Each read finds no data and waits out the 250 ms read time-out on the virtual clock: 4 × 250
    // = 1000 ms.
    EXPECT_EQ(emu->VirtualTime(), std::chrono::milliseconds(1000));  // four read time-outs
}

// A bound ends the run through the overrun handler; a handler that returns aborts.
TEST(BoundedDriverDeathTest, EndsTheRunPastEitherBound) {
    // Runs inside the death-test child; the handler prints the reason and exits with 7, which
    // EXPECT_EXIT matches together with the message.
    auto run = [](RunBounds bounds) {
        std::string error;
        auto emu = emu::CreateEmulator("device=1", EmulatorSpeed::Instant, error);
        BoundedDriver driver(*emu, [&] { return emu->VirtualTime(); }, bounds, [](const std::string& why) {
            std::fprintf(stderr, "overrun: %s\n", why.c_str());
            _exit(7);
        });
        FtHandle h = nullptr;
        driver.FT_OpenEx("Vantorelle Device Programmer", FT_OPEN_BY_DESCRIPTION, &h);
        driver.FT_SetTimeouts(h, 250, 0);
        std::uint8_t byte = 0;
        std::uint32_t got = 0;
        for (int i = 0; i < 100; ++i) driver.FT_Read(h, &byte, 1, &got);
    };
    // Open and set time-outs use two calls, so the 19th read is call 21 and trips the 20-call
    // bound, while the virtual clock is still far from an hour.
    EXPECT_EXIT(run({.maxCalls = 20, .maxVirtualTime = std::chrono::hours(1)}), testing::ExitedWithCode(7),
                "overrun: more than 20 driver calls \\(at FT_Read\\)");
    // Every empty read adds 250 ms, so the clock passes 2 s within the first dozen reads, long
    // before 1000 calls.
    EXPECT_EXIT(run({.maxCalls = 1000, .maxVirtualTime = std::chrono::seconds(2)}), testing::ExitedWithCode(7),
                "overrun: virtual clock past 2 s");

    std::string error;
    auto emu = emu::CreateEmulator("device=1", EmulatorSpeed::Instant, error);
    // With maxCalls 0 the very first call is past the bound, and this handler returns instead of
    // ending the run, so the driver itself must abort.
    BoundedDriver returning(*emu, [] { return std::chrono::nanoseconds(0); }, {.maxCalls = 0}, [](const std::string&) {});
    FtHandle h = nullptr;
    EXPECT_DEATH(returning.FT_OpenEx("Vantorelle Device Programmer", FT_OPEN_BY_DESCRIPTION, &h), "");
}

TEST(RunFlash, JudgesEachRunByWhatTheDeviceHoldsAndWhatWasShown) {
    struct Case {
        const char* setup;
        bool standIns;
        Verdict verdict;
        Stage stage;
        std::vector<std::string> messages;
        std::string anomaly;
    };
    const Case cases[] = {
        {"device=1,adapter=serial", true, Verdict::Success, Stage::Flash, {}, ""},
        {"device=9", true, Verdict::Success, Stage::Flash, {}, ""},
        // Reaches plan 300 only with the stand-in image.
        {"device=33", true, Verdict::Success, Stage::Flash, {}, ""},
        {"device=1,faults=noreply@1-10", true, Verdict::Failure, Stage::Identify,
         {"Check Device: No device detected!"}, ""},
        {"device=12,faults=fail@FT_OpenEx", true, Verdict::Failure, Stage::Open,
         {"Hardware Not Present: Serial Link, VDP, or Telemetry Station not found!"}, ""},
        {"device=32,faults=refuse@10-100", true, Verdict::Failure, Stage::Flash,
         {"Write Failure!: Device write error!  Data is corrupted!"}, ""},
        // The plan writes the 4096 words of the row; the rest keeps the old firmware.
        {"device=1,words=8192", true, Verdict::FalseSuccess, Stage::Flash, {}, ""},
        // Without an image to offer, identification ends without a word.
        {"device=33", false, Verdict::Failure, Stage::Identify, {}, "failure without a message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        const RunReport r = RunFlash(c.setup, c.standIns ? CampaignResources() : BuiltInResources(), RunBounds{},
                                     [](const RunReport&) { FAIL() << "bound passed"; });
        EXPECT_EQ(r.verdict, c.verdict) << r.detail;
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_EQ(r.anomaly, c.anomaly);
        // Bad() must hold exactly when the verdict is FalseSuccess or an anomaly was named.
        EXPECT_EQ(r.Bad(), c.verdict == Verdict::FalseSuccess || !c.anomaly.empty());
    }
}

TEST(RunReport, SurvivesItsTextForm) {
    RunReport r = Reported(Verdict::Failure, "Write Failure!: Device write error!  Data is corrupted!");
    // The newline must come back as a space, so one message never spans lines in the text form.
    r.messages.push_back("a second\nline");
    r.anomaly = "failure with several messages";
    r.exchanges = 2218;
    r.virtualSeconds = 12.5;
    r.driverCalls = 4463;
    const auto back = Deserialize(Serialize(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->verdict, r.verdict);
    EXPECT_EQ(back->stage, r.stage);
    EXPECT_EQ(back->messages, (std::vector<std::string>{r.messages[0], "a second line"}));
    EXPECT_EQ(back->anomaly, r.anomaly);
    EXPECT_EQ(back->exchanges, 2218u);
    EXPECT_EQ(back->virtualSeconds, 12.5);
    EXPECT_EQ(back->driverCalls, 4463u);
    const std::string text = Serialize(r);
    // Dropping the last four characters must make Deserialize refuse, so a report cut short is
    // never taken as whole.
    EXPECT_FALSE(Deserialize(text.substr(0, text.size() - 4)));  // cut before its end
}

// Every drawn set-up is one the emulator takes, the same number gives the same text,
// and a few thousand runs reach every plan row, adapter and fault kind.
TEST(DrawRun, DrawsValidReproducibleSetUpsCoveringEveryPlanAndFault) {
    std::set<std::size_t> rows;
    std::set<std::string> adapters;
    std::set<std::string> seenText;
    std::map<std::string, int> items;
    // Each run number is drawn twice, to check that the same number always gives the same set-up
    // text.
    for (std::uint64_t run = 1; run <= 3000; ++run) {
        const DrawnRun d = DrawRun(run);
        EXPECT_EQ(d.setupText, DrawRun(run).setupText);
        std::string error;
        ASSERT_TRUE(emu::ParseEmulatorSetup(d.setupText, EmulatorSpeed::Instant, error)) << d.setupText << ": " << error;
        seenText.insert(d.setupText);
        rows.insert(d.planRow);
        adapters.insert(d.adapter);
        // The drawn key must be one of the keys listed for the drawn plan row.
        const auto& keys = PlanRows()[d.planRow].keys;
        EXPECT_NE(std::find(keys.begin(), keys.end(), d.key), keys.end());
        // Fifteen fault markers, each expected in more than 30 of the 3000 drawn texts.
        for (const char* item : {"random@", "disconnect@", "purgefail@", "fail@FT_", "noreply", "noecho", "short",
                                 "split", "corrupt", "bitflip", "checksum", "echo", "refuse", "ioerror",
                                 "writefail"}) {
            if (d.setupText.find(item) != std::string::npos) ++items[item];
        }
    }
    EXPECT_EQ(rows.size(), PlanRows().size());
    EXPECT_EQ(adapters, (std::set<std::string>{"programmer", "telemetry", "serial"}));
    // At most ten repeats among 3000 draws.
    EXPECT_GT(seenText.size(), 2990u);
    EXPECT_EQ(items.size(), 15u);
    for (const auto& [item, n] : items) EXPECT_GT(n, 30) << item;
}
