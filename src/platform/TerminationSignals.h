#pragma once
// SIGTERM, SIGHUP and SIGINT (Ctrl-C in the terminal that started it) as a request to
// close the window, on POSIX systems; a signal the program was started to ignore
// stays ignored. The handler only writes one byte to a socket; the view's event loop
// watches the other end (ReadableEnd) and passes each wake-up to Form::RequestClose,
// so nothing but that write ever runs inside the handler.

namespace vt::platform {

class TerminationSignals {
public:
    // Installs the handlers. One object at a time per process; the previous handlers
    // come back when it is destroyed. Where no socket can be had (no descriptors
    // left) nothing is installed and the signals keep their default action.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool Installed() const { return readEnd_ >= 0; }
    // Becomes readable when a signal has arrived; -1 when not installed.
    int ReadableEnd() const { return readEnd_; }
    // Empties the socket; the number of signals that had arrived.
    int Drain();

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

}  // namespace vt::platform
