#pragma once
// The text of one progress display: a bar for a terminal, a line for a log.

#include <chrono>
#include <string>

namespace vt::cli {

// "[#######.............]  35%  00:04 elapsed  00:07 left"; the time left is
// "--:--" until the first block is done.
std::string ProgressBarText(double value, double max, std::chrono::steady_clock::duration elapsed);
// "Flashing:  35% (774/2212)  00:04 elapsed"
std::string ProgressLineText(double value, double max, std::chrono::steady_clock::duration elapsed);
// Minutes and seconds, "mm:ss"; hours are added in front when there are any.
std::string FormatDuration(std::chrono::steady_clock::duration d);

}  // namespace vt::cli
