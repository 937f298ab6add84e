/*
 * Returns the name gethostname reports, or an empty string when it fails.
 */
#include "platform/HostName.h"

#include <unistd.h>

namespace vt::platform {

std::string HostName() {
    char name[256] = {};
    // One byte short of the buffer, so the zeroed last byte always ends the name.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace vt::platform
