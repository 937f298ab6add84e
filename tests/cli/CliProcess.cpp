// Runs the built vantorelle-cli through POSIX calls: posix_spawn, pipes or a
// pseudo-terminal, poll.

#include "cli/CliProcess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment array, which ChildEnvironment copies for the child.
extern char** environ;

namespace vt::test {
namespace {

// Setup failures reach the caller of RunCli as a std::runtime_error reading "<what> failed".
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// Reads what is there; false at end of file (or a closed pseudo-terminal).
bool Drain(int fd, std::string& into) {
    std::array<char, 4096> buffer;
    // One read of at most 4096 bytes per call; the poll loop calls again while more is ready.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(n));
        return true;
    }
    // An interrupted read keeps the stream open, while any other error or a zero-byte read counts
    // as closed.
    return n < 0 && errno == EINTR;
}

// The test's environment with `extra` NAME=value entries added or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // The name keeps its '=', so "PATH=/bin" gives "PATH=": an extra "PATH=/x" replaces it,
        // but "PATHX=1" does not.
        const auto name = entry.substr(0, entry.find('=') + 1);
        const bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const auto& x) { return x.starts_with(name); });
        if (!replaced) entries.push_back(entry);
    }
    // The extra entries come after the kept ones, in the order given.
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

}  // namespace

void InterruptCli(pid_t pid) { ::kill(pid, SIGINT); }

bool TerminalRunsSupported() { return true; }

CliRun RunCli(const std::vector<std::string>& args, const CliRunOptions& options) {
    int inPipe[2], outPipe[2], errPipe[2];
    Check(::pipe(errPipe) == 0, "pipe");
    int master = -1;
    int childIn = -1, childOut = -1, parentIn = -1, parentOut = -1;
    // In a terminal run, the child's stdin and stdout are the same slave descriptor, and the
    // parent both writes and reads the master.
    if (options.terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0, "posix_openpt");
        childIn = childOut = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        Check(childIn >= 0, "open pts");
        parentIn = parentOut = master;
    } else {
        Check(::pipe(inPipe) == 0, "pipe");
        childIn = inPipe[0];
        parentIn = inPipe[1];
        // With an output file, parentOut stays -1, so the loop below only drains stderr.
        if (options.outputPath.empty()) {
            Check(::pipe(outPipe) == 0, "pipe");
            childOut = outPipe[1];
            parentOut = outPipe[0];
        } else {
            childOut = ::open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            Check(childOut >= 0, "open the output file");
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in order: each descriptor is duplicated onto 0, 1 or 2 before the closes
    // below drop the originals in the child. If the child kept parent ends open, stdin would never
    // reach end of file.
    posix_spawn_file_actions_adddup2(&actions, childIn, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childOut, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    for (int fd : {childIn, childOut, errPipe[0], errPipe[1], parentIn, parentOut}) {
        if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
    }

    std::vector<std::string> argv{VT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // cargv and envp point into the strings of argv and environment, which must live until
    // posix_spawn returns.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    auto environment = ChildEnvironment(options.environment);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, VT_CLI_PATH, &actions, nullptr, cargv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Check(spawned == 0, "posix_spawn");
    ::close(errPipe[1]);
    if (options.terminal) {
        ::close(childIn);
    } else {
        ::close(childIn);
        ::close(childOut);
    }

    // All input is written before any output is read.
    if (!options.input.empty()) {
        Check(::write(parentIn, options.input.data(), options.input.size()) ==
                  static_cast<ssize_t>(options.input.size()),
              "write to child");
    }
    // The master stays open in a terminal run, because stdout is read from it too.
    if (!options.terminal) ::close(parentIn);

    CliRun run;
    bool outOpen = parentOut >= 0, errOpen = true;
    // Polling every 10 ms lets waitpid with WUNTRACED notice the child stopping itself.
    const bool watchStops = options.whileStopped || options.closeOutputWhileStopped;
    int status = 0;
    bool reaped = false;
    const auto killAt = std::chrono::steady_clock::now() + options.deadline;
    while (outOpen || errOpen) {
        int waitMs = watchStops ? 10 : -1;
        if (options.deadline.count() > 0 && !run.killedAtDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);
                run.killedAtDeadline = true;
            }
            // Without stop watching, poll waits until the deadline plus 1 ms, e.g. 251 ms when 250
            // remain. After the kill, it blocks until SIGKILL closes the streams.
            waitMs = waitMs < 0 ? static_cast<int>(std::max<long long>(left.count(), 0) + 1) : waitMs;
        }
        // Entries with fd -1 are ignored by poll.
        std::array<pollfd, 2> fds{{{outOpen ? parentOut : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), waitMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watchStops && !reaped && ::waitpid(pid, &status, WNOHANG | WUNTRACED) == pid) {
            // A child that exited rather than stopped is already reaped here, so its status is
            // kept and the final waitpid is skipped.
            reaped = !WIFSTOPPED(status);
            if (reaped) continue;
            if (options.closeOutputWhileStopped && outOpen) {
                ::close(parentOut);
                parentOut = -1;
                outOpen = false;
            }
            // The callback runs while the child is stopped; only afterwards does SIGCONT resume
            // it.
            if (options.whileStopped) options.whileStopped();
            ::kill(pid, SIGCONT);
        }
        if (outOpen && fds[0].revents != 0) {
            const auto before = run.out.size();
            outOpen = Drain(parentOut, run.out);
            // onOutput receives everything gathered so far, not only the new chunk.
            if (options.onOutput && run.out.size() != before) options.onOutput(pid, run.out);
            if (options.closeOutputAfterFirstOutput && outOpen && !run.out.empty()) {
                ::close(parentOut);
                parentOut = -1;
                outOpen = false;
            }
        }
        if (errOpen && fds[1].revents != 0) {
            const auto before = run.err.size();
            errOpen = Drain(errPipe[0], run.err);
            if (options.onErrorOutput && run.err.size() != before) options.onErrorOutput(pid, run.err);
        }
    }
    // parentOut is -1 if the file case or one of the early closes already dropped it.
    if (parentOut >= 0) ::close(parentOut);
    ::close(errPipe[0]);

    while (!reaped && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its code, e.g. 2; a signal death gives 128 plus the signal, e.g. SIGKILL
    // gives 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace vt::test
