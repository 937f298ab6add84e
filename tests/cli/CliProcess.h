#pragma once
// Runs the built vantorelle-cli as a child process and collects what it printed.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vt::test {

struct CliRun {
    int exitStatus = -1;  // 128 + signal number when the child was killed by a signal
    bool killedAtDeadline = false;  // it was still running at CliRunOptions::deadline
    std::string out;
    std::string err;

    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

struct CliRunOptions {
    std::string input;  // written to the child's standard input, which is then closed
    // stdin and stdout on a pseudo-terminal instead of pipes (stderr stays a pipe).
    bool terminal = false;
    // Called with the child's pid and everything it has printed on stdout so far,
    // each time more arrives.
    std::function<void(pid_t, const std::string&)> onOutput;
    // The same for stderr (on Windows called from the thread that reads it).
    std::function<void(pid_t, const std::string&)> onErrorOutput;
    // When set, a child still running this long after its start is killed, so that a
    // program that hangs fails the test instead of stopping the test run.
    std::chrono::milliseconds deadline{0};
    // NAME=value entries added to (or replacing those of) the test's environment.
    std::vector<std::string> environment;
    // Called when the child has stopped itself (the emulator's signal@N:STOP); the
    // child is continued when it returns.
    std::function<void()> whileStopped;
    // The reader of the child's stdout goes away while the child is stopped.
    bool closeOutputWhileStopped = false;
    // The reader of the child's stdout goes away once the first output has come.
    bool closeOutputAfterFirstOutput = false;
    // When set, the child's stdout is this file (a device such as /dev/full too),
    // opened for writing, instead of a pipe; CliRun::out stays empty. Linux only.
    std::string outputPath;
};

CliRun RunCli(const std::vector<std::string>& args, const CliRunOptions& options = {});

// Presses Ctrl-C at the child, as a user at its terminal would (SIGINT on Linux, a
// Ctrl-C event in the child's console on Windows).
void InterruptCli(pid_t pid);

// Whether RunCli can give the child a terminal (`CliRunOptions::terminal`): a
// pseudo-terminal on Linux. Windows' pseudo console redraws what the child writes in
// its own escape sequences, so the child's bytes cannot be checked as written.
bool TerminalRunsSupported();

// Splits on '\n'; a last line without one is kept.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace vt::test
