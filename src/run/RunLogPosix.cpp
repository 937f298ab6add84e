#include "run/RunLog.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vt::cli {
namespace {

std::string Reason(int error) { return std::strerror(error); }

class PosixRunLog final : public RunLog {
public:
    PosixRunLog(std::string path, int fd) : RunLog(std::move(path)), fd_(fd) {}
    ~PosixRunLog() override { ::close(fd_); }
    PosixRunLog(const PosixRunLog&) = delete;
    PosixRunLog& operator=(const PosixRunLog&) = delete;

private:
    bool AppendLine(const std::string& line, std::string& error) override {
        // O_APPEND makes each write land at the end on its own; the lock keeps out
        // writers that do not append, and a reader that takes it sees whole lines.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) return Fail("cannot lock", Reason(errno), error);
        }
        ssize_t written;
        do {
            written = ::write(fd_, line.data(), line.size());
        } while (written < 0 && errno == EINTR);
        const int writeError = errno;
        ::flock(fd_, LOCK_UN);
        if (written < 0) return Fail("cannot write to", Reason(writeError), error);
        // A short write on a regular file means the disk is full or a limit was hit;
        // the part that got there is an incomplete line the next reader will refuse.
        if (static_cast<std::size_t>(written) != line.size()) {
            return Fail("incomplete line written to", Reason(ENOSPC), error);
        }
        return true;
    }

    int fd_;
};

}  // namespace

std::unique_ptr<RunLog> RunLog::Open(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = "run log: cannot open '" + path + "' for appending: " + Reason(errno);
        return nullptr;
    }
    return std::make_unique<PosixRunLog>(path, fd);
}

}  // namespace vt::cli
