#pragma once
// identify and flash: open the adapter, identify the device, and for flash confirm
// and write it, as the window's buttons would; the adapter is closed on every way out.

#include <iosfwd>

#include "options/Options.h"
#include "run/Reporter.h"

namespace vt::cli {

struct Console {
    std::istream& input;   // answers to the confirmation
    std::ostream& prompt;  // where the question is asked
    bool interactive;      // the input is a terminal someone can answer at
};

// Returns the exit status; every outcome has been reported through `reporter`.
int RunDeviceCommand(const Options& options, Reporter& reporter, Console& console);

}  // namespace vt::cli
