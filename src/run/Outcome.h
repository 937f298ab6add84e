#pragma once
// How a device command ended, and what the user should try next.

#include <string>
#include <string_view>

#include "run/ExitStatus.h"
#include "core/Context.h"
#include "drivers/DriverChoice.h"
#include "platform/Interrupt.h"

namespace vt::cli {

// What to try after a failure; each kind of trouble has its own advice.
enum class Hint {
    None,
    NoAdapter,      // nothing attached, for a command that would open an adapter
    NoneListed,     // `list` found none of the three kinds
    UnknownSerial,  // --adapter names no attached adapter, or names none at all
    SerialTwice,    // a station was given the same --adapter twice
    Permission,     // attached but may not be opened (or the system does not say why)
    AdapterInUse,   // attached but held by another program
    ChooseAdapter,  // adapters are attached, but which one is meant is not known
    StationChoice,  // a station without --adapter or --all found several adapters
    NameEachAdapter,  // the backend cannot list without opening: each must be named
    NoSerial,       // the only adapter has no serial, and a station names adapters by it
    DriverChoice,   // --driver names no backend, or one that --emulate cannot go with
    DriverLibrary,  // the driver library the backend needs does not load
    NamedLibrary,   // the library named in the environment does not load
    EmulatorSetup,  // the --emulate text is not understood
    EmulatorFile,   // a file the emulator would write cannot be written there
    NeedsYes,       // flash would ask, and nobody is there to answer
    LogFile,        // the --log file cannot be opened for appending
    LogRecord,      // the run's record did not reach the log
    OutputFile,     // read's FILE cannot be written
    DumpToTerminal, // read - with a terminal on standard output
    NoCarriedImage, // the updater carries no image for the device
    LostLink,       // the USB link went away
    SilentDevice,   // the adapter answers, the device does not
    NotFlashable,   // the device is refused for what it is
    RefusedImage,   // the --image file does not fit the device
    PartlyWritten,  // a flash stopped part-way
    NotMatching,    // verify found differences
};

struct Outcome {
    int status = kExitSuccess;
    std::string text;  // success text, or the front end's own error line
    Hint hint = Hint::None;
    // Why no adapter was opened, for programs: "noneAttached", "notAttached",
    // "ambiguous", "inUse", "noPermission", "cannotOpen"; empty otherwise.
    std::string adapterProblem = {};
    // The updater's message box for this failure, as the window shows it, to be shown
    // before `text`; no title: none.
    std::string_view messageTitle = {};
    std::string_view messageText = {};
};

// A stop request (Ctrl-C, SIGTERM, SIGHUP) that ended a command before anything was
// written: the request's own exit status and a line naming it.
Outcome Stopped(const platform::StopRequest& stop);
// The same for the first stop request that came to this process.
Outcome Stopped();

// Where the USB link itself failed, the advice for it rather than `hint`: the last
// driver call failed with a driver error (not a reply that ended short, which is the
// device keeping silent) and the adapter does not answer a purge either. Looked at
// only after a failure that blames the device.
Hint BlameTheLink(Context& c, Hint hint);

// The one line of advice for `hint`; empty for Hint::None.
std::string_view HintText(Hint hint);
// The advice after a message box that identification or a read showed, by its title.
Hint HintForMessage(std::string_view title);
// The advice when no driver backend could be made, by why.
Hint HintForDriver(DriverProblem problem);

}  // namespace vt::cli
