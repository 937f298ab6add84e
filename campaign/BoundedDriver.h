#pragma once
// A driver that passes every call on to another and ends the run once it has gone on
// too long: past a number of driver calls or past a point of the emulator's virtual
// clock. A procedure that loops for ever on a dead link is caught here, long before
// the wall-clock limit, and reported as a hang.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/ForwardingDriver.h"

namespace vt::campaign {

struct RunBounds {
    std::uint64_t maxCalls = 200'000;
    std::chrono::nanoseconds maxVirtualTime = std::chrono::minutes(30);
};

class BoundedDriver final : public ForwardingDriver {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    // Called once a bound is passed, with the reason; it must not return (the campaign
    // reports the hang and ends the run's process). If it does, the process aborts.
    using Overrun = std::function<void(const std::string& why)>;

    BoundedDriver(AdapterDriver& inner, Clock clock, RunBounds bounds, Overrun overrun)
        : ForwardingDriver(inner), clock_(std::move(clock)), bounds_(bounds), overrun_(std::move(overrun)) {}

    std::uint64_t Calls() const { return calls_; }

private:
    // Counts the call and checks both bounds before it is passed on.
    void Before(const char* call) noexcept override;

    Clock clock_;
    RunBounds bounds_;
    Overrun overrun_;
    std::uint64_t calls_ = 0;
};

}  // namespace vt::campaign
