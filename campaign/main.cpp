// vantorelle-campaign: seeded random flashes on the emulator with faults of every
// kind, each run in a process of its own; counts every outcome and fails when a flash
// reported success without the image in the device, a run crashed or hung, or a
// failure was not shown as exactly one message.

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "ChildPool.h"
#include "FlashRun.h"
#include "RunDraw.h"
#include "Tally.h"

using namespace vt::campaign;

namespace {

constexpr const char* kUsage =
    "usage: vantorelle-campaign [N] [--first RUN] [--jobs J] [--wall-limit SECONDS]\n"
    "                           [--max-calls N] [--max-virtual SECONDS]\n"
    "       vantorelle-campaign --replay RUN | --setup TEXT\n"
    "\n"
    "Runs N seeded random flashes (default 10000), runs RUN to RUN+N-1 (default from 1),\n"
    "J at a time (default 2), each in a process of its own. --replay RUN repeats one run\n"
    "in this process and prints what happened; --setup TEXT does the same for any\n"
    "emulator set-up text. Exit status 0 when no run was bad, 1 otherwise, 2 on usage.\n";

// Defaults apply when a flag is absent; replay or setup, when present, switches main to a single
// run in this process.
struct Options {
    std::uint64_t runs = 10000;
    std::uint64_t first = 1;
    int jobs = 2;
    std::chrono::milliseconds wallLimit{20000};
    RunBounds bounds;
    std::optional<std::uint64_t> replay;
    std::optional<std::string> setup;
};

// Accepts only a whole unsigned decimal number; "", "+5" and "5s" all give nullopt.
std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument as a number. A missing or bad value makes the flag's
        // condition false, and the chain then ends in the usage error.
        auto value = [&]() -> std::optional<std::uint64_t> {
            if (i + 1 >= argc) return std::nullopt;
            return Number(argv[++i]);
        };
        std::optional<std::uint64_t> n;
        // Range checks sit in the same condition, so --jobs 0 or 65, or a zero limit, fall through
        // to the usage error.
        if (arg == "--first" && (n = value())) o.first = *n;
        else if (arg == "--jobs" && (n = value()) && *n >= 1 && *n <= 64) o.jobs = static_cast<int>(*n);
        else if (arg == "--wall-limit" && (n = value()) && *n >= 1) o.wallLimit = std::chrono::seconds(*n);
        else if (arg == "--max-calls" && (n = value()) && *n >= 1) o.bounds.maxCalls = *n;
        else if (arg == "--max-virtual" && (n = value()) && *n >= 1) o.bounds.maxVirtualTime = std::chrono::seconds(*n);
        else if (arg == "--replay" && (n = value())) o.replay = *n;
        else if (arg == "--setup" && i + 1 < argc) o.setup = argv[++i];
        else if (!arg.starts_with("-") && (n = Number(arg))) o.runs = *n;
        else return std::nullopt;
    }
    return o;
}

// Readable form of a report for single runs, unlike Serialize's record form.
void PrintReport(std::ostream& out, const RunReport& r) {
    out << "verdict: " << VerdictName(r.verdict) << " (ended at " << StageName(r.stage) << ")\n";
    for (const auto& m : r.messages) out << "message: " << m << '\n';
    if (!r.anomaly.empty()) out << "anomaly: " << r.anomaly << '\n';
    if (!r.detail.empty()) out << "detail: " << r.detail << '\n';
    out << "exchanges: " << r.exchanges << ", virtual time: " << r.virtualSeconds << " s, driver calls: "
        << r.driverCalls << '\n';
}

// One run here, for replaying it under a debugger or with more output.
int RunHere(const std::string& text, const RunBounds& bounds) {
    std::cout << "set-up: " << text << '\n';
    const RunReport r = RunFlash(text, CampaignResources(), bounds, [](const RunReport& hang) {
        PrintReport(std::cout, hang);
        std::cout.flush();
        // The handler must not return to RunFlash. _Exit ends the process at once with status 1,
        // and since it does not flush streams, the flush comes first.
        std::_Exit(1);
    });
    PrintReport(std::cout, r);
    return r.Bad() ? 1 : 0;
}

