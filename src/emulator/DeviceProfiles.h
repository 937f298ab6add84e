#pragma once
// Realistic emulated devices, one per catalogue key: the type byte, a CPU code of the
// family, an interface pair the updater accepts, the memory size and addressing of
// the row, and memory holding an older firmware than the one the updater carries.

#include <cstdint>

#include "emulator/EmulatedDevice.h"

namespace vt::emu {

// A key without a catalogue row gets the device of key 1 with that type byte.
DeviceConfig DeviceProfile(std::uint8_t key);

// The version one step older: v2.4 -> v2.3, v3.0 -> v2.9; v0.0 stays v0.0.
std::uint8_t OlderVersion(std::uint8_t version);

}  // namespace vt::emu
