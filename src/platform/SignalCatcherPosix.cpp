/*
 * Catches SIGINT, SIGTERM and SIGHUP with one sigaction handler whose only work is writing the
 * signal's number as a byte to the given descriptor, keeping errno as it was. The settings the
 * handler reads sit in lock-free atomics, and each signal's earlier disposition is saved so that
 * ReleaseStopSignals can put it back. CatchStopSignals first releases any earlier catching.
 */
#include "platform/SignalCatcher.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace vt::platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> wakeEnd{-1};
std::atomic<bool> secondEndsProgram{false};
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read and set from a signal handler");
// How each stop signal was handled before; touched by the program only.
struct sigaction previous[std::size(kStopSignals)];
bool catching = false;

extern "C" void OnStopSignal(int signalNumber) {
    // The exchange sets signalled on the first signal and returns true from the second on; the
    // default action is then restored and the signal raised again, ending the program as if it had
    // not been caught.
    if (secondEndsProgram.load() && signalled.exchange(true)) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const auto written = ::write(wakeEnd.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

void CatchStopSignals(const SignalCatching& how) {
    ReleaseStopSignals();
    wakeEnd = how.wakeEnd;
    secondEndsProgram = how.secondEndsProgram;
    signalled = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = how.restartCalls ? SA_RESTART : 0;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        ::sigaction(kStopSignals[i], &action, &previous[i]);
        // A signal that was ignored before gets its ignored disposition back straight away.
        if (previous[i].sa_handler == SIG_IGN) ::sigaction(kStopSignals[i], &previous[i], nullptr);
    }
    catching = true;
}

void ReleaseStopSignals() {
    if (!catching) return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous[i], nullptr);
    wakeEnd = -1;
    catching = false;
}

}  // namespace vt::platform
