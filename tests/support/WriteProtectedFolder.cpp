/*
 * Switches write protection of a folder on and off, choosing the means by effective user id. The
 * constructor and destructor ignore the outcome, so supported() has to be asked first, and before
 * the guard exists, because its trial ends by lifting the protection.
 */
#include "support/WriteProtectedFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar::fakes {
namespace {

bool setImmutable(const QString& folder, bool on) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The flags are read first so that only the immutable bit changes and the folder's other
        // attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

bool protect(const QString& folder, bool on) {
    if (::geteuid() == 0)
        return setImmutable(folder, on);
    return ::chmod(QFile::encodeName(folder).constData(), on ? 0500 : 0700) == 0;
}

} // namespace

WriteProtectedFolder::WriteProtectedFolder(QString folder)
    : folder_(std::move(folder)) {
    protect(folder_, true);
}

WriteProtectedFolder::~WriteProtectedFolder() {
    protect(folder_, false);
}

bool WriteProtectedFolder::supported(const QString& folder) {
    if (!protect(folder, true))
        return false;
    const bool refused = ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
    protect(folder, false);
    // For root, having set the attribute is enough; otherwise access() must have confirmed the
    // refusal while the mode was 0500.
    return refused || ::geteuid() == 0;
}

} // namespace pallimar::fakes
