#include "app/SingleInstance.h"

#include "core/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pallimar {

SingleInstance::SingleInstance(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (bool retry = true;; retry = false) {
        // Never through a link: the lock's name is ours, what a link leads to is not.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            // A file no copy can open (no permission, or a link) is nobody's lock: make way for ours.
            if (retry && (error == EACCES || error == ELOOP) && ::unlink(name.constData()) == 0)
                continue;
            problem_ =
                systemFailure(QStringLiteral("nie można zablokować pliku %1: %2"), path, error).error();
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                problem_ =
                    systemFailure(QStringLiteral("nie można zablokować pliku %1: %2"), path, errno).error();
            ::close(fd);
            return;
        }
        fd_ = fd;
        return;
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace pallimar
