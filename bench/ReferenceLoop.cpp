#include "ReferenceLoop.h"

#include <algorithm>

#include "platform/PreciseSleep.h"

namespace vt::bench {

std::chrono::duration<double> RunReferenceLoop(const std::vector<std::chrono::nanoseconds>& waits) {
    using Clock = std::chrono::steady_clock;
    platform::PrepareForPreciseSleeps();
    const auto start = Clock::now();
    std::chrono::nanoseconds clock{0};
    for (const auto wait : waits) {
        // Where the emulated clock would stand: never behind the wall clock.
        clock = std::max(clock, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start));
        clock += wait;
        platform::SleepUntil(start + clock);
    }
    return Clock::now() - start;
}

}  // namespace vt::bench
