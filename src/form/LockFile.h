#pragma once
// The single-instance claim on Linux and other POSIX systems: a kernel lock (flock) on
// a file in a folder that nobody but the user can write. The kernel drops the lock
// with the process that held it, so a copy that crashed or was killed never blocks the
// next start, and no process id has to be guessed at.

#include <functional>
#include <string>

#include "form/InstanceGuard.h"

namespace vt::form {

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

struct LockFolder {
    std::string path;     // empty when no usable folder was found
    std::string problem;  // then: which folder and why, one line
};

// The folder of the lock: $XDG_RUNTIME_DIR when it is a directory of the user's with
// mode 0700; otherwise $XDG_STATE_HOME/vantorelle-updater (by default
// ~/.local/state/vantorelle-updater), created with mode 0700 where missing. Never a
// folder that others can write.
LockFolder ChooseLockFolder(const EnvironmentLookup& environment);

class LockFile : public InstanceGuard {
public:
    static constexpr const char* kFileName = "vantorelle-updater.lock";

    // The lock `fileName` in `folder` (from ChooseLockFolder, or a test's own).
    LockFile(std::string folder, std::string fileName = kFileName);
    // The lock in a folder ChooseLockFolder picked; when it found none, Claim answers
    // Unusable with its reason.
    static LockFile InFolder(const LockFolder& folder);
    // The lock in the folder ChooseLockFolder picks from the process's environment.
    static LockFile InDefaultFolder();
    // Releases the lock; the file stays for the next copy.
    ~LockFile() override;
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&&) = delete;
    LockFile(const LockFile&) = delete;

    // Opens the file without following a symbolic link and without blocking, refuses
    // anything there that is not a regular file of the user's, and takes the lock if
    // no living process holds it. Returns within a few system calls.
    InstanceClaim Claim() override;

    std::string Path() const;

private:
    InstanceClaim Unusable(const std::string& why) const;

    std::string folder_;
    std::string fileName_;
    std::string folderProblem_;
    int fd_ = -1;
};

}  // namespace vt::form
