#pragma once
// The warnings an adapter listing carries, worded for the user who has to act on them.

#include <string>
#include <string_view>

namespace vt {

// The udev rules file that grants access to the three adapters on Linux.
constexpr std::string_view kUdevRulesFile = "60-vantorelle-adapters.rules";

// The user may not open the adapter: names the rules file to install.
std::string PermissionNote();
// Another program or driver holds the adapter.
std::string BusyNote();
// The vendor's library found the adapter but could not open it.
std::string D2xxBlockedNote();

}  // namespace vt
