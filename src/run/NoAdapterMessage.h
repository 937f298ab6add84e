#pragma once
// The message the updater shows when none of the three adapters can be opened, as
// the window shows it at start-up.

#include <string_view>

namespace vt::cli {

inline constexpr std::string_view kNoAdapterTitle = "Hardware Not Present";
inline constexpr std::string_view kNoAdapterText = "Serial Link, VDP, or Telemetry Station not found!";

}  // namespace vt::cli
