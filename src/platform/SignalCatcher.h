#pragma once
// The one catcher of the stop signals (SIGINT, SIGTERM, SIGHUP) on POSIX systems,
// under the command line's stop requests (Interrupt.h), the window's close requests
// (TerminationSignals.h) and the device server's stop. The handler only writes the
// signal's number, one byte, to the descriptor it was given; the program reads it
// when it next looks. A signal the program was started to ignore (nohup, a background
// job) stays ignored. One catching at a time per process.

namespace vt::platform {

struct SignalCatching {
    int wakeEnd;             // written one byte per signal, its number; non-blocking
    bool restartCalls;       // a call the signal interrupts goes on (an event loop) or returns (a prompt)
    bool secondEndsProgram;  // a second signal ends the program at once, the default way
};

void CatchStopSignals(const SignalCatching& how);
// Puts back the handling the signals had before.
void ReleaseStopSignals();

}  // namespace vt::platform
