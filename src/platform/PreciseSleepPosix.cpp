#include "platform/PreciseSleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace vt::platform {

void PrepareForPreciseSleeps() {
    // The kernel's default timer slack would add tens of microseconds to every wait.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

void SleepUntil(std::chrono::steady_clock::time_point wake) {
    // steady_clock counts CLOCK_MONOTONIC; an absolute sleep does not wake later by
    // the time spent computing a relative one.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
    timespec until{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace vt::platform
