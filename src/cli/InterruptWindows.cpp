#include "cli/Interrupt.h"

#include <windows.h>

#include <atomic>

// Windows delivers Ctrl-C, Ctrl-Break and the console's closing as console control
// events, each on a thread of its own that the system starts for the handler. The
// handler only sets the flag the main loop reads, as the signal handler does on Linux.

namespace vt::cli {
namespace {

std::atomic<bool> interrupted{false};

constexpr char kStopping[] = "\nStopping after the exchange under way (Ctrl-C again to quit at once)...\n";

BOOL WINAPI OnControlEvent(DWORD event) {
    const bool again = interrupted.exchange(true);
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
        // A second press falls through to the default handler, which ends the program.
        if (again) return FALSE;
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kStopping, sizeof kStopping - 1, &written, nullptr);
        return TRUE;
    }
    default:
        // The console is closing (or the user logging off): the process ends as soon
        // as this handler returns, so it never returns. The main thread stops after
        // the exchange under way, closes the adapter and exits, which ends this thread
        // too; Windows allows it a few seconds for that.
        Sleep(INFINITE);
        return TRUE;
    }
}

}  // namespace

void InstallInterruptHandler() {
    interrupted = false;
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void RemoveInterruptHandler() { SetConsoleCtrlHandler(OnControlEvent, FALSE); }

bool InterruptRequested() { return interrupted.load(); }

}  // namespace vt::cli
