/*
 * Always builds a LibftdiDriver on the system libftdi1; `error` stays untouched.
 */
#include "drivers/LibftdiBackend.h"

#include "drivers/LibftdiDriver.h"

namespace vt {

std::unique_ptr<AdapterDriver> CreateLibftdiBackend(std::string&) { return std::make_unique<LibftdiDriver>(); }

}  // namespace vt
