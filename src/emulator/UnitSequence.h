#pragma once
// Units that come and go on an emulated adapter, as on a production bench: each one
// is put on the adapter after a pause, answers while it is there, and is taken away
// once the host has finished with it and gone back to waiting (two hellos in a row;
// whatever the host asks it after that does not keep it), or earlier when its script
// says so.
//
// Text form (the value of units=): the units of each adapter separated by ',', the
// adapters' lists by '|' (one list serves every adapter). A unit is
//   KEY[@PAUSE][(ITEMS)]
// KEY a catalogue key; PAUSE the milliseconds before it appears, counted from the
// moment the unit before it left (from the start for the first); ITEMS a fault script
// whose exchanges are counted from the unit's first, plus
//   stay@MS      it stays MS milliseconds after the host went back to waiting
//   takeaway@N   it is taken away right after its exchange N (mid-flash)
//   disconnect@N the adapter itself is unplugged after the unit's exchange N

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatedDevice.h"
#include "emulator/FaultScript.h"

namespace vt::emu {

constexpr std::uint32_t kDefaultUnitPauseMs = 1000;
constexpr std::uint32_t kDefaultUnitStayMs = 500;
// A unit the host never gets past the hello with is taken away after this long.
constexpr std::uint32_t kUnservedUnitLifeMs = 2000;

struct UnitSpec {
    std::uint8_t key = 1;
    std::uint32_t pauseMs = kDefaultUnitPauseMs;
    std::uint32_t stayMs = kDefaultUnitStayMs;
    std::optional<std::uint32_t> takeAwayAfter;
    FaultScript faults;

    bool operator==(const UnitSpec&) const = default;
};

// One list per adapter, or a single list that every adapter gets. False and the
// reason on bad input.
bool ParseUnitSequences(std::string_view text, std::vector<std::vector<UnitSpec>>& sequences, std::string& why);

// A unit as it was, for tests: its key, its memory when it left (or now; empty for a
// unit older than the latest UnitLine::kUnitsWithMemory), whether it is still on the
// adapter and how many writes reached it.
struct UnitSnapshot {
    std::uint8_t key;
    std::vector<std::uint8_t> memory;
    std::uint32_t exchanges;
    bool present;
    std::uint32_t writes = 0;  // write requests that reached it, stored or refused
};

// The units of one adapter over time. Times are the emulator's clock.
class UnitLine {
public:
    // Called as each unit leaves, with its number on the line (1 for the first) and
    // its memory then.
    using Leaving = std::function<void(std::size_t number, const std::vector<std::uint8_t>& memory)>;
    // The latest units that keep their memory in Snapshots(): a long run of units
    // keeps a bounded amount.
    static constexpr std::size_t kUnitsWithMemory = 128;

    UnitLine(std::vector<UnitSpec> specs, std::uint64_t seed, Leaving leaving = {});

    // The unit on the adapter at `t`, after the departures and arrivals due by then;
    // nullptr when there is none.
    EmulatedDevice* UnitAt(std::chrono::nanoseconds t);
    // The fault of the present unit's next exchange, which it counts.
    FaultKind NextExchange();
    // After the present unit answered a request that reached it at `t`.
    void Answered(std::span<const std::uint8_t> request, std::chrono::nanoseconds t);
    // True once a unit's script unplugged the adapter.
    bool AdapterUnplugged() const { return unplugged_; }

    std::vector<UnitSnapshot> Snapshots() const;
    // The unit on the adapter now and its number on the line; nullptr when none.
    const EmulatedDevice* Present() const { return present_ ? &*present_ : nullptr; }
    std::size_t PresentNumber() const { return next_; }
    // No unit is on the adapter and none is to come.
    bool Over() const { return !present_ && next_ >= specs_.size(); }

private:
    void Leave(std::chrono::nanoseconds t);

    std::vector<UnitSpec> specs_;
    std::uint64_t seed_;
    Leaving leaving_;
    std::size_t next_ = 0;  // the spec of the next unit to appear
    std::optional<EmulatedDevice> present_;
    std::optional<FaultPlan> plan_;
    std::uint8_t presentKey_ = 0;
    std::chrono::nanoseconds appearAt_;
    std::chrono::nanoseconds leaveAt_;
    std::uint32_t exchanges_ = 0;
    std::uint32_t writes_ = 0;
    bool served_ = false;
    bool done_ = false;  // the host went back to waiting after serving it
    bool lastWasHello_ = false;
    bool unplugged_ = false;
    std::vector<UnitSnapshot> gone_;
};

}  // namespace vt::emu
