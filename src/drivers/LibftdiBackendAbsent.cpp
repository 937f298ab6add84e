/*
 * Reports the libftdi backend as absent from this build: always nullptr, with a one-line error.
 */
#include "drivers/LibftdiBackend.h"

namespace vt {

std::unique_ptr<AdapterDriver> CreateLibftdiBackend(std::string& error) {
    error = "the libftdi backend is not part of this build; use --driver d2xx (the vendor's ftd2xx.dll) or --emulate";
    return nullptr;
}

}  // namespace vt
