#include "drivers/DriverChoice.h"

namespace vt {

// No libftdi1 on Windows: the vendor's ftd2xx.dll is the driver there.
std::span<const std::string_view> DriverNames() {
    static constexpr std::string_view kNames[] = {"auto", "d2xx", "emulator"};
    return kNames;
}

}  // namespace vt

namespace vt {

// Here the D2XX library is the only way to the adapters.
std::string_view DriverLibraryAdvice() {
    return "install the adapters' D2XX driver (Windows Update brings it when an adapter is first plugged in; "
           "README-windows.txt beside the programs says more), or add --emulate to try the updater without "
           "hardware.";
}

}  // namespace vt
