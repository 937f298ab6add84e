#pragma once
// The system's own wording of a Windows error code ("The specified module could not
// be found."), without the line break it ends with; "error N" when the system has
// none. Windows only (SystemErrorTextWindows.cpp): POSIX has strerror.

#include <string>

namespace vt::platform {

std::string SystemErrorText(unsigned long code);

}  // namespace vt::platform
