/*
 * Runs numbered work items, each in its own forked child, keeping at most jobs_ children alive at
 * once. Each child gets a report pipe, which carries its serialized RunReport, and an output pipe,
 * which takes its standard output and error. The parent polls every open read end, drains whatever
 * arrived, and kills any child still holding a pipe open at its wall-clock deadline. A child whose
 * pipes have both reached end of file, or that was killed, is reaped, and its report text and exit
 * status become the ChildResult handed to the done callback.
 */
#include "ChildPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vt::campaign {
namespace {

using Clock = std::chrono::steady_clock;
// Per-child cap on kept output; bytes past it are still read and dropped, so a chatty child never
// blocks on a full pipe.
constexpr std::size_t kOutputKept = 64 * 1024;

struct Child {
    std::uint64_t run = 0;
    pid_t pid = -1;
    // Both descriptors are set to -1 once closed at end of file.
    int reportFd = -1;  // read ends
    int outputFd = -1;
    std::string report;
    std::string output;
    Clock::time_point deadline;
    // Set when the deadline passes with a pipe still open; Finish then reports a hang whatever the
    // report held.
    bool killed = false;
};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // An error or a zero-byte write ends the write silently; only EINTR is retried.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void MakePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

Child Start(std::uint64_t run, const ChildPool::Work& work, std::chrono::milliseconds wallLimit) {
    int report[2], output[2];
    MakePipe(report);
    MakePipe(output);
    // Flushed before fork so that buffered text is not copied into the child and written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        close(report[0]);
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[1]);
        const RunReport r = work(run, report[1]);
        ChildPool::SendReport(report[1], r);
        close(report[1]);
        _exit(0);  // no exit handlers: they belong to the campaign's process
    }
    // The parent keeps only the read ends, so end of file arrives once the child has closed or
    // exited.
    close(report[1]);
    close(output[1]);
    Child child;
    child.run = run;
    child.pid = pid;
    child.reportFd = report[0];
    child.outputFd = output[0];
    child.deadline = Clock::now() + wallLimit;
    return child;
}

// Reads what is there; closes the descriptor at end of file.
void Drain(int& fd, std::string& into, std::size_t keep) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Interrupted or would-block reads keep the descriptor; end of file or any other error closes
    // it.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        close(fd);
        fd = -1;
        return;
    }
    // With keep 65536, 65000 bytes kept and 4096 read, room is 536, so 536 bytes are appended.
    const std::size_t room = keep > into.size() ? keep - into.size() : 0;
    into.append(buffer, std::min(room, static_cast<std::size_t>(n)));
}

std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = sigabbrev_np(sig);
        return "killed by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

ChildResult Finish(Child& child, std::chrono::milliseconds wallLimit) {
    if (child.reportFd >= 0) close(child.reportFd);
    if (child.outputFd >= 0) close(child.outputFd);
    int status = 0;
    // Reaps the child, retrying if a signal interrupts the wait.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult result;
    result.run = child.run;
    result.output = std::move(child.output);
    if (child.killed) {
        result.report.verdict = Verdict::Hang;
        result.report.detail = "still running at the wall-clock limit of " + std::to_string(wallLimit.count()) +
                               " ms; killed";
        return result;
    }
    const auto parsed = Deserialize(child.report);
    // Success needs both a parsed report and exit status 0; anything else is a crash, keeping the
    // parsed stage when there is one.
    if (parsed && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.report = *parsed;
        return result;
    }
    result.report.verdict = Verdict::Crash;
    if (parsed) result.report.stage = parsed->stage;
    result.report.detail = DescribeStatus(status) + (parsed ? "" : ", no whole report");
    return result;
}

}  // namespace

void ChildPool::SendReport(int reportFd, const RunReport& report) { WriteAll(reportFd, Serialize(report)); }

void ChildPool::RunAll(std::uint64_t first, std::uint64_t count, const Work& work, const Done& done) {
    std::vector<Child> running;
    std::uint64_t next = first;
    const std::uint64_t end = first + count;
    while (next < end || !running.empty()) {
        while (static_cast<int>(running.size()) < jobs_ && next < end) running.push_back(Start(next++, work, wallLimit_));

        std::vector<pollfd> fds;
        // Parallel to fds, mapping each poll entry back to its child and pipe.
        std::vector<std::pair<std::size_t, bool>> owners;  // child index, report pipe?
        auto nearest = Clock::time_point::max();
        for (std::size_t i = 0; i < running.size(); ++i) {
            const Child& c = running[i];
            if (c.reportFd >= 0) fds.push_back({c.reportFd, POLLIN, 0}), owners.emplace_back(i, true);
            if (c.outputFd >= 0) fds.push_back({c.outputFd, POLLIN, 0}), owners.emplace_back(i, false);
            nearest = std::min(nearest, c.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now()).count();
        // The extra millisecond makes up for duration_cast truncating, so poll does not wake just
        // short of the deadline: 250.4 ms left gives a 251 ms timeout. A passed deadline gives 0,
        // and the timeout never exceeds one second.
        const int timeout = static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000));
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            // End of file shows up as readiness here, so Drain sees it and closes the descriptor.
            if (fds[k].revents == 0) continue;
            Child& c = running[owners[k].first];
            if (owners[k].second) Drain(c.reportFd, c.report, SIZE_MAX);
            else Drain(c.outputFd, c.output, kOutputKept);
        }

        const auto now = Clock::now();
        for (std::size_t i = 0; i < running.size();) {
            Child& c = running[i];
            const bool closed = c.reportFd < 0 && c.outputFd < 0;
            // A child whose pipes have already closed is finished normally even past its deadline.
            if (!closed && now >= c.deadline) {
                kill(c.pid, SIGKILL);
                c.killed = true;
            }
            if (closed || c.killed) {
                done(Finish(c, wallLimit_));
                // i is not advanced, since erasing shifts the next child into this slot.
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
}

}  // namespace vt::campaign
