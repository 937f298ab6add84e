#pragma once
// Picks the adapter driver backend for a front end: --driver NAME and --emulate[=SETUP]
// (which implies the emulator).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/AdapterDriver.h"
#include "emulator/EmulatorSpeed.h"

namespace vt {

struct DriverChoice {
    std::string name = "auto";                // one of DriverNames()
    std::optional<std::string> emulateSpec;   // set by --emulate; "" = the default set-up
    EmulatorSpeed emulatorSpeed = EmulatorSpeed::Instant;  // unless the set-up text says speed=
};

// The names --driver takes where this program is built: auto, then each backend the
// platform offers (platform data: DriverNamesPosix.cpp, DriverNamesWindows.cpp).
std::span<const std::string_view> DriverNames();
// DriverNames() as a message lists them: "auto, libftdi, d2xx or emulator".
std::string DriverNameList();

// Why CreateDriver made no driver: each asks the user for something else.
enum class DriverProblem {
    None,
    Choice,         // --driver names no backend here, or one that --emulate cannot go with
    Library,        // the library the chosen backend needs does not load
    NamedLibrary,   // the library named by kD2xxPathVariable does not load
    EmulatorSetup,  // the --emulate text is not understood
    EmulatorFile,   // a file the emulated set-up writes cannot be written
};

// nullptr and a one-line `error` when the name or the emulator text is bad, or the
// chosen backend cannot be loaded; `problem` says which.
std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error, DriverProblem& problem);
std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error);

// What to do when the platform's driver library does not load (platform data, beside
// DriverNames()).
std::string_view DriverLibraryAdvice();

}  // namespace vt
