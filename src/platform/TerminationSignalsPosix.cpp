#include "platform/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace vt::form {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};
std::atomic<int> wakeUpEnd{-1};
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const auto written = ::write(wakeUpEnd.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int ends[2];
    // Without the socket the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    wakeUpEnd.store(writeEnd_);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        if (previous[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &previous[i], nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    wakeUpEnd.store(-1);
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

}  // namespace vt::form
