/*
 * Answers through isatty and the TIOCGWINSZ ioctl on the standard descriptors; the two stream
 * preparations have nothing to do here and stay empty.
 */
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vt::platform {

void PrepareStandardStreams() {}
void ReadStdinAsBytes() {}
bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int StdoutColumns() {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace vt::platform
