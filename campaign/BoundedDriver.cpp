/*
 * Implements the check that each forwarded driver call makes first: the call is counted, then the
 * call bound is tested before the virtual clock is read.
 */
#include "BoundedDriver.h"

#include <cstdlib>

namespace vt::campaign {

void BoundedDriver::Before(const char* call) noexcept {
    ++calls_;
    std::string why;
    if (calls_ > bounds_.maxCalls) {
        why = "more than " + std::to_string(bounds_.maxCalls) + " driver calls";
    } else if (const auto now = clock_(); now > bounds_.maxVirtualTime) {
        why = "virtual clock past " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bounds_.maxVirtualTime).count()) + " s";
    } else {
        return;
    }
    overrun_(why + " (at " + call + ")");
    // Reached only if the overrun handler returns.
    std::abort();
}

}  // namespace vt::campaign
