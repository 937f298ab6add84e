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

// nullptr and a one-line `error` when the name or the emulator text is bad, or the
// chosen backend cannot be loaded.
std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error);

}  // namespace vt
