// When the progress display is redrawn, and what the bar says about time.

#include <gtest/gtest.h>

#include "cli/reporting/ProgressText.h"
#include "cli/reporting/ProgressThrottle.h"

namespace vt::cli {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressThrottle::Clock;

TEST(ProgressThrottle, ABarRedrawsWhenItMovesOrASecondHasPassed) {
    ProgressThrottle bar(1, 1s);
    const Clock::time_point t0{};
    EXPECT_FALSE(bar.Update(0, 0, t0)) << "no maximum yet";
    EXPECT_TRUE(bar.Update(0, 2212, t0));
    EXPECT_FALSE(bar.Update(10, 2212, t0 + 100ms)) << "still 0 %";
    EXPECT_TRUE(bar.Update(23, 2212, t0 + 200ms)) << "1 %";
    // The last draw was at 200 ms, so 1100 ms is only 900 ms later and 1200 ms is the first moment
    // a full second has passed.
    EXPECT_FALSE(bar.Due(t0 + 1100ms));
    EXPECT_TRUE(bar.Due(t0 + 1200ms));
    EXPECT_TRUE(bar.Update(24, 2212, t0 + 1200ms)) << "a second since the last draw";
}

TEST(ProgressThrottle, LinesComeOnlyEveryFivePercentWhateverTheTime) {
    ProgressThrottle lines(5, std::nullopt);
    const Clock::time_point t0{};
    int shown = 0;
    for (int value = 0; value <= 2212; ++value) {
        // Each value advances the clock a second, so this shows that with no interval, time never
        // forces a line.
        if (lines.Update(value, 2212, t0 + value * 1s)) ++shown;
    }
    EXPECT_EQ(shown, 21);  // 0, 5, ..., 100
    EXPECT_FALSE(lines.Due(t0 + 10000s));
}

TEST(ProgressText, TimeLeftFollowsTheRateSoFar) {
    // Ten seconds for 25 % leaves 75 % at the same rate, 30 s; 25 % of 30 cells is 7.5, drawn as
    // 7.
    EXPECT_EQ(ProgressBarText(25, 100, 10s), "[#######.......................]  25%  00:10 elapsed  00:30 left");
    // With nothing done yet there is no rate, so the time left shows as dashes.
    EXPECT_EQ(ProgressBarText(0, 100, 3s), "[..............................]   0%  00:03 elapsed  --:-- left");
    // 3725 s is 1 h 2 min 5 s, and the hours field appears only here.
    EXPECT_EQ(ProgressBarText(100, 100, 3725s), "[##############################] 100%  1:02:05 elapsed  00:00 left");
}

}  // namespace
}  // namespace vt::cli
