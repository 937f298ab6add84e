/*
 * Builds the fixed warning sentences that adapter listings carry; none of them looks at the
 * adapter itself.
 */
#include "drivers/AdapterNotes.h"

namespace vt {

std::string PermissionNote() {
    // Names the rules file for both an installed package and a source tree. It ends with the
    // replug, because new udev rules do not apply to an adapter that is already attached.
    return "no permission to open it: install the udev rules file " + std::string(kUdevRulesFile) +
           " (the package puts it in /lib/udev/rules.d; from a source tree copy packaging/" +
           std::string(kUdevRulesFile) +
           " to /etc/udev/rules.d and run 'udevadm control --reload'), then unplug and replug the adapter";
}

std::string BusyNote() {
    return "it is in use by another program, or held by a serial driver that could not be detached";
}

std::string D2xxBlockedNote() {
#if defined(__linux__)
    // Which sentence is used is fixed when the program is built, and each platform's sentence
    // names its own likely holder of the adapter.
    return "the vendor's library cannot open it: the system serial driver (ftdi_sio) may hold it "
           "('sudo rmmod ftdi_sio' frees it), or you lack permission (install the udev rules file " +
           std::string(kUdevRulesFile) + ")";
#elif defined(__APPLE__)
    return "the vendor's library cannot open it: the system's FTDI serial driver may have claimed it "
           "first; unplug the adapter, stop that driver, and plug it in again";
#else
    return "the vendor's library cannot open it: another program may be using it";
#endif
}

}  // namespace vt
