#include "app/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace pallimar {

SingleInstance::SingleInstance(const QString& name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(name));
    // Never stale while the holder lives: QLockFile checks the holder's process id instead.
    lock_->setStaleLockTime(0);
    acquired_ = lock_->tryLock(0);
}

} // namespace pallimar
