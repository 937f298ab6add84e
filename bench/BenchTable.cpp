#include "BenchTable.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

namespace vt::bench {
namespace {

// The targets the figures are held to.
constexpr double kLinkRatioTarget = 1.01;    // modeled flash time over the link's lower bound
constexpr double kRealRatioTarget = 1.03;    // wall time at real speed over the reference loop's
constexpr double kCpuShareTarget = 0.02;     // the updater's CPU seconds (the emulator's left out) over wall seconds while flashing
constexpr double kWindowRatioTarget = 1.05;  // window's wall time over the command line's
constexpr double kScaleRatioTarget = 1.05;   // a batch of simultaneous flashes over one flash
constexpr double kStationRateTarget = 0.95;  // a station's units per hour over N x one adapter's
constexpr double kIdleCpuTarget = 0.01;      // CPU seconds over wall seconds of a waiting station
constexpr double kReportRateTarget = 500'000;  // run log records a report reads per CPU second
constexpr double kReportMemoryTarget = 1.10;   // peak memory over a log ten times as long, over the short one's
constexpr double kSoakGrowthTargetMb = 5;      // resident memory a long shift may add after its warm-up

using Run = benchmark::BenchmarkReporter::Run;

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

double Counter(const Run& run, const char* name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
}

// "link/default-word-plan/programmer" -> {"link", "default word plan", "programmer"}
std::vector<std::string> NameParts(const Run& run) {
    std::vector<std::string> parts;
    std::string part;
    for (const char ch : run.run_name.function_name + "/") {
        if (ch == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += ch == '-' ? ' ' : ch;
        }
    }
    while (parts.size() < 3) parts.emplace_back();
    return parts;
}

Figure HostFigure(const Run& run, const std::vector<std::string>& name) {
    const double iterations = static_cast<double>(run.iterations);
    const double cpu = run.cpu_accumulated_time / iterations;
    const double real = run.real_accumulated_time / iterations;
    if (const double exchanges = Counter(run, "exchanges"); exchanges > 0) {
        return {name[1] + " on the instant emulator",
                Format("%.0f exchanges/s, %.2f us CPU per exchange", exchanges / real, cpu / exchanges * 1e6), "",
                true};
    }
    return {name[1], Format("%.0f MB/s", Counter(run, "bytes_per_second") / 1e6), "", true};
}

Figure LinkFigure(const Run& run, const std::vector<std::string>& name) {
    const double modeled = Counter(run, "modeled_s");
    const double bound = Counter(run, "bound_s");
    const double ratio = modeled / bound;
    return {"link: " + name[1] + ", " + name[2] + " (modeled / lower bound)",
            Format("%.3f s / %.3f s = %.4f (bare wire %.3f s)", modeled, bound, ratio, Counter(run, "wire_s")),
            Format("<= %.2f", kLinkRatioTarget), ratio <= kLinkRatioTarget};
}

void AddRealFigures(const Run& run, const std::vector<std::string>& name, std::vector<Figure>& figures) {
    const double wall = Counter(run, "wall_s");
    const double modeled = Counter(run, "modeled_s");
    const double cpu = Counter(run, "cpu_s");
    const double reference = Counter(run, "reference_s");
    const std::string what = "real speed: " + name[1] + " through the " + name[2];
    figures.push_back({what + " (wall / modeled)", Format("%.3f s / %.3f s = %.4f", wall, modeled, wall / modeled),
                       "", true});
    figures.push_back({what + " (wall / reference loop)",
                       Format("%.3f s / %.3f s = %.4f", wall, reference, wall / reference),
                       Format("<= %.2f", kRealRatioTarget), wall / reference <= kRealRatioTarget});
    figures.push_back({what + " (CPU / wall)", Format("%.3f s / %.3f s = %.2f %%", cpu, wall, cpu / wall * 100),
                       "", true});
    // The emulator's share is the machine's, not the updater's: the CPU its calls take
    // in the same session with no front end, run in the bench's process right after
    // (its sleeps and their wake-ups most of it). The rest of the whole session
    // without a front end is the link and the core.
    const double emulator = Counter(run, "emulator_cpu_s");
    const double bare = Counter(run, "bare_cpu_s");
    figures.push_back({what + " (the emulator's CPU / wall; the session without a front end: link and core)",
                       Format("%.3f s / %.3f s = %.2f %%; link and core %.1f ms", emulator, wall,
                              emulator / wall * 100, (bare - emulator) * 1000),
                       "", true});
    const double updater = (cpu - emulator) / wall;
    figures.push_back({what + " (the updater's CPU: (CPU - the emulator's) / wall)",
                       Format("(%.3f s - %.3f s) / %.3f s = %.2f %%", cpu, emulator, wall, updater * 100),
                       Format("<= %.0f %%", kCpuShareTarget * 100), updater <= kCpuShareTarget});
}

// A production line's batch against the batch of one flash of the same plan.
void AddScaleFigures(const std::map<std::string, std::map<int, std::pair<double, double>>>& batches,
                     std::vector<Figure>& figures) {
    for (const auto& [plan, byCount] : batches) {
        const auto one = byCount.find(1);
        for (const auto& [count, times] : byCount) {
            const auto [wall, cpu] = times;
            const std::string what = Format("production line: %d x %s through the command line, one adapter each",
                                            count, plan.c_str());
            if (one != byCount.end() && one->second.first > 0) {
                const double ratio = wall / one->second.first;
                figures.push_back({what + " (batch wall / one flash's wall)",
                                   Format("%.3f s / %.3f s = %.4f", wall, one->second.first, ratio),
                                   Format("<= %.2f", kScaleRatioTarget), ratio <= kScaleRatioTarget});
            }
            figures.push_back({what + " (CPU per flash)", Format("%.3f s", cpu / count), "", true});
        }
    }
}

// A station of N adapters: its units per hour over N times one adapter's rate. One
// adapter's rate is its session's units over the time the link's sleeps alone take
// (the reference loop), and, for comparison, over the modeled time.
void AddStationFigures(const Run& run, const std::vector<std::string>& name, std::vector<Figure>& figures) {
    const int adapters = std::stoi(name[2]);
    const double wall = Counter(run, "wall_s");
    const double units = Counter(run, "units");
    const double perHour = units / wall * 3600;
    const double oneUnits = units / adapters;
    const double overReference = perHour / (adapters * oneUnits / Counter(run, "reference_s") * 3600);
    const double overModeled = perHour / (adapters * oneUnits / Counter(run, "modeled_s") * 3600);
    const std::string what = Format("station: %d adapter%s, %s at real speed", adapters, adapters == 1 ? "" : "s",
                                    name[1].c_str());
    figures.push_back({what + " (units per hour / N x one adapter's, by the reference loop)",
                       Format("%.0f / %d x %.0f = %.4f", perHour, adapters,
                              oneUnits / Counter(run, "reference_s") * 3600, overReference),
                       Format(">= %.2f", kStationRateTarget), overReference >= kStationRateTarget});
    figures.push_back({what + " (units per hour / N x one adapter's, by the modeled time)",
                       Format("%.0f / %d x %.0f = %.4f", perHour, adapters,
                              oneUnits / Counter(run, "modeled_s") * 3600, overModeled),
                       "", true});
    // Every adapter of the station flashes its units from the start to the end, so all
    // N are active the whole wall time: the process's CPU over its wall time, shared
    // out among them.
    const double cpu = Counter(run, "cpu_s");
    figures.push_back({what + " (CPU / wall)", Format("%.3f s / %.3f s = %.2f %%", cpu, wall, cpu / wall * 100),
                       "", true});
    figures.push_back({what + " (CPU per active adapter: CPU / wall / N)",
                       Format("%.2f %% of one core", cpu / wall / adapters * 100), "", true});
    // The process's peak resident memory shared out among its adapters; it includes
    // what the process holds whatever the number of adapters, which the station of one
    // adapter shows (see the figure of each adapter over the first below).
    const double rssKb = Counter(run, "max_rss_kb");
    figures.push_back({what + " (peak resident memory / N)",
                       Format("%.1f MB / %d = %.2f MB", rssKb / 1024, adapters, rssKb / 1024 / adapters), "", true});
}

// What each adapter over the first adds to a station's peak resident memory:
// (peak of N adapters - peak of one) / (N - 1), from the runs of the same plan.
void AddStationMemoryFigures(const std::map<std::string, std::map<int, double>>& rssByPlan,
                             std::vector<Figure>& figures) {
    for (const auto& [plan, byCount] : rssByPlan) {
        const auto one = byCount.find(1);
        if (one == byCount.end()) continue;
        for (const auto& [count, rssKb] : byCount) {
            if (count == 1) continue;
            figures.push_back({Format("station: %d adapters, %s at real speed (resident memory of each adapter over "
                                      "the first: (peak - one adapter's peak) / (N - 1))",
                                      count, plan.c_str()),
                               Format("(%.1f MB - %.1f MB) / %d = %.0f kB", rssKb / 1024, one->second / 1024,
                                      count - 1, (rssKb - one->second) / (count - 1)),
                               "", true});
        }
    }
}

// A long shift of units on one adapter: what the process holds after its last unit
// over what it held after its warm-up.
void AddSoakFigures(const Run& run, std::vector<Figure>& figures) {
    const double units = Counter(run, "units");
    const double growthMb = (Counter(run, "rss_end_kb") - Counter(run, "rss_start_kb")) / 1024;
    const double descriptors = Counter(run, "fds_end") - Counter(run, "fds_start");
    const std::string what = Format("station soak: %.0f units on the instant emulator", units);
    figures.push_back({what + " (units per second)", Format("%.0f /s", units / Counter(run, "wall_s")), "", true});
    figures.push_back({what + " (resident memory growth)",
                       Format("%.1f MB -> %.1f MB: %+.2f MB", Counter(run, "rss_start_kb") / 1024,
                              Counter(run, "rss_end_kb") / 1024, growthMb),
                       Format("< %.0f MB", kSoakGrowthTargetMb), growthMb < kSoakGrowthTargetMb});
    figures.push_back({what + " (open descriptors growth)",
                       Format("%.0f -> %.0f: %+.0f", Counter(run, "fds_start"), Counter(run, "fds_end"), descriptors),
                       "0", descriptors <= 0});
}

Figure IdleFigure(const Run& run, const std::vector<std::string>& name) {
    const double cpu = Counter(run, "cpu_s");
    const double wall = Counter(run, "wall_s");
    return {"station waiting on " + name[2] + " idle adapters (CPU / wall)",
            Format("%.3f s / %.3f s = %.2f %% of one core", cpu, wall, cpu / wall * 100),
            Format("< %.0f %%", kIdleCpuTarget * 100), cpu / wall < kIdleCpuTarget};
}

// The report over a run log: records per second of its CPU time (on a machine other
// builds share, its wall time says more about them; it is shown too), and its memory.
void AddReportFigures(const Run& run, const std::vector<std::string>& name, std::vector<Figure>& figures,
                      std::map<double, double>& rssByRecords) {
    const double records = Counter(run, "records");
    const double cpuRate = records / Counter(run, "cpu_s");
    figures.push_back({"report over a run log of " + name[2] + " records (records per CPU second; per wall second)",
                       Format("%.0f /s; %.0f /s", cpuRate, records / Counter(run, "wall_s")),
                       Format(">= %.0f /s", kReportRateTarget), cpuRate >= kReportRateTarget});
    figures.push_back({"report over a run log of " + name[2] + " records (peak resident memory)",
                       Format("%.1f MB", Counter(run, "max_rss_kb") / 1024), "", true});
    rssByRecords[records] = Counter(run, "max_rss_kb");
}

void AddReportMemoryFigure(const std::map<double, double>& rssByRecords, std::vector<Figure>& figures) {
    if (rssByRecords.size() < 2) return;
    const auto& [shortLog, shortRss] = *rssByRecords.begin();
    const auto& [longLog, longRss] = *rssByRecords.rbegin();
    const double ratio = longRss / shortRss;
    figures.push_back({Format("report: peak memory over %.0f records / over %.0f", longLog, shortLog),
                       Format("%.1f MB / %.1f MB = %.3f", longRss / 1024, shortRss / 1024, ratio),
                       Format("<= %.2f", kReportMemoryTarget), ratio <= kReportMemoryTarget});
}

}  // namespace

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.error_occurred) {
            errors_.push_back(run.benchmark_name() + ": " + run.error_message);
        } else if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
            runs_.push_back(run);  // repeated runs are reported by their median
        }
    }
}

