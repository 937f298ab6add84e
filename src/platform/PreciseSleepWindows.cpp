#include "platform/PreciseSleep.h"

#include <windows.h>

#include <thread>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vt::platform {
namespace {

// A high-resolution waitable timer (Windows 10 1803 and later) wakes within a fraction
// of a millisecond; a plain sleep rounds up to the scheduler's tick of about 15.6 ms,
// which would stretch every emulated exchange.
HANDLE PreciseTimer() {
    static const HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    return timer;
}

}  // namespace

void PrepareForPreciseSleeps() { PreciseTimer(); }

void SleepUntil(std::chrono::steady_clock::time_point wake) {
    const auto left = wake - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    const HANDLE timer = PreciseTimer();
    // Relative due times are negative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(left).count();
    if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0) {
        return;
    }
    std::this_thread::sleep_until(wake);
}

}  // namespace vt::platform
