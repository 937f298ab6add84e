#pragma once
// A run log read line by line in large blocks, whatever its length, in bounded memory.

#include <cstddef>
#include <istream>

#include "report/Summary.h"

namespace vt::report {

// No run record comes near this; a longer line is skipped ("too long") without being
// kept, so that a file without line ends cannot take the memory.
constexpr std::size_t kLongestLine = 1 << 20;

// Feeds every line of `in` to `builder`, after builder.StartFile(). A last line without
// a line end is a line too (a record cut short at the end of a file is named as such).
// False when reading failed before the end.
bool ReadLogLines(std::istream& in, SummaryBuilder& builder);

}  // namespace vt::report