std::vector<Figure> TableFigures(const std::vector<Run>& runs) {
    std::vector<Figure> figures;
    std::map<std::string, std::map<std::string, double>> wallByFrontEnd;  // plan -> front end -> s
    std::map<std::string, std::map<int, std::pair<double, double>>> batches;  // plan -> count -> wall, CPU
    std::map<double, double> reportRss;  // records -> peak resident kB
    std::map<std::string, std::map<int, double>> stationRss;  // plan -> adapters -> peak resident kB
    for (const auto& run : runs) {
        const auto name = NameParts(run);
        if (name[0] == "host") {
            figures.push_back(HostFigure(run, name));
        } else if (name[0] == "link") {
            figures.push_back(LinkFigure(run, name));
        } else if (name[0] == "scale") {
            batches[name[1]][std::stoi(name[2])] = {Counter(run, "wall_s"), Counter(run, "cpu_s")};
        } else if (name[0] == "station") {
            AddStationFigures(run, name, figures);
            stationRss[name[1]][std::stoi(name[2])] = Counter(run, "max_rss_kb");
        } else if (name[0] == "soak") {
            AddSoakFigures(run, figures);
        } else if (name[0] == "idle") {
            figures.push_back(IdleFigure(run, name));
        } else if (name[0] == "report") {
            AddReportFigures(run, name, figures, reportRss);
        } else if (name[0] == "real") {
            AddRealFigures(run, name, figures);
            wallByFrontEnd[name[1]][name[2]] = Counter(run, "wall_s");
        }
    }
    for (const auto& [plan, walls] : wallByFrontEnd) {
        const auto window = walls.find("window");
        const auto cli = walls.find("command line");
        if (window == walls.end() || cli == walls.end()) continue;
        const double ratio = window->second / cli->second;
        figures.push_back({"window over command line: " + plan + " at real speed (wall / wall)",
                           Format("%.3f s / %.3f s = %.4f", window->second, cli->second, ratio),
                           Format("<= %.2f", kWindowRatioTarget), ratio <= kWindowRatioTarget});
    }
    AddScaleFigures(batches, figures);
    AddStationMemoryFigures(stationRss, figures);
    AddReportMemoryFigure(reportRss, figures);
    return figures;
}

std::string MarkdownTable(const std::vector<Figure>& figures, const std::vector<std::string>& errors) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::string out = Format("Benchmarks of %s on %u cores\n\n", date, std::thread::hardware_concurrency());
    out += "| Measure | Value | Target | Met |\n|---|---|---|---|\n";
    for (const auto& f : figures) {
        out += "| " + f.measure + " | " + f.value + " | " + f.target + " | " +
               (f.target.empty() ? "" : f.met ? "yes" : "**no**") + " |\n";
    }
    for (const auto& e : errors) out += "\nFailed: " + e + "\n";
    return out;
}

}  // namespace vt::bench
