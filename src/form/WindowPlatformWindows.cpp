#include "form/WindowOptions.h"

namespace vt::form {

// No libftdi1 on Windows: the vendor's ftd2xx.dll is the driver there.
const WindowPlatform& ThisWindowPlatform() {
    static constexpr WindowPlatform kWindows{"d2xx or emulator"};
    return kWindows;
}

}  // namespace vt::form
