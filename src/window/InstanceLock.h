#pragma once
// The window's single-instance claim on this platform: the form's lock file (a kernel
// lock in a folder of the user's alone), named from Qt.

#include <QString>
#include <utility>

#include "form/InstanceGuard.h"
#include "form/LockFile.h"

namespace vt::window {

class InstanceLock : public form::InstanceGuard {
public:
    // The lock file at `path`, whose folder must be the user's alone.
    explicit InstanceLock(const QString& path);
    explicit InstanceLock(form::LockFile lock) : lock_(std::move(lock)) {}
    // In the runtime folder, else the per-user state folder (form::ChooseLockFolder).
    static InstanceLock InDefaultFolder() { return InstanceLock(form::LockFile::InDefaultFolder()); }

    // True unless another running copy holds the lock; this copy then holds it (when
    // the lock is usable) until it is destroyed.
    bool TryAcquire() { return Claim().outcome != form::InstanceClaim::Outcome::AnotherCopyRuns; }

    form::InstanceClaim Claim() override { return lock_.Claim(); }

private:
    form::LockFile lock_;
};

}  // namespace vt::window
