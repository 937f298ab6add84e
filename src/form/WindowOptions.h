#pragma once
// The window's command line, the same on every platform: the options of the option
// table that the windows read (--emulate[=SETUP], --driver NAME, --adapter SERIAL,
// --help, --version), spelled, checked and refused as the command line does. Every
// option is optional; without any the window behaves as it always has: the first
// adapter found, the window on it. The emulated link runs at real-time speed unless
// the set-up says speed=.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/DriverChoice.h"

namespace vt::form {

struct WindowOptions {
    DriverChoice driver{.name = "auto", .emulateSpec = std::nullopt, .emulatorSpeed = EmulatorSpeed::RealTime};
    std::optional<std::string> adapterSerial;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. False with a one-line `error` for an
// unknown option or a word that is none, a missing or empty value, or an option given
// twice.
bool ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options, std::string& error);

std::string WindowUsage(const std::string& program);
// The usage text's first line, shown after a bad option.
std::string WindowUsageLine(const std::string& program);
std::string WindowVersionLine(const std::string& program);

}  // namespace vt::form
