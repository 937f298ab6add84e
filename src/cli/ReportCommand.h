#pragma once
// vantorelle-cli report: the run logs read as one and summed up (src/report/), as a
// table, as JSON (--json) and as an HTML page (--html FILE).

#include <ostream>

#include "cli/Options.h"

namespace vt::cli {

// The report of options.reportLogs on `out`; the skipped lines named and every refusal
// on `err`. 0 when the report was made (skipped lines do not change that); 2 for a
// TIME it cannot read or an --html path it may not write; 1 when a log cannot be
// read or the page cannot be written.
int RunReportCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vt::cli