// In a run's process: the run, and any leak it left as a crash.
RunReport Work(std::uint64_t run, int reportFd, const RunBounds& bounds) {
    const DrawnRun drawn = DrawRun(run);
    // The hang report is sent by the handler itself before exiting 0, so the pool gets a whole
    // report rather than seeing a crash.
    RunReport r = RunFlash(drawn.setupText, CampaignResources(), bounds, [reportFd](const RunReport& hang) {
        ChildPool::SendReport(reportFd, hang);
        _exit(0);
    });
#if defined(__SANITIZE_ADDRESS__)
    // Compiled only under AddressSanitizer; a nonzero result turns the report into a crash.
    if (__lsan_do_recoverable_leak_check() != 0) {
        r.verdict = Verdict::Crash;
        r.detail = "memory leaked during the run";
    }
#endif
    return r;
}

// Prints what is needed to reproduce the run: its set-up text and the command line that replays
// it.
void PrintBadRun(const DrawnRun& drawn, const ChildResult& result) {
    const RunReport& r = result.report;
    std::cout << "BAD run " << drawn.run << ": " << VerdictName(r.verdict);
    if (!r.anomaly.empty()) std::cout << ", " << r.anomaly;
    // Stage is left out for crashes, whose report may hold the default stage rather than one the
    // run reached.
    if (r.verdict != Verdict::Crash) std::cout << " (" << StageName(r.stage) << ")";
    if (!r.detail.empty()) std::cout << ": " << r.detail;
    std::cout << "\n  set-up: " << drawn.setupText << "\n  replay: vantorelle-campaign --replay " << drawn.run
              << '\n';
    for (const auto& m : r.messages) std::cout << "  message: " << m << '\n';
    if (!result.output.empty()) {
        // The end of what the process printed: where a sanitizer report ends up.
        std::string_view out = result.output;
        constexpr std::size_t kShown = 6000;
        if (out.size() > kShown) out = out.substr(out.size() - kShown);
        std::cout << "  output:\n" << out << (out.ends_with('\n') ? "" : "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    const Options& o = *options;
    // Builds the shared resources once, before any fork.
    CampaignResources();
    // Replay redraws the set-up from the run number alone, so it repeats exactly what the pool ran
    // for that number.
    if (o.replay) return RunHere(DrawRun(*o.replay).setupText, o.bounds);
    if (o.setup) return RunHere(*o.setup, o.bounds);

    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    // Progress every tenth of the runs: 10000 runs report every 1000, and fewer than 10 runs
    // report after each one.
    const std::uint64_t step = o.runs >= 10 ? o.runs / 10 : 1;
    ChildPool pool(o.jobs, o.wallLimit);
    pool.RunAll(
        o.first, o.runs, [&o](std::uint64_t run, int fd) { return Work(run, fd, o.bounds); },
        [&](const ChildResult& result) {
            // Redrawn from the run number rather than carried back from the process, which works
            // because DrawRun depends on the number alone.
            const DrawnRun drawn = DrawRun(result.run);
            tally.Add(drawn, result.report);
            if (result.report.Bad()) PrintBadRun(drawn, result);
            // Runs() counts completions in the order they end, so progress lines appear at every
            // step-th finished run whatever the run numbers.
            if (tally.Runs() % step == 0) {
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(stderr, "campaign: %llu/%llu runs, %.0f s, %llu bad\n",
                             static_cast<unsigned long long>(tally.Runs()), static_cast<unsigned long long>(o.runs), s,
                             static_cast<unsigned long long>(tally.Bad()));
            }
        });
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << '\n';
    tally.Print(std::cout, elapsed, o.jobs);
    // Status 1 when any run was bad, matching the usage text.
    return tally.Bad() == 0 ? 0 : 1;
}
