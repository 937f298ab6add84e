#pragma once
// The console's Ctrl-C, Ctrl-Break and closing, for a window program that has a
// console (the one it joins to write a line where it was started): each is one
// request to end the program, posted to a window as kEndRequest, the same request its
// close box makes. Windows runs the handler on a thread of its own; the handler only
// posts, and the window's thread does the rest.
//
// Without a window to take them the events keep their default action (the program
// ends at once). A console that closes ends the program a few seconds later whatever
// the window does: the handler waits for the window's thread to end it first.

#include <windows.h>

namespace vt::win32 {

// Posted to the window that takes the console's events.
inline constexpr UINT kEndRequest = WM_APP + 1;

class ConsoleEndRequests {
public:
    // Routes the events to `window` while this object lives; the window that had them
    // before gets them back afterwards. Objects nest on one thread, the last one
    // made taking the events.
    explicit ConsoleEndRequests(HWND window);
    ~ConsoleEndRequests();
    ConsoleEndRequests(const ConsoleEndRequests&) = delete;
    ConsoleEndRequests& operator=(const ConsoleEndRequests&) = delete;

private:
    HWND previous_;
};

}  // namespace vt::win32
