#pragma once
// How fast the emulated link answers: at once (tests, --emulate on the command line)
// or at the real adapter's pace (the windows' --emulate, the benchmarks).

namespace vt {

enum class EmulatorSpeed { Instant, RealTime };

}  // namespace vt
