/*
 * Decides when to show progress by comparing the current percentage step and maximum with the last
 * ones shown, and adds an optional timed redraw.
 */
#include "cli/reporting/ProgressThrottle.h"

#include <algorithm>
#include <cmath>

namespace vt::cli {

int ProgressThrottle::Percent(double value, double max) {
    if (max <= 0) return 0;
    // Floor, then clamp: a value past max shows 100 and a negative one shows 0.
    return std::clamp(static_cast<int>(std::floor(100.0 * value / max)), 0, 100);
}

bool ProgressThrottle::Update(double value, double max, Clock::time_point now) {
    if (max <= 0) return false;
    // With five-percent steps, 30 % and 34 % are both step 6.
    const int step = Percent(value, max) / stepPercent_;
    // A new maximum starts a new bar.
    const bool moved = step != lastStep_ || max != lastMax_;
    if (!moved && !Due(now)) return false;
    lastStep_ = step;
    lastMax_ = max;
    lastShown_ = now;
    return true;
}

bool ProgressThrottle::Due(Clock::time_point now) const {
    // Never due before the first show or without a refresh.
    return refresh_ && lastShown_ && now - *lastShown_ >= *refresh_;
}

}  // namespace vt::cli
