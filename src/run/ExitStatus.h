#pragma once
// The command line's exit statuses. Scripts rely on them; change none.

namespace vt::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,       // a failure the updater reported (a message line on stderr); the device is unchanged
    kExitUsage = 2,         // bad command line, bad emulator text, flash refused without --yes
    kExitNoAdapter = 3,     // no adapter attached (or not the one named), or it cannot be opened
    kExitPartlyWritten = 4, // failed after writing began: the device is partly written
    // A stop request ends a run with 128 + the signal's number, whatever the device holds.
    kExitInterrupted = 130, // Ctrl-C: 128 + SIGINT, as a shell reports it (SIGTERM 143, SIGHUP 129)
};

}  // namespace vt::cli
