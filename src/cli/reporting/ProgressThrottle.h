#pragma once
// Decides when a progress display is redrawn: when the shown percentage crosses a
// step, and for a live bar also when a second has passed (so the times move on).

#include <chrono>
#include <optional>

namespace vt::cli {

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // `stepPercent`: the display moves in steps of this many percent.
    // `refresh`: redraw at least this often while nothing moves; none for output
    // that is read line by line.
    ProgressThrottle(int stepPercent, std::optional<Clock::duration> refresh)
        : stepPercent_(stepPercent), refresh_(refresh) {}

    // True when the value should be shown now. A `max` of 0 or less is never shown.
    bool Update(double value, double max, Clock::time_point now);
    // True when the last shown value is due for a redraw because time has passed.
    bool Due(Clock::time_point now) const;
    // Whole percent of value / max, clamped to 0..100.
    static int Percent(double value, double max);

private:
    int stepPercent_;
    std::optional<Clock::duration> refresh_;
    int lastStep_ = -1;
    double lastMax_ = 0;
    std::optional<Clock::time_point> lastShown_;
};

}  // namespace vt::cli
