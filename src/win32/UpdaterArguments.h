#pragma once
// The window's command line on Windows, the same options as on Linux:
//   --emulate[=SPEC]  the emulated adapter and device (the emulator's text form);
//                     the link runs at real-time speed unless SPEC says speed=
//   --driver NAME     the adapter driver backend: auto, d2xx or emulator
//   --help, --version

#include <string>
#include <vector>

#include "drivers/DriverChoice.h"

namespace vt::win32 {

struct UpdaterArguments {
    DriverChoice driver{.name = "auto", .emulateSpec = std::nullopt, .emulatorSpeed = EmulatorSpeed::RealTime};
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. False with a one-line `error` for an
// unknown option or a missing value.
bool ParseUpdaterArguments(const std::vector<std::string>& arguments, UpdaterArguments& parsed, std::string& error);
std::string UpdaterUsage(const std::string& program);

}  // namespace vt::win32
