#include "drivers/DriverChoice.h"

namespace vt {

// No libftdi1 on Windows: the vendor's ftd2xx.dll is the driver there.
std::span<const std::string_view> DriverNames() {
    static constexpr std::string_view kNames[] = {"auto", "d2xx", "emulator"};
    return kNames;
}

}  // namespace vt
