#include "drivers/DriverChoice.h"

namespace vt {

std::span<const std::string_view> DriverNames() {
    static constexpr std::string_view kNames[] = {"auto", "libftdi", "d2xx", "emulator"};
    return kNames;
}

}  // namespace vt
