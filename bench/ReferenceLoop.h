#pragma once
// The machine's share of a real-speed run. The emulated link at real speed sleeps to
// the instant each reply arrives; a machine whose timer wakes late makes every such
// sleep longer, whatever the updater does. The reference loop makes the same sleeps,
// the same way (an absolute sleep from where the clock stands, which a late wake-up
// pushes on), and nothing else: a run's wall time over the loop's is what the updater
// itself adds.

#include <chrono>
#include <vector>

namespace vt::bench {

// Sleeps `waits` one after the other as the emulator does; returns the wall time taken.
std::chrono::duration<double> RunReferenceLoop(const std::vector<std::chrono::nanoseconds>& waits);

}  // namespace vt::bench
