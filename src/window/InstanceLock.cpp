#include "window/InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace vt::window {

InstanceLock::InstanceLock(const QString& path) : lock_(path) {
    // Never treat a lock as stale by its age: a copy may run for days. Staleness is
    // decided only by whether the process that wrote the lock still runs.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::TryAcquire() { return lock_.isLocked() || lock_.tryLock(0); }

QString InstanceLock::DefaultPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = QStringLiteral("vantorelle-updater.lock");
    if (folder.isEmpty()) {
        // The temporary folder is shared between users: keep one lock per user.
        folder = QDir::tempPath();
        name = QStringLiteral("vantorelle-updater-%1.lock").arg(qEnvironmentVariable("USER", QStringLiteral("user")));
    }
    return QDir(folder).filePath(name);
}

}  // namespace vt::window
