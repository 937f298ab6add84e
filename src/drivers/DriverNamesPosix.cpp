#include "drivers/DriverChoice.h"

namespace vt {

std::span<const std::string_view> DriverNames() {
    static constexpr std::string_view kNames[] = {"auto", "libftdi", "d2xx", "emulator"};
    return kNames;
}

}  // namespace vt

namespace vt {

// Here the D2XX library is only loaded when asked for: libftdi1 needs none of it.
std::string_view DriverLibraryAdvice() {
    return "install the D2XX library (libftd2xx.so) where the system's loader finds it, or leave out "
           "--driver d2xx: the libftdi backend needs no extra library.";
}

}  // namespace vt
