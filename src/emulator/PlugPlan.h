#pragma once
// When an emulated adapter is plugged in, for the station's adapters that come and go.
//
// Text form (the value of plug=): one plan per adapter, joined by '+':
//   N@FROM[-TO][@FROM[-TO]]...
// N the adapter's place in adapter= (1 for EMU1); each @FROM[-TO] a span in
// milliseconds, counted from the emulator's start, during which it is plugged in (no
// TO: for good). An adapter without a plan is plugged in all along.
//
// Plugging is the operator's hand, not the link: it follows the wall clock at either
// speed, and every emulator of one process counts from the same start, so the one
// that lists the adapters and the ones that drive them agree on what is plugged in.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::emu {

struct PlugSpan {
    std::chrono::milliseconds from{0};
    std::optional<std::chrono::milliseconds> to;  // nullopt: stays plugged in

    bool operator==(const PlugSpan&) const = default;
};

// The spans of one adapter, in time order; empty: plugged in all along.
using PlugPlan = std::vector<PlugSpan>;

// Plans by the adapter's index (0 for EMU1). False and the reason on bad input.
bool ParsePlugPlans(std::string_view text, std::map<std::size_t, PlugPlan>& plans, std::string& why);

// Which span of `plan` holds `t`: a plug-in counts from 0 (an adapter plugged in
// all along is always in span 0). nullopt while it is unplugged.
std::optional<std::size_t> PlugSpanAt(const PlugPlan& plan, std::chrono::milliseconds t);

// The time since the emulator's start, for plugging.
using PlugClock = std::function<std::chrono::milliseconds()>;

// The wall clock since the first emulator of this process was made.
std::chrono::milliseconds SinceFirstEmulator();

}  // namespace vt::emu
