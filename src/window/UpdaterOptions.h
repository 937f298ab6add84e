#pragma once
// The updater's command line. Every option is optional; without any the updater
// behaves as it always has: the first adapter found, the window on it.
//   --emulate[=SPEC]  the emulated adapter and device (the emulator's text form);
//                     the link runs at real-time speed unless SPEC says speed=
//   --driver NAME     the adapter driver backend: auto, libftdi, d2xx or emulator
//   --help, --version

#include <QStringList>
#include <string>

#include "drivers/DriverChoice.h"

namespace vt::window {

struct UpdaterOptions {
    DriverChoice driver{.name = "auto", .emulateSpec = std::nullopt, .emulatorSpeed = EmulatorSpeed::RealTime};
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. False with a one-line `error` for an
// unknown option or a missing value.
bool ParseUpdaterOptions(const QStringList& arguments, UpdaterOptions& options, std::string& error);

std::string UpdaterUsage(const std::string& program);
// The usage text's first line, shown after a bad option.
std::string UpdaterUsageLine(const std::string& program);
std::string UpdaterVersionLine(const std::string& program);

}  // namespace vt::window
