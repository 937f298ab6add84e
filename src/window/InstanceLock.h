#pragma once
// Tells whether another copy of the updater is already running, through a lock file
// that the running copy holds. The file names the holder's process, so a lock left
// behind by a copy that crashed or was killed does not block the next start.

#include <QLockFile>
#include <QString>

namespace vt::window {

class InstanceLock {
public:
    explicit InstanceLock(const QString& path);

    // True when no other running copy holds the lock; this copy then holds it until
    // it is destroyed. A stale lock (its holder is gone) is taken over.
    bool TryAcquire();

    // One lock per user: in the session's runtime folder, else the temporary folder.
    static QString DefaultPath();

private:
    QLockFile lock_;
};

}  // namespace vt::window
