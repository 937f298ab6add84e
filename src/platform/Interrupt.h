#pragma once
// Requests from outside to stop while the adapter is open: Ctrl-C, and where the
// platform has them the termination and hang-up signals (a closed terminal). The
// first request only asks the running operation to stop: a flash stops before its
// next exchange, anything else at its next step, and the adapter is closed on the
// way out. A second request, of any kind, ends the program at once, the default way.
//
// Only the arrival of a request is recorded when it comes; the program looks at it
// between steps. Everything platform-specific lives behind these calls.

#include <string>

namespace vt::platform {

struct StopRequest {
    std::string name;    // as the user knows it: "Ctrl-C", "SIGTERM", "SIGHUP"; empty when none came
    int exitStatus = 0;  // what the program ends with after stopping for it
};

void InstallInterruptHandler();
// Puts back the default handling of every stop request (a signal the program was
// started to ignore, as under nohup, is never handled and stays ignored).
void RemoveInterruptHandler();
// True once a stop request has come since the handler was installed.
bool InterruptRequested();
// The first stop request since the handler was installed.
StopRequest FirstInterrupt();
// A stop request from within the program, taken as Ctrl-C (a watchdog, a test).
void RequestInterrupt();

// A reader of the output that goes away (a closed pipe or socket) must not end the
// program half-way through a flash: a write to it then fails instead, and the
// program goes on. Called once at start.
void KeepRunningWhenOutputCloses();

}  // namespace vt::platform
