// Defined in the test program, this flock is the one the lock file's code calls.

#include "form/FailingFlock.h"

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

int failWith = 0;

}  // namespace

extern "C" int flock(int fd, int operation) noexcept {
    if (failWith != 0) {
        errno = failWith;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace vt::test {

FailingFlock::FailingFlock(int error) { failWith = error; }
FailingFlock::~FailingFlock() { failWith = 0; }

}  // namespace vt::test
