/*
 * Builds progress text from a value, its maximum and the elapsed time. The bar and the percentage
 * both come from ProgressThrottle::Percent, so they always agree. The time left is extrapolated
 * from the elapsed time at the current rate. The fitted bar tries three tails from longest to
 * shortest and takes the first that leaves room for a bar of at least ten marks.
 */
#include "cli/reporting/ProgressText.h"

#include <algorithm>
#include <cstdio>

#include "cli/reporting/ProgressThrottle.h"

namespace vt::cli {
namespace {

constexpr int kBarWidth = 30;
constexpr int kNarrowestBar = 10;

std::string Percentage(double value, double max) {
    // "%3d%%" is at most "100%" plus its terminator, five bytes of eight.
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", ProgressThrottle::Percent(value, max));
    return text;
}

std::string TimeLeft(double value, double max, std::chrono::steady_clock::duration elapsed) {
    // A zero value would divide by zero and a value past max would give a negative time, so both
    // show "--:--".
    if (value <= 0 || value > max) return "--:-- left";
    // Left = elapsed × (max − value) / value: 4 s at 774 of 2212 gives 4 × 1438 / 774 ≈ 7.4 s,
    // shown as "00:07".
    const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed * ((max - value) / value));
    return FormatDuration(left) + " left";
}

std::string Bar(double value, double max, int width) {
    // Integer arithmetic: 35 % of a 30-mark bar fills 10 marks; the percent is clamped, so filled
    // never exceeds width.
    const int filled = ProgressThrottle::Percent(value, max) * width / 100;
    std::string bar(1, '[');
    bar.append(filled, '#').append(width - filled, '.').append("] ");
    return bar;
}

}  // namespace

std::string FormatDuration(std::chrono::steady_clock::duration d) {
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    // A negative duration shows as 00:00.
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
    return Bar(value, max, kBarWidth) + Percentage(value, max) + "  " + FormatDuration(elapsed) + " elapsed  " +
           TimeLeft(value, max, elapsed);
}

std::string ProgressBarText(double value, double max, std::chrono::steady_clock::duration elapsed, int columns) {
    // The last column stays empty: writing into it makes some terminals wrap.
    const int room = std::max(columns, kMinimumColumns) - 1;
    const std::string percent = Percentage(value, max);
    const std::string tails[] = {
        percent + "  " + FormatDuration(elapsed) + " elapsed  " + TimeLeft(value, max, elapsed),
        percent + "  " + TimeLeft(value, max, elapsed),
        percent,
    };
    for (const auto& tail : tails) {
        // Example at 40 columns: room 39; the full tail is 31 characters, leaving 5, too narrow;
        // the tail without the elapsed time is 16, leaving a 20-mark bar.
        const int width = std::min(kBarWidth, room - 3 - static_cast<int>(tail.size()));  // "[", "] "
        // The last tail, the bare percentage, is taken whatever width is left, with a bar of at
        // least one mark.
        if (width >= kNarrowestBar || &tail == &tails[2]) return Bar(value, max, std::max(width, 1)) + tail;
    }
    return percent;
}

std::string ProgressLineText(std::string_view activity, double value, double max,
                             std::chrono::steady_clock::duration elapsed) {
    char counts[64];
    // %.0f rounds the counts to whole numbers.
    std::snprintf(counts, sizeof counts, " (%.0f/%.0f)  ", value, max);
    return std::string(activity) + ": " + Percentage(value, max) + counts + FormatDuration(elapsed) + " elapsed  " +
           TimeLeft(value, max, elapsed);
}

}  // namespace vt::cli
