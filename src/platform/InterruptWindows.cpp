#include "platform/Interrupt.h"

#include <windows.h>

#include <atomic>
#include <csignal>

// Windows delivers Ctrl-C, Ctrl-Break and the console's closing as console control
// events, each on a thread of its own that the system starts for the handler. The
// handler only records which event came first; the program looks at it between steps,
// as it reads the self-pipe on Linux. Every one of them is the same stop request, and
// the program ends with the status a shell gives a program stopped by Ctrl-C.

namespace vt::platform {
namespace {

constexpr int kNone = -1;

std::atomic<int> firstEvent{kNone};
static_assert(std::atomic<int>::is_always_lock_free, "the event is recorded from the handler's thread");

BOOL WINAPI OnControlEvent(DWORD event) {
    int none = kNone;
    const bool again = !firstEvent.compare_exchange_strong(none, static_cast<int>(event));
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // A second press falls through to the default handler, which ends the program.
        return again ? FALSE : TRUE;
    default:
        // The console is closing (or the user logging off): the process ends as soon
        // as this handler returns, so it never returns. The main thread stops before
        // its next exchange, closes the adapter and exits, which ends this thread too;
        // Windows allows it a few seconds for that.
        Sleep(INFINITE);
        return TRUE;
    }
}

const char* NameOf(int event) {
    switch (event) {
    case CTRL_C_EVENT:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
        return "the console's closing";
    default:
        return "the session's end";
    }
}

}  // namespace

void InstallInterruptHandler() {
    firstEvent = kNone;
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void RemoveInterruptHandler() { SetConsoleCtrlHandler(OnControlEvent, FALSE); }

bool InterruptRequested() { return firstEvent.load() != kNone; }

void RequestInterrupt() {
    int none = kNone;
    firstEvent.compare_exchange_strong(none, CTRL_C_EVENT);
}

StopRequest FirstInterrupt() {
    const int event = firstEvent.load();
    if (event == kNone) return {};
    return {NameOf(event), 128 + SIGINT};  // as a shell reports Ctrl-C, as on Linux
}

// Windows has no signal for a reader that went away: a write to a closed pipe fails
// with ERROR_NO_DATA (the C library's EPIPE and EINVAL) and the program goes on, so
// output written after that is lost and the command runs to its end.
void KeepRunningWhenOutputCloses() {}

}  // namespace vt::platform
