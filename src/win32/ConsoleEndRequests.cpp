#include "win32/ConsoleEndRequests.h"

#include <atomic>

namespace vt::win32 {
namespace {

std::atomic<HWND> routedTo{nullptr};
static_assert(std::atomic<HWND>::is_always_lock_free, "read from the handler's thread");

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const HWND window = routedTo.load();
    if (window == nullptr || !PostMessageW(window, kEndRequest, 0, 0)) return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The console is closing: Windows ends the process as soon as this returns, so it
    // never returns, and the window's thread ends the program as its close box would.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

ConsoleEndRequests::ConsoleEndRequests(HWND window) : previous_(routedTo.exchange(window)) {
    static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != FALSE;
    (void)installed;
}

ConsoleEndRequests::~ConsoleEndRequests() { routedTo.store(previous_); }

}  // namespace vt::win32
