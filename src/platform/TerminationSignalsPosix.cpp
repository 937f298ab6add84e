#include "platform/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/SignalCatcher.h"

namespace vt::platform {

TerminationSignals::TerminationSignals() {
    int ends[2];
    // Without the socket the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    // The window's event loop goes on after a signal; each one is a close request.
    CatchStopSignals({writeEnd_, /*restartCalls=*/true, /*secondEndsProgram=*/false});
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    ReleaseStopSignals();
    ::close(readEnd_);
    ::close(writeEnd_);
}

int TerminationSignals::Drain() {
    int count = 0;
    if (readEnd_ < 0) return count;
    char bytes[64];
    for (ssize_t n; (n = ::read(readEnd_, bytes, sizeof bytes)) > 0;) count += static_cast<int>(n);
    return count;
}

}  // namespace vt::platform
