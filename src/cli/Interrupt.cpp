/*
 * Turns the first SIGINT into a flag that InterruptRequested reports and a second into the default
 * action. InstallInterruptHandler clears the flag and has to run before the operation that polls
 * it; RemoveInterruptHandler restores the default.
 */
#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace vt::cli {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

constexpr char kStopping[] = "\nStopping after the exchange under way (Ctrl-C again to quit at once)...\n";

extern "C" void OnInterrupt(int signalNumber) {
    // exchange returns the old value, so only a second press gets here: restoring SIG_DFL and
    // raising the signal again ends the process as an unhandled SIGINT would.
    if (interrupted.exchange(true)) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    // Only async-signal-safe calls here.
    const ssize_t ignored = ::write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
    (void)ignored;
}

}  // namespace

void InstallInterruptHandler() {
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a confirmation prompt waiting for input returns at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

void RemoveInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return interrupted.load(); }

}  // namespace vt::cli
