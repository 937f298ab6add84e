#pragma once
// The window's command line, the same on every platform. Every option is optional;
// without any the window behaves as it always has: the first adapter found, the
// window on it.
//   --emulate[=SETUP] the emulated adapter and device (the emulator's text form);
//                     the link runs at real-time speed unless SETUP says speed=
//   --driver NAME     the adapter driver backend (WindowPlatform says which)
//   --adapter SERIAL  the attached adapter with this USB serial number, of any kind
//   --help, --version

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/DriverChoice.h"

namespace vt::form {

// What differs between the platforms the window is built for: the driver backends
// it can load (Windows has no libftdi1).
struct WindowPlatform {
    std::string_view driverNames;  // beside auto, as the usage text and the --driver message list them
};
// The platform this program is built for (WindowPlatformPosix.cpp, ...Windows.cpp).
const WindowPlatform& ThisWindowPlatform();

struct WindowOptions {
    DriverChoice driver{.name = "auto", .emulateSpec = std::nullopt, .emulatorSpeed = EmulatorSpeed::RealTime};
    std::optional<std::string> adapterSerial;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. False with a one-line `error` for an
// unknown option or a missing value.
bool ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options, std::string& error);

std::string WindowUsage(const std::string& program);
// The usage text's first line, shown after a bad option.
std::string WindowUsageLine(const std::string& program);
std::string WindowVersionLine(const std::string& program);

}  // namespace vt::form
