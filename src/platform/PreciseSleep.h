#pragma once
// Sleeping to an absolute instant with as little lateness as the platform allows: the
// emulator at real speed sleeps once per exchange, so every microsecond it wakes late
// is charged to the host.

#include <chrono>

namespace vt::platform {

// Asks the platform for its finest sleeps from now on (timer slack on Linux).
void PrepareForPreciseSleeps();
// Returns at `wake` or just after it; a signal arriving meanwhile does not cut it short.
void SleepUntil(std::chrono::steady_clock::time_point wake);

}  // namespace vt::platform
