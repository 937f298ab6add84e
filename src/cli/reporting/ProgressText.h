#pragma once
// The text of one progress display: a bar for a terminal, a line for a log.

#include <chrono>
#include <string>
#include <string_view>

namespace vt::cli {

// The narrowest terminal the bar is fitted to; narrower ones get this width's bar.
constexpr int kMinimumColumns = 20;

// "[#######.............]  35%  00:04 elapsed  00:07 left"; the time left is
// "--:--" until the first block is done. The bar is at most 30 marks wide.
std::string ProgressBarText(double value, double max, std::chrono::steady_clock::duration elapsed);
// The same fitted to a terminal `columns` wide: shorter than `columns` (so the
// cursor never wraps and a carriage return redraws it in place), dropping the
// elapsed time, then the time left, and narrowing the bar as the width shrinks.
std::string ProgressBarText(double value, double max, std::chrono::steady_clock::duration elapsed, int columns);
// "Flashing:  35% (774/2212)  00:04 elapsed  00:07 left"
std::string ProgressLineText(std::string_view activity, double value, double max,
                             std::chrono::steady_clock::duration elapsed);
// Minutes and seconds, "mm:ss"; hours are added in front when there are any.
std::string FormatDuration(std::chrono::steady_clock::duration d);

}  // namespace vt::cli
