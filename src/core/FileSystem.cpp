#include "core/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The final close, whose error counts on file systems that report late (NFS, full disks).
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// errno of the first failing write, or 0.
int writeAll(int fd, const QByteArray& data) {
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        left -= written;
    }
    return 0;
}

QByteArray temporarySibling(const QString& path) {
    const QFileInfo info(path);
    return QFile::encodeName(
        info.path() + QStringLiteral("/.") + info.fileName() +
        QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

} // namespace

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::unexpected<AppError> systemFailure(const QString& sentence, const QString& path, int error) {
    return failure(platformDomain, error, sentence, {path, systemErrorText(error)});
}

Result<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, Links links) {
    const auto unreadable = [&](int error) {
        return systemFailure(QStringLiteral("Nie udało się odczytać pliku %1: %2"), path, error);
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                                                  (links == Links::refuse ? O_NOFOLLOW : 0)));
    if (!fd.valid())
        return unreadable(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return unreadable(errno);
    if (!S_ISREG(info.st_mode))
        return unreadable(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (info.st_size > maxBytes)
        return unreadable(EFBIG);
    // One byte beyond the size, so a file that grew meanwhile is read on, up to the limit.
    QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(errno);
        if (got == 0)
            break;
        filled += got;
        if (filled == data.size() && filled <= maxBytes)
            data.resize(std::min<qint64>(maxBytes + 1, data.size() * 2));
    }
    if (filled > maxBytes)
        return unreadable(EFBIG);
    data.resize(filled);
    return data;
}

Status makeFolders(const QString& folder) {
    const QString clean = QFileInfo(folder).absoluteFilePath();
    for (qsizetype slash = clean.indexOf(u'/', 1);; slash = clean.indexOf(u'/', slash + 1)) {
        const QString part = slash < 0 ? clean : clean.left(slash);
        if (::mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST)
            return systemFailure(QStringLiteral("Nie udało się utworzyć folderu %1: %2"), part, errno);
        if (slash < 0)
            break;
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0)
        return systemFailure(QStringLiteral("Nie udało się utworzyć folderu %1: %2"), clean, errno);
    if (!S_ISDIR(info.st_mode))
        return systemFailure(QStringLiteral("Nie udało się utworzyć folderu %1: %2"), clean, ENOTDIR);
    return {};
}

Status renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return systemFailure(QStringLiteral("Nie udało się zmienić nazwy pliku %1: %2"), from, errno);
    // File systems without the flag (NFS): a new hard link never replaces a name either.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return systemFailure(QStringLiteral("Nie udało się zmienić nazwy pliku %1: %2"), from, errno);
    if (::unlink(source.constData()) != 0)
        return systemFailure(QStringLiteral("Nie udało się zmienić nazwy pliku %1: %2"), from, errno);
    return {};
}

namespace {

// The name a plain open of `path` reaches: links followed (a relative one from its own folder), at most
// 40 deep as the kernel does. A dangling link gives the missing name it points to.
Result<QString> followLinks(const QString& path) {
    constexpr int deepest = 40; // the kernel's own limit for one lookup
    QString current = path;
    for (int depth = 0; depth <= deepest; ++depth) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), target, sizeof target);
        // Not a link, or nothing there: whatever opens the name next tells why it fails, if it does.
        if (length < 0)
            return current;
        if (size_t(length) == sizeof target)
            return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), path, ENAMETOOLONG);
        const QString next = QFile::decodeName(QByteArray(target, length));
        current = next.startsWith(u'/') ? next : QFileInfo(current).path() + u'/' + next;
    }
    return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), path, ELOOP);
}

// Writes `data` into a new file beside `path` and renames it over `path`. The new file's mode is `mode`
// less the umask, or exactly `mode` when `exactMode` says so (a replaced file keeps its own).
Status replaceFile(const QString& path, const QByteArray& data, mode_t mode, bool exactMode) {
    const auto cannotWrite = [&](int error) {
        return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), path, error);
    };
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporarySibling(path);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST)
            return cannotWrite(errno);
    }
    if (fd < 0)
        return cannotWrite(EEXIST);
    Descriptor file(fd);
    int error = exactMode && ::fchmod(file.get(), mode) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(file.get(), data);
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    if (file.close() != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return cannotWrite(error);
    }
    return {};
}

} // namespace

Status writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode) {
    return replaceFile(path, data, mode, false);
}

Status writeFileThroughLinks(const QString& path, const QByteArray& data, mode_t mode) {
    const Result<QString> target = followLinks(path);
    if (!target)
        return std::unexpected(target.error());
    struct stat info {};
    if (::lstat(QFile::encodeName(*target).constData(), &info) != 0)
        return replaceFile(*target, data, mode, false);
    // Renaming over a device or a pipe would replace it, not write to it.
    if (!S_ISREG(info.st_mode))
        return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), *target,
                             S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return replaceFile(*target, data, info.st_mode & mode & 07777, true);
}

Status writeFileInPlace(const QString& path, const QByteArray& data) {
    const auto cannotWrite = [&](int error) {
        return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), path, error);
    };
    Descriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        return cannotWrite(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return cannotWrite(errno);
    int error = 0;
    if (S_ISREG(info.st_mode)) {
        // Only once every new byte has its room is the old content overwritten and cut to the new size.
        while (!data.isEmpty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, data.size()) != 0)
            if (errno != EINTR)
                return cannotWrite(errno);
        error = writeAll(file.get(), data);
        if (error == 0 && ::ftruncate(file.get(), data.size()) != 0)
            error = errno;
        if (error == 0 && ::fsync(file.get()) != 0)
            error = errno;
    } else {
        error = writeAll(file.get(), data);
    }
    if (file.close() != 0 && error == 0)
        error = errno;
    if (error != 0)
        return cannotWrite(error);
    return {};
}

Status writeToDescriptor(int fd, const QByteArray& data, const QString& name) {
    if (const int error = writeAll(fd, data); error != 0)
        return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), name, error);
    return {};
}

} // namespace pallimar
