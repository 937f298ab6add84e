#include "files/WholeFile.h"
#include "files/WholeFilePosixCalls.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::files {
namespace {

std::string LastError() { return std::generic_category().message(errno); }

PosixFileCalls& Sys() { return PosixFileCallTable(); }

// A device or a pipe at the path must never be replaced by the file (a rename would
// do just that); a folder there makes the rename fail.
std::string RefuseSpecialFile(const std::string& path) {
    if (path.empty()) return "no file named";
    if (std::filesystem::path(path).filename().empty()) return "it names a folder, not a file";
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? "" : LastError();
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode)) return "";
    return "it is not a regular file";
}

// A new, empty file next to `path`, hidden by its leading dot; -1 (errno set) when
// the folder is missing or takes no file.
int CreateNeighbour(const std::string& path, std::string& neighbour) {
    const std::filesystem::path target(path);
    const auto folder = target.parent_path();
    const std::string pattern =
        (folder.empty() ? std::string(".") : folder.string()) + "/." + target.filename().string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = Sys().makeTemporary(name.data(), O_CLOEXEC);
    neighbour = name.data();
    return fd;
}

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = Sys().write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? LastError() : "nothing could be written";
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// mkostemp makes the file private; the dump gets the mode any new file would.
void GiveUsualMode(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    Sys().changeMode(fd, 0666 & ~mask);
}

}  // namespace

PosixFileCalls& PosixFileCallTable() {
    static PosixFileCalls calls{::mkostemp, ::fchmod, ::write, ::fsync, ::close, ::rename, ::unlink};
    return calls;
}

std::string CheckFileTarget(const std::string& path) {
    if (std::error_code ignored; std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored)))
        return "it is a folder";
    if (auto why = RefuseSpecialFile(path); !why.empty()) return why;
    std::string neighbour;
    const int fd = CreateNeighbour(path, neighbour);
    if (fd < 0) return LastError();
    Sys().close(fd);
    Sys().unlink(neighbour.c_str());
    return {};
}

std::string ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (auto why = RefuseSpecialFile(path); !why.empty()) return why;
    std::string neighbour;
    const int fd = CreateNeighbour(path, neighbour);
    if (fd < 0) return LastError();
    GiveUsualMode(fd);
    std::string why = WriteAll(fd, bytes);
    // On the disk before the rename makes it the file at the path.
    if (why.empty() && Sys().sync(fd) != 0) why = LastError();
    if (Sys().close(fd) != 0 && why.empty()) why = LastError();
    if (why.empty() && Sys().rename(neighbour.c_str(), path.c_str()) != 0) why = LastError();
    if (!why.empty()) Sys().unlink(neighbour.c_str());
    return why;
}

}  // namespace vt::files
