#pragma once
// An emulated set-up and its one-line text form, e.g.
//   "device=12,adapter=serial,faults=noreply@3;split@5,seed=7"
// Comma-separated key=value pairs; numbers in decimal or 0x hex. The keys are listed
// in docs/emulator.md.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatedDevice.h"
#include "emulator/EmulatorSpeed.h"
#include "emulator/FaultScript.h"
#include "emulator/PlugPlan.h"
#include "emulator/UnitSequence.h"
#include "link/VDPModule.h"

namespace vt::emu {

// The pairs as written; a missing pair is filled in by BuildSetup.
struct SetupText {
    std::optional<int> deviceKey;
    std::optional<std::uint8_t> typeCode;
    std::optional<std::uint8_t> cpuCode;
    std::optional<std::uint8_t> installedVersion;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> interfacePair;
    std::optional<std::uint32_t> words;
    std::optional<Addressing> addressing;
    std::optional<std::vector<AdapterKindCode>> adapters;  // empty: none attached
    std::vector<AdapterAccess> adapterAccess;              // one per adapter, as written
    std::optional<EmulatorSpeed> speed;
    std::uint64_t seed = 1;
    FaultScript faults;
    std::string dumpPath;
    std::string callsPath;
    std::vector<std::vector<UnitSpec>> units;
    std::map<std::size_t, PlugPlan> plugs;
};

// A set-up ready to run.
struct EmulatorSetup {
    DeviceConfig device;
    std::vector<AdapterKindCode> adapters{kDeviceProgrammer};  // attached, in this order
    // Whether each may be opened (kind:busy, kind:denied); missing entries are free.
    std::vector<AdapterAccess> adapterAccess;
    EmulatorSpeed speed = EmulatorSpeed::Instant;
    std::uint64_t seed = 1;
    FaultScript faults;
    std::string dumpPath;   // where the memory goes when the adapter is closed; "" = nowhere
    std::string callsPath;  // where the record of driver calls goes then; "" = nowhere
    // Units that come and go on each adapter instead of one device that is always
    // there: one list per adapter, or one list for every adapter; empty: none.
    std::vector<std::vector<UnitSpec>> units;
    // When adapters are plugged in, by their index; one not named is there all along.
    std::map<std::size_t, PlugPlan> plugs;
    // The time the plug plans count; empty: the wall clock since the process's first
    // emulator (tests set a clock of their own).
    PlugClock plugClock;
};

// False and a one-line message naming the offending pair on bad input.
bool ParseSetupText(std::string_view text, SetupText& parsed, std::string& error);

// Fills in what the text leaves out: the profile of device=KEY (or of the type
// byte's catalogue key, or of key 1), then every explicit pair over it. The
// addressing follows the CPU code unless given: word up to 14, byte from 15.
EmulatorSetup BuildSetup(const SetupText& parsed, EmulatorSpeed defaultSpeed);

// Both steps; nullopt and a one-line message on bad input.
std::optional<EmulatorSetup> ParseEmulatorSetup(std::string_view text, EmulatorSpeed defaultSpeed,
                                                std::string& error);

}  // namespace vt::emu
