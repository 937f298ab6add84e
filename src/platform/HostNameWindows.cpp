/*
 * Returns the DNS host name Windows reports, cut to the length the call writes back into size, or
 * an empty string on failure.
 */
#include "platform/HostName.h"

#include <windows.h>

namespace vt::platform {

std::string HostName() {
    char name[256] = {};
    DWORD size = static_cast<DWORD>(sizeof name);
    if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return {};
    return std::string(name, size);
}

}  // namespace vt::platform
