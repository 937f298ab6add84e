/*
 * Splits a Qt path into its absolute folder and file name for form::LockFile.
 */
#include "window/InstanceLock.h"

#include <QFileInfo>

namespace vt::window {

InstanceLock::InstanceLock(const QString& path)
    : lock_(QFileInfo(path).absolutePath().toStdString(), QFileInfo(path).fileName().toStdString()) {}

}  // namespace vt::window
