#pragma once
// Picks the adapter driver backend for a front end: --driver auto|libftdi|d2xx|emulator
// and --emulate[=SETUP] (which implies the emulator).

#include <memory>
#include <optional>
#include <string>

#include "core/AdapterDriver.h"
#include "emulator/EmulatorSpeed.h"

namespace vt {

struct DriverChoice {
    std::string name = "auto";                // auto, libftdi, d2xx or emulator
    std::optional<std::string> emulateSpec;   // set by --emulate; "" = the default set-up
    EmulatorSpeed emulatorSpeed = EmulatorSpeed::Instant;  // unless the set-up text says speed=
};

// nullptr and a one-line `error` when the name or the emulator text is bad, or the
// chosen backend cannot be loaded.
std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error);

}  // namespace vt
