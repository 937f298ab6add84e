/*
 * Writes the program's stderr lines; each ends with a newline and is flushed at once, so it lands
 * in order with other output.
 */
#include "cli/reporting/ProgramLine.h"

#include <ostream>
#include <string>

namespace vt::cli {

void WriteProgramLine(std::ostream& err, std::string_view text) { err << "vantorelle-cli: " << text << '\n' << std::flush; }

void WriteHintLine(std::ostream& err, std::string_view hint) { WriteProgramLine(err, std::string("try next: ").append(hint)); }

void WriteMessageLine(std::ostream& err, std::string_view title, std::string_view text) {
    err << title << ": " << text << '\n' << std::flush;
}

}  // namespace vt::cli
