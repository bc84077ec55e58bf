#include "app/Folders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace pallimar {

QString libraryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString wallpaperFolder() {
    return QDir(libraryFolder()).filePath(QStringLiteral("Orvelle"));
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Status ensurePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return failure(platformDomain, 0, QStringLiteral("cannot create the folder %1").arg(folder));
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        const int error = errno;
        return failure(
            platformDomain, error,
            QStringLiteral("cannot restrict the folder %1: %2").arg(folder, systemErrorText(error)));
    }
    return {};
}

Status writePrivateFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    const auto fail = [&] {
        return failure(platformDomain, int(file.error()),
                       QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(data) != data.size() || !file.commit())
        return fail();
    return {};
}

} // namespace pallimar
