/*
 * Supplies the POSIX window platform, naming libftdi, d2xx and the emulator.
 */
#include "form/WindowOptions.h"

namespace vt::form {

const WindowPlatform& ThisWindowPlatform() {
    static constexpr WindowPlatform kPosix{"libftdi, d2xx or emulator"};
    return kPosix;
}

}  // namespace vt::form
