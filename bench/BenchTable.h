#pragma once
// Turns the benchmark runs into one table of figures against their targets, printed
// after Google Benchmark's own output and written as Markdown.
//
// Runs are named CATEGORY/WHAT[/FRONT END] and carry counters per iteration:
//   host/...      exchanges                        (block engines)
//                 bytes_per_second                 (the decoder)
//   link/...      modeled_s, bound_s, wire_s       (the link model's times)
//   real/...      wall_s, modeled_s, reference_s, cpu_s, emulator_cpu_s, bare_cpu_s
//                                                  (a whole process at real speed, the
//                                                  reference loop of its sleeps, and the
//                                                  same session in the bench's process
//                                                  with no front end: the CPU inside the
//                                                  emulator's calls, and in all)
//   scale/PLAN/N  wall_s, cpu_s                    (N processes at once, one adapter each)
//   station/PLAN/N wall_s, modeled_s, reference_s, cpu_s, units, max_rss_kb
//                                                  (one station process on N adapters; the
//                                                  modeled and reference times are one
//                                                  adapter's session of the same units)
//   idle/station/N wall_s, cpu_s                   (a station waiting on N adapters)
//   soak/station/N units, wall_s, rss_start_kb, rss_end_kb, fds_start, fds_end
//                                                  (N units on one adapter of a station in
//                                                  this process, on the instant emulator)
//   report/run-log/N records, wall_s, cpu_s, max_rss_kb
//                                                  (vantorelle-cli report over a log of N records)

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vt::bench {

struct Figure {
    std::string measure;
    std::string value;
    std::string target;  // empty: reported only
    bool met = true;
};

// The figures of the runs, in run order, with "window over command line" for each
// real-speed flash that ran through both front ends.
std::vector<Figure> TableFigures(const std::vector<benchmark::BenchmarkReporter::Run>& runs);

// The table as Markdown, headed by the date and the machine's core count.
std::string MarkdownTable(const std::vector<Figure>& figures, const std::vector<std::string>& errors);

// Keeps Google Benchmark's console output and remembers every run for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::vector<Run>& Runs() const { return runs_; }
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    std::vector<Run> runs_;
    std::vector<std::string> errors_;
};

}  // namespace vt::bench
