/*
 * Deletes files the program no longer needs: generated wallpapers outside a keep list, and the
 * retired screen saver with its manifest. Each removal first proves that the target is the
 * program's own, by name, file type or bundle identifier, and on doubt returns success with
 * nothing deleted. Types are read with lstat or its descriptor-relative form, so a link counts as
 * a link and not as its target. Failures travel back as Status, except in
 * removeRetiredScreenSaverFiles(), which logs them.
 */
#include "app/Housekeeping.h"

#include "app/Folders.h"
#include "core/BundleIdentifier.h"
#include "core/Log.h"
#include "l10n/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {
namespace {

// Works on the text of the path alone: "/a/b/../c/" becomes "/a/c", links stay unresolved and the
// file need not exist. Two paths can then be compared as strings.
QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// lstat(2): the entry itself, never what a link points to.
Result<struct stat> entryProperties(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return systemFailure(QStringLiteral("Nie udało się odczytać właściwości %1: %2"), path, errno);
    return info;
}

// Only ENOENT means absent. On another error, such as a folder that may not be searched, the
// answer is true, so the caller goes on to entryProperties() and reports the error instead of
// taking it for nothing to remove. A dangling link exists too.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

bool isPlainFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode);
}

Status removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return systemFailure(QStringLiteral("Nie udało się usunąć %1: %2"), path, errno);
    return {};
}

// The text under `key` in the top-level dictionary of an XML property list; absent when the data is
// not a well-formed XML property list with a dictionary at the top or has no such text.
std::optional<QString> plistText(const QByteArray& data, const QString& key) {
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement() ||
        xml.name() != QLatin1String("dict"))
        return std::nullopt;
    std::optional<QString> found;
    // A dictionary alternates keys and values, so each turn consumes one pair; an element other
    // than a key in key position rejects the whole list.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString name = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        // The first text under the key wins. Values of another type, nested dictionaries included,
        // are skipped whole, so a key inside them is never matched.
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

bool isGeneratedWallpaperName(QByteArrayView fileName) {
    return fileName.startsWith("ekran-") && fileName.endsWith(".png");
}

Status pruneGeneratedWallpapers(const QString& folderPath, const QStringList& keeping) {
    const QString folder = standardized(folderPath);
    // An empty list means that nothing is known about what the screens show, not that every file
    // is free to go.
    if (keeping.isEmpty())
        return {};
    QSet<QByteArray> kept;
    for (const QString& file : keeping) {
        const QString path = standardized(file);
        if (standardized(QFileInfo(path).path()) != folder)
            return {};
        // A kept file that is missing is an error, while one that is a link, empty or in another
        // folder ends the call quietly. Either way this loop finishes before the first deletion.
        const auto info = entryProperties(path);
        if (!info)
            return std::unexpected(info.error());
        if (!S_ISREG(info->st_mode) || info->st_size < 1)
            return {};
        kept.insert(QFile::encodeName(QFileInfo(path).fileName()));
    }

    // Entries are examined and deleted relative to the folder itself, by their bytes: a linked folder
    // is never followed, and a name that is no valid text still names its file.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemFailure(QStringLiteral("Nie udało się odczytać zawartości folderu %1: %2"), folder,
                             errno);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    // On success the stream owns the descriptor and closedir() closes it; on failure it is still
    // ours to close, with errno saved first.
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return systemFailure(QStringLiteral("Nie udało się odczytać zawartości folderu %1: %2"), folder,
                             error);
    }
    // One entry that fails does not stop the others; the first failure is reported at the end.
    Status result;
    const auto fail = [&](const QString& what, const char* name, int error) {
        if (result)
            result = systemFailure(what, QDir(folder).filePath(QFile::decodeName(name)), error);
    };
    // readdir() returns null both at the end and on an error; only errno tells them apart, so it
    // must be zero before the call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (!isGeneratedWallpaperName(name) || kept.contains(name.toByteArray()))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            fail(QStringLiteral("Nie udało się odczytać właściwości %1: %2"), entry->d_name, errno);
        else if (S_ISREG(info.st_mode) && ::unlinkat(fd, entry->d_name, 0) != 0)
            fail(QStringLiteral("Nie udało się usunąć %1: %2"), entry->d_name, errno);
        // A failed fstatat() or unlinkat() leaves its errno behind, which would make a normal end
        // of the folder look like a read error.
        errno = 0;
    }
    if (errno != 0 && result)
        return systemFailure(QStringLiteral("Nie udało się odczytać zawartości folderu %1: %2"), folder,
                             errno);
    return result;
}

Status removeRetiredScreenSaver(const QString& library, const QString& bundleIdentifier) {
    const QString savers = QDir(library).filePath(QStringLiteral("Screen Savers"));
    const QString bundle = QDir(savers).filePath(QStringLiteral("Orvelle.saver"));
    if (!exists(bundle))
        return {};
    // The parent is checked as well because lstat() spares only the last part of a path: with
    // "Screen Savers" itself a link, the bundle behind it would still look like a plain folder.
    for (const QString& folder : {savers, bundle}) {
        const auto info = entryProperties(folder);
        if (!info)
            return std::unexpected(info.error());
        if (!isPlainFolder(*info))
            return {};
    }

    // 1 << 20 is 1,048,576 bytes. A list that cannot be read within these terms leaves the bundle
    // unidentified, so it stays and no error is reported.
    constexpr qint64 largestPlist = 1 << 20;
    const Result<QByteArray> plist = readRegularFile(
        QDir(bundle).filePath(QStringLiteral("Contents/Info.plist")), largestPlist, Links::refuse);
    if (!plist)
        return {};
    const auto identifier = plistText(*plist, QStringLiteral("CFBundleIdentifier"));
    if (!identifier)
        return {};
    const QString suffix = QStringLiteral(".screensaver");
    // The parameter hides the function of the same name, hence the qualified call. With "a.b"
    // passed in, "a.b.screensaver" matches, and so does the program's own identifier with that
    // suffix.
    if (*identifier != bundleIdentifier + suffix && *identifier != pallimar::bundleIdentifier() + suffix)
        return {};
    // Whatever stayed keeps the folder itself: its removal fails last, and says why.
    if (!QDir(bundle).removeRecursively())
        return systemFailure(QStringLiteral("Nie udało się usunąć %1: %2"), bundle, errno);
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

// The two removals are independent: a failure in the first is logged and the second still runs.
void removeRetiredScreenSaverFiles(const QString& library, const QString& wallpaperFolder) {
    if (auto removed = removeRetiredScreenSaver(library, bundleIdentifier()); !removed)
        logLine(QStringLiteral("retired screen saver cleanup: ") + logText(removed.error()));
    if (auto removed = removeRetiredScreenSaverManifest(wallpaperFolder); !removed)
        logLine(QStringLiteral("retired manifest cleanup: ") + logText(removed.error()));
}

} // namespace pallimar
