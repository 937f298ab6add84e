#pragma once
// The command line's own lines on stderr: "vantorelle-cli: <text>", flushed at once,
// and the advice after a failure, "vantorelle-cli: try next: <text>". A message box of
// the updater's is the window's, not the program's: "<title>: <text>", no prefix.

#include <iosfwd>
#include <string_view>

namespace vt::cli {

void WriteProgramLine(std::ostream& err, std::string_view text);
void WriteHintLine(std::ostream& err, std::string_view hint);
void WriteMessageLine(std::ostream& err, std::string_view title, std::string_view text);

}  // namespace vt::cli
