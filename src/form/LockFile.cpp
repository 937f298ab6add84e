#include "form/LockFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vt::form {
namespace {

constexpr const char* kStateSubfolder = "vantorelle-updater";

std::string Describe(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "not a regular file";
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Empty when the open folder `dir` (at `path`) is this user's and nobody else can write
// it; else why not. With `exactly0700` the mode must be 0700, as a runtime folder's is.
std::string FolderProblem(int dir, const std::string& path, bool exactly0700) {
    struct stat st {};
    if (::fstat(dir, &st) != 0) return "cannot read the folder " + path + ": " + std::strerror(errno);
    if (st.st_uid != ::geteuid()) return "the folder " + path + " belongs to another user";
    const auto mode = st.st_mode & 07777;
    if (exactly0700 ? mode != 0700 : (mode & 022) != 0) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        return "the folder " + path + " has mode " + octal + ", writable by others";
    }
    return {};
}

std::string FolderProblem(const std::string& path, bool exactly0700) {
    Descriptor dir(OpenFolder(path));
    if (dir.Get() < 0) return "cannot open the folder " + path + ": " + std::strerror(errno);
    return FolderProblem(dir.Get(), path, exactly0700);
}

// Creates each missing folder of an absolute `path` with mode 0700.
std::string MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create the folder " + prefix + ": " + std::strerror(errno);
        }
        if (slash == std::string::npos) return {};
    }
}

std::string HomeFolder(const EnvironmentLookup& environment) {
    if (const char* home = environment("HOME"); home && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

}  // namespace

LockFolder ChooseLockFolder(const EnvironmentLookup& environment) {
    // Relative paths in these variables are invalid and ignored, as for every XDG folder.
    if (const char* runtime = environment("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (FolderProblem(runtime, true).empty()) return {runtime, {}};
    }
    std::string state;
    if (const char* xdgState = environment("XDG_STATE_HOME"); xdgState && xdgState[0] == '/') {
        state = xdgState;
    } else if (const std::string home = HomeFolder(environment); !home.empty()) {
        state = home + "/.local/state";
    } else {
        return {{}, "no folder for the lock file: neither XDG_STATE_HOME nor the home folder is known"};
    }
    const std::string folder = state + "/" + kStateSubfolder;
    if (std::string problem = MakeFolders(folder); !problem.empty()) return {{}, problem};
    if (std::string problem = FolderProblem(folder, false); !problem.empty()) return {{}, problem};
    return {folder, {}};
}

LockFile::LockFile(std::string folder, std::string fileName) : folder_(std::move(folder)), fileName_(std::move(fileName)) {}

LockFile LockFile::InFolder(const LockFolder& folder) {
    LockFile lock(folder.path);
    lock.folderProblem_ = folder.problem;
    return lock;
}

LockFile LockFile::InDefaultFolder() {
    return InFolder(ChooseLockFolder([](const char* name) { return std::getenv(name); }));
}

LockFile::LockFile(LockFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      fileName_(std::move(other.fileName_)),
      folderProblem_(std::move(other.folderProblem_)),
      fd_(std::exchange(other.fd_, -1)) {}

LockFile::~LockFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string LockFile::Path() const { return folder_ + "/" + fileName_; }

InstanceClaim LockFile::Unusable(const std::string& why) const {
    return {InstanceClaim::Outcome::Unusable, "cannot use the lock file " + Path() + ": " + why};
}

InstanceClaim LockFile::Claim() {
    if (fd_ >= 0) return {};
    if (!folderProblem_.empty()) return {InstanceClaim::Outcome::Unusable, folderProblem_};
    // The folder is checked and used through one descriptor: it cannot be swapped between.
    Descriptor dir(OpenFolder(folder_));
    if (dir.Get() < 0) return Unusable("cannot open its folder: " + std::string(std::strerror(errno)));
    if (std::string problem = FolderProblem(dir.Get(), folder_, false); !problem.empty()) return Unusable(problem);
    // Look before opening: a device there is never opened at all.
    struct stat st {};
    if (::fstatat(dir.Get(), fileName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        return Unusable("it is " + Describe(st));
    }
    // No link followed, no wait on a FIFO put there between the look and the open.
    Descriptor file(::openat(dir.Get(), fileName_.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (file.Get() < 0) return Unusable(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    if (::fstat(file.Get(), &st) != 0) return Unusable(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Unusable("it is " + Describe(st));
    if (st.st_uid != ::geteuid()) return Unusable("it belongs to another user");

    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return {InstanceClaim::Outcome::AnotherCopyRuns, {}};
        return Unusable(std::string("cannot lock it: ") + std::strerror(errno));
    }
    // The holder's process id, for a person who wonders which copy runs; the lock itself
    // is the kernel's.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(file.Get(), 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(file.Get(), pid.data(), pid.size(), 0);
    }
    fd_ = file.Release();
    return {};
}

}  // namespace vt::form
