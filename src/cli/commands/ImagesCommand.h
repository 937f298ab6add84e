#pragma once
// images: every image the updater carries, with the catalogue keys that name it,
// its sizes and the firmware version it offers.

#include <iosfwd>

#include "options/Options.h"
#include "run/Reporter.h"

namespace vt::cli {

int RunImages(const Options& options, Reporter& reporter, std::ostream& out);

}  // namespace vt::cli
