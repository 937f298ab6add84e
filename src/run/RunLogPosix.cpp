#include "run/RunLog.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
        const bool whole = WriteWholeLine(line, error);
        ::flock(fd_, LOCK_UN);
        return whole;
    }

    // Under the lock: the file ends where this line will start.
    bool WriteWholeLine(const std::string& line, std::string& error) {
        struct stat before{};
        if (::fstat(fd_, &before) != 0) return Fail("cannot write to", Reason(errno), error);
        // A line cut short by an earlier writer (a crash, an older program) is ended
        // first, so that this record stands on a line of its own.
        const std::string text = EndsCut(before.st_size) ? '\n' + line : line;
        ssize_t written;
        do {
            written = ::write(fd_, text.data(), text.size());
        } while (written < 0 && errno == EINTR);
        if (written >= 0 && static_cast<std::size_t>(written) == text.size()) return true;
        // A disk that filled up or a size limit leaves part of the line: it is taken
        // back, so that every line in the file stays a whole record.
        const int writeError = written < 0 ? errno : ENOSPC;
        const bool takenBack = ::ftruncate(fd_, before.st_size) == 0;
        if (written < 0 && takenBack) return Fail("cannot write to", Reason(writeError), error);
        return Fail(takenBack ? "no room for the line in" : "incomplete line left in", Reason(writeError), error);
    }

    bool EndsCut(off_t size) const {
        char last = '\n';
        return size > 0 && ::pread(fd_, &last, 1, size - 1) == 1 && last != '\n';
    }

    int fd_;
};

}  // namespace

std::unique_ptr<RunLog> RunLog::Open(const std::string& path, std::string& error) {
    // Read and write: a line cut short is looked at and taken back. Without blocking,
    // so that a FIFO with no reader is refused instead of waited on for ever.
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | kFlags, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags, 0644);  // may append, not read
    if (fd < 0) {
        error = "run log: cannot open '" + path + "' for appending: " + Reason(errno);
        return nullptr;
    }
    struct stat file{};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        error = "run log: '" + path + "' is not a regular file; name a file to append the records to";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixRunLog>(path, fd);
}

}  // namespace vt::cli
