#pragma once
// A box that the program ends after, shown before its window is: the refusal of a
// second copy, "Hardware Not Present", and a D2XX driver that does not load. Whatever
// asks the program to end while one is up ends it as the box's OK would, with the exit
// status the program has after that OK:
// - the console's Ctrl-C, Ctrl-Break or closing (ConsoleEndRequests) dismiss the box;
// - the session's end ends the program at once with that status, because Windows ends
//   a process as soon as its windows have answered WM_ENDSESSION, before the box could
//   return. Nothing is open while a start-up box is up (no adapter; the single-copy
//   mutex goes with the process), so nothing else is left to do.

#include <windows.h>

#include <string_view>

#include "form/FormView.h"

namespace vt::win32 {

// The window program's exit statuses.
inline constexpr int kExitClosed = 0;
inline constexpr int kExitWindowNotShown = 1;  // no adapter, or another copy runs
inline constexpr int kExitUsage = 2;           // a bad option, or a driver library that does not load

// MessageBoxW's flags for `box`: one OK button; the refusal of a second copy has the
// stop icon and stays on top of all.
UINT BoxFlags(const form::Box& box);

// Shows `box` without an owner and returns when it has been dismissed (or ends the
// program with `exitStatus`, above).
void ShowStartupBox(const form::Box& box, int exitStatus);

// The box for a D2XX library that does not load; `reason` is the loader's one line.
form::Box D2xxMissingBox(std::string_view reason);

}  // namespace vt::win32
