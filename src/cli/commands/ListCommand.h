#pragma once
// list: which of the three adapters the driver backend can see.

#include <iosfwd>

#include "options/Options.h"
#include "run/Reporter.h"

namespace vt::cli {

// 0 when at least one of the three adapters is attached, 3 when none is, 2 when
// the driver cannot be chosen. Opens no adapter.
int RunList(const Options& options, Reporter& reporter, std::ostream& out);

}  // namespace vt::cli
