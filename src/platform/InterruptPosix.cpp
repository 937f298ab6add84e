#include "platform/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace vt::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The self-pipe: the handler writes the signal's number into it, the program reads
// it when it next looks. Created once, kept for the life of the process.
int selfPipe[2] = {-1, -1};
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
int firstSignal = 0;  // read from the pipe; touched by the program only

extern "C" void OnStopSignal(int signalNumber) {
    // A second request ends the program at once, by the signal that came.
    if (signalled.exchange(true)) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    const ssize_t ignored = ::write(selfPipe[1], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

bool CreateSelfPipe() {
    if (selfPipe[0] >= 0) return true;
    if (::pipe(selfPipe) != 0) return false;
    for (const int fd : selfPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

// How each stop signal was handled before the handler was installed.
struct sigaction previous[std::size(kStopSignals)];

void Handle(int signalNumber, void (*handler)(int), struct sigaction* before) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a confirmation prompt waiting for input returns at once.
    action.sa_flags = 0;
    sigaction(signalNumber, &action, before);
}

// Takes what the handler wrote; only the first signal counts.
void DrainSelfPipe() {
    char byte = 0;
    while (selfPipe[0] >= 0 && ::read(selfPipe[0], &byte, 1) == 1) {
        if (firstSignal == 0) firstSignal = static_cast<unsigned char>(byte);
    }
}

std::string NameOf(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
        return "Ctrl-C";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signalNumber);
    }
}

}  // namespace

void InstallInterruptHandler() {
    DrainSelfPipe();
    firstSignal = 0;
    signalled = false;
    // Without the pipe there is no way to be told: the default handling stays.
    if (!CreateSelfPipe()) return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        Handle(kStopSignals[i], OnStopSignal, &previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (previous[i].sa_handler == SIG_IGN) sigaction(kStopSignals[i], &previous[i], nullptr);
    }
}

void RemoveInterruptHandler() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        const bool ignored = previous[i].sa_handler == SIG_IGN;
        Handle(kStopSignals[i], ignored ? SIG_IGN : SIG_DFL, nullptr);
    }
}

bool InterruptRequested() {
    DrainSelfPipe();
    return firstSignal != 0;
}

StopRequest FirstInterrupt() {
    if (!InterruptRequested()) return {};
    // As a shell reports a program ended by the signal.
    return {NameOf(firstSignal), 128 + firstSignal};
}

void KeepRunningWhenOutputCloses() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vt::cli
