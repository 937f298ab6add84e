#pragma once
// This computer's name, as a run log records it (HostNamePosix.cpp, HostNameWindows.cpp).

#include <string>

namespace vt::platform {

// Empty when the system will not say.
std::string HostName();

}  // namespace vt::platform
