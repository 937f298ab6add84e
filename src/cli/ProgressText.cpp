/*
 * Builds progress texts from a done count and a total. ProgressThrottle::Percent gives both the
 * percentage shown and the filled part of the bar, and every time goes through FormatDuration, so
 * the bar and the line round the same way.
 */
#include "cli/ProgressText.h"

#include <cstdio>

#include "cli/ProgressThrottle.h"

namespace vt::cli {
namespace {

constexpr int kBarWidth = 30;

std::string Percentage(double value, double max) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", ProgressThrottle::Percent(value, max));
    return text;
}

}  // namespace

// Negative durations show as 00:00. For example, 125 seconds gives 02:05 and 3725 seconds gives
// 1:02:05 (3725 / 3600 = 1, 3725 / 60 % 60 = 2, 3725 % 60 = 5).
std::string FormatDuration(std::chrono::steady_clock::duration d) {
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    const long long seconds = total < 0 ? 0 : total;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

std::string ProgressBarText(double value, double max, std::chrono::steady_clock::duration elapsed) {
    // At 35 percent, 35 * 30 / 100 = 10 of the 30 cells are filled, since integer division rounds
    // down.
    const int filled = ProgressThrottle::Percent(value, max) * kBarWidth / 100;
    std::string bar(1, '[');
    bar.append(filled, '#').append(kBarWidth - filled, '.').append("] ");
    bar += Percentage(value, max) + "  " + FormatDuration(elapsed) + " elapsed  ";
    // The time left scales the elapsed time by the share still to do: 4 s for 774 of 2212 gives 4
    // * 1438 / 774, about 7 s. A zero value or one past max has no estimate.
    if (value > 0 && value <= max) {
        const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed * ((max - value) / value));
        bar += FormatDuration(left) + " left";
    } else {
        bar += "--:-- left";
    }
    return bar;
}

std::string ProgressLineText(double value, double max, std::chrono::steady_clock::duration elapsed) {
    char counts[64];
    std::snprintf(counts, sizeof counts, " (%.0f/%.0f)  ", value, max);
    return "Flashing: " + Percentage(value, max) + counts + FormatDuration(elapsed) + " elapsed";
}

}  // namespace vt::cli
