#include "app/Housekeeping.h"

#include "app/Folders.h"
#include "core/BundleIdentifier.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {
namespace {

QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::unexpected<AppError> errnoFailure(const QString& what, const QString& path, int error) {
    return failure(platformDomain, error,
                   QStringLiteral("%1 %2: %3").arg(what, path, systemErrorText(error)));
}

// lstat(2): the entry itself, never what a link points to.
Result<struct stat> entryProperties(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errnoFailure(QStringLiteral("cannot read the properties of"), path, errno);
    return info;
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

bool isPlainFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode);
}

Status removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return errnoFailure(QStringLiteral("cannot delete"), path, errno);
    return {};
}

// Entry names of `folder` without hidden ones ("." first), in no particular order.
Result<QStringList> visibleEntries(const QString& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return errnoFailure(QStringLiteral("cannot list"), folder, errno);
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
        errno = 0;
    }
    if (errno != 0)
        return errnoFailure(QStringLiteral("cannot list"), folder, errno);
    return names;
}

// The text under `key` in the top-level dictionary of an XML property list; absent when the data is
// not a well-formed XML property list with a dictionary at the top or has no such text.
std::optional<QString> plistText(const QByteArray& data, const QString& key) {
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement() ||
        xml.name() != QLatin1String("dict"))
        return std::nullopt;
    std::optional<QString> found;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString name = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        if (name == key && xml.name() == QLatin1String("string") && !found)
            found = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    // The rest of the document must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return found;
}

} // namespace

bool isGeneratedWallpaperName(const QString& fileName) {
    return fileName.startsWith(QLatin1String("ekran-")) &&
           QFileInfo(fileName).suffix() == QLatin1String("png");
}

Status pruneGeneratedWallpapers(const QString& folderPath, const QStringList& keeping) {
    const QString folder = standardized(folderPath);
    if (keeping.isEmpty())
        return {};
    QSet<QString> kept;
    for (const QString& file : keeping)
        kept.insert(standardized(file));

    for (const QString& file : kept) {
        if (standardized(QFileInfo(file).path()) != folder)
            return {};
        const auto info = entryProperties(file);
        if (!info)
            return std::unexpected(info.error());
        if (!S_ISREG(info->st_mode) || info->st_size < 1)
            return {};
    }

    const auto names = visibleEntries(folder);
    if (!names)
        return std::unexpected(names.error());
    for (const QString& name : *names) {
        if (!isGeneratedWallpaperName(name))
            continue;
        const QString path = standardized(QDir(folder).filePath(name));
        if (kept.contains(path))
            continue;
        const auto info = entryProperties(path);
        if (!info)
            return std::unexpected(info.error());
        if (S_ISREG(info->st_mode))
            if (auto removed = removeFile(path); !removed)
                return removed;
    }
    return {};
}

Status removeRetiredScreenSaver(const QString& library, const QString& bundleIdentifier) {
    const QString savers = QDir(library).filePath(QStringLiteral("Screen Savers"));
    const QString bundle = QDir(savers).filePath(QStringLiteral("Orvelle.saver"));
    if (!exists(bundle))
        return {};
    for (const QString& folder : {savers, bundle}) {
        const auto info = entryProperties(folder);
        if (!info)
            return std::unexpected(info.error());
        if (!isPlainFolder(*info))
            return {};
    }

    QFile plist(QDir(bundle).filePath(QStringLiteral("Contents/Info.plist")));
    if (!plist.open(QIODevice::ReadOnly))
        return {};
    const auto identifier = plistText(plist.readAll(), QStringLiteral("CFBundleIdentifier"));
    if (!identifier)
        return {};
    const QString suffix = QStringLiteral(".screensaver");
    if (*identifier != bundleIdentifier + suffix && *identifier != pallimar::bundleIdentifier() + suffix)
        return {};
    if (!QDir(bundle).removeRecursively())
        return failure(platformDomain, 0, QStringLiteral("cannot delete %1").arg(bundle));
    return {};
}

Status removeRetiredScreenSaverManifest(const QString& folder) {
    const QString manifest = QDir(folder).filePath(QStringLiteral("screensaver.json"));
    if (!exists(manifest))
        return {};
    const auto info = entryProperties(manifest);
    if (!info)
        return std::unexpected(info.error());
    if (!S_ISREG(info->st_mode))
        return {};
    return removeFile(manifest);
}

void removeRetiredScreenSaverFiles(const QString& library, const QString& wallpaperFolder) {
    if (auto removed = removeRetiredScreenSaver(library, bundleIdentifier()); !removed)
        logLine(QStringLiteral("retired screen saver cleanup: ") + removed.error().description);
    if (auto removed = removeRetiredScreenSaverManifest(wallpaperFolder); !removed)
        logLine(QStringLiteral("retired manifest cleanup: ") + removed.error().description);
}

} // namespace pallimar
