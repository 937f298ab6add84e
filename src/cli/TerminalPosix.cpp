/*
 * Terminal checks go through isatty; the standard streams need no preparation here.
 */
#include "cli/Terminal.h"

#include <unistd.h>

namespace vt::cli {

void PrepareStandardStreams() {}
bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace vt::cli
