/*
 * Builds the per-user folder paths and keeps what is stored there readable by the user alone. The
 * two path functions create nothing; ensurePrivateFolder() makes the folder and narrows its mode,
 * and writePrivateFile() sets the mode of a single file.
 */
#include "app/Folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {

QString libraryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString wallpaperFolder() {
    return QDir(libraryFolder()).filePath(QStringLiteral("Orvelle"));
}

Status ensurePrivateFolder(const QString& folder) {
    if (Status made = makeFolders(folder); !made)
        return made;
    // Changed through a descriptor of the folder itself, so a link swapped in meanwhile is not followed.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW and O_DIRECTORY a link in last place fails as ELOOP or ENOTDIR,
        // depending on the system, so both give the link message.
        if (error == ELOOP || error == ENOTDIR)
            return failure(
                platformDomain, error,
                QStringLiteral("Folder %1 jest dowiązaniem symbolicznym, a musi być zwykłym folderem."),
                {folder});
        return systemFailure(QStringLiteral("Nie udało się otworzyć folderu %1: %2"), folder, error);
    }
    const int changed = ::fchmod(fd, 0700);
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (changed != 0)
        return systemFailure(QStringLiteral("Nie udało się ograniczyć dostępu do folderu %1: %2"), folder,
                             error);
    return {};
}

Status writePrivateFile(const QString& path, const QByteArray& data) {
    return writeFileAtomically(path, data, 0600);
}

} // namespace pallimar
