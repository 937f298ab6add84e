#pragma once
// The libftdi1 backend where it is built. The Windows build has none: there the
// vendor's D2XX library is the driver, and libftdi1 would need libusb's own driver
// installed in place of the vendor's.

#include <memory>
#include <string>

#include "core/AdapterDriver.h"

namespace vt {

// nullptr and a one-line `error` where the backend is not part of the build.
std::unique_ptr<AdapterDriver> CreateLibftdiBackend(std::string& error);

}  // namespace vt
