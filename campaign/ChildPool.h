#pragma once
// Runs each campaign run in a forked process of its own, a few at a time, so that a
// crash or a hang costs one run and not the campaign. A run's process writes its
// report to a pipe; its standard output and error go to a second pipe, kept for the
// campaign to show when the run crashed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "RunReport.h"

namespace vt::campaign {

struct ChildResult {
    std::uint64_t run = 0;
    RunReport report;
    std::string output;  // what the process wrote on stdout and stderr (the first 64 KiB)
};

class ChildPool {
public:
    // Runs in the forked process: does run `run` and returns its report.
    using Work = std::function<RunReport(std::uint64_t run, int reportFd)>;
    using Done = std::function<void(const ChildResult&)>;

    ChildPool(int jobs, std::chrono::milliseconds wallLimit) : jobs_(jobs < 1 ? 1 : jobs), wallLimit_(wallLimit) {}

    // Runs `first` to `first + count - 1`; `done` is called in this process, in the
    // order the runs end. A process that dies on a signal, exits non-zero or leaves no
    // whole report is a crash; one still running at the wall-clock limit is killed
    // and is a hang.
    void RunAll(std::uint64_t first, std::uint64_t count, const Work& work, const Done& done);

    // For the work: writes `report` to `reportFd`.
    static void SendReport(int reportFd, const RunReport& report);

private:
    int jobs_;
    std::chrono::milliseconds wallLimit_;
};

}  // namespace vt::campaign
