#include "platform/Interrupt.h"

#include <csignal>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/SignalCatcher.h"

namespace vt::platform {
namespace {

// The self-pipe the catcher writes each signal's number into. Created once, kept for
// the life of the process.
int selfPipe[2] = {-1, -1};
int firstSignal = 0;  // read from the pipe; touched by the program only

bool CreateSelfPipe() {
    if (selfPipe[0] >= 0) return true;
    if (::pipe(selfPipe) != 0) return false;
    for (const int fd : selfPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

// Takes what the handler wrote; only the first signal counts.
void DrainSelfPipe() {
    char byte = 0;
    while (selfPipe[0] >= 0 && ::read(selfPipe[0], &byte, 1) == 1) {
        if (firstSignal == 0) firstSignal = static_cast<unsigned char>(byte);
    }
}

// Each stop signal as the user knows it.
constexpr std::pair<int, const char*> kSignalNames[] = {{SIGINT, "Ctrl-C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

std::string NameOf(int signalNumber) {
    for (const auto& [number, name] : kSignalNames) {
        if (number == signalNumber) return name;
    }
    return "signal " + std::to_string(signalNumber);
}

}  // namespace

void InstallInterruptHandler() {
    DrainSelfPipe();
    firstSignal = 0;
    // Without the pipe there is no way to be told: the default handling stays.
    if (!CreateSelfPipe()) return;
    // No restart: a confirmation prompt waiting for input returns at once.
    CatchStopSignals({selfPipe[1], /*restartCalls=*/false, /*secondEndsProgram=*/true});
}

void RemoveInterruptHandler() { ReleaseStopSignals(); }

bool InterruptRequested() {
    DrainSelfPipe();
    return firstSignal != 0;
}

StopRequest FirstInterrupt() {
    if (!InterruptRequested()) return {};
    // As a shell reports a program ended by the signal.
    return {NameOf(firstSignal), 128 + firstSignal};
}

void RequestInterrupt() {
    // Through the pipe, as the handler records a signal: the first request counts.
    const char byte = SIGINT;
    if (!CreateSelfPipe()) return;
    // A pipe too full to take it already holds a request.
    if (::write(selfPipe[1], &byte, 1) != 1) return;
}

void KeepRunningWhenOutputCloses() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vt::platform
