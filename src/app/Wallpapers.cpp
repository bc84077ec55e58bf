#include "app/Wallpapers.h"

#include "app/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace pallimar {

QList<Screen> usableScreens(const QList<Screen>& screens) {
    QList<Screen> usable;
    for (const Screen& screen : screens)
        if (wallpaperPixelSize(screen))
            usable.append(screen);
    return usable;
}

bool sameLocation(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

namespace {

// A complete file of ours: a regular file, not a link, of the size the image has.
bool holdsPicture(const QString& path, qint64 size) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size == size;
}

} // namespace

Wallpapers::Wallpapers(QString folder, Renderer& renderer, DesktopPictures& desktop)
    : folder_(std::move(folder))
    , renderer_(renderer)
    , desktop_(desktop) {}

Status Wallpapers::apply(const QString& key, const QList<Screen>& screens, WallpaperRequest request) {
    if (screens.isEmpty())
        return failure(QStringLiteral("Orvelle"), 4, QStringLiteral("Ekrany nie są jeszcze gotowe."));
    if (auto folder = ensurePrivateFolder(folder_); !folder)
        return folder;
    if (preparedKey_ != key) {
        prepared_.clear();
        preparedSizes_.clear();
        preparedKey_ = key;
    }
    for (const Screen& screen : screens)
        if (auto prepared = prepare(screen, request); !prepared)
            return prepared;
    for (const Screen& screen : screens) {
        const auto file = prepared_.constFind(screenID(screen));
        if (file == prepared_.cend())
            continue;
        const auto shown = desktop_.picture(screen);
        if (shown && sameLocation(*shown, *file))
            continue;
        if (auto set = desktop_.setPicture(screen, *file); !set)
            return set;
    }
    return {};
}

Status Wallpapers::prepare(const Screen& screen, WallpaperRequest& request) {
    const QString id = screenID(screen);
    if (const auto file = prepared_.constFind(id);
        file != prepared_.cend() && holdsPicture(*file, preparedSizes_.value(id)))
        return {};
    const auto size = wallpaperPixelSize(screen);
    if (!size)
        return {}; // left out by usableScreens; nothing to draw
    request.width = size->width();
    request.height = size->height();
    const auto png = renderer_.renderPng(request);
    if (!png)
        return std::unexpected(png.error());
    const QString path = QDir(folder_).filePath(wallpaperFileName(id, *png));
    // The name carries the digest of the content: a complete file of that name already holds these
    // bytes. Anything else there (empty, cut short, a link) is replaced.
    if (!holdsPicture(path, png->size()))
        if (auto written = writePrivateFile(path, *png); !written)
            return written;
    prepared_.insert(id, path);
    preparedSizes_.insert(id, png->size());
    return {};
}

Wallpapers::Showing Wallpapers::showing(const QList<Screen>& screens) const {
    QSet<QString> ids;
    for (const Screen& screen : screens)
        ids.insert(screenID(screen));
    if (ids != QSet<QString>(prepared_.keyBegin(), prepared_.keyEnd()))
        return Showing::OtherScreens;
    for (const Screen& screen : screens) {
        const auto shown = desktop_.picture(screen);
        if (!shown || !sameLocation(*shown, prepared_.value(screenID(screen))))
            return Showing::SomethingElse;
    }
    return Showing::Prepared;
}

QStringList Wallpapers::inUse(const QList<Screen>& screens) const {
    QStringList files = prepared_.values();
    for (const Screen& screen : screens) {
        const auto shown = desktop_.picture(screen);
        // A picture outside the folder is never a candidate for deletion anyway.
        if (shown && sameLocation(QFileInfo(*shown).absolutePath(), folder_) && QFileInfo::exists(*shown))
            files.append(*shown);
    }
    files.removeDuplicates();
    return files;
}

} // namespace pallimar
