/*
 * Renders a picture for each usable screen into one folder, gives the desktop those it does not
 * show yet, and tells which files may still be in use. apply() fills the prepared maps, then
 * setPictures() compares them with what the desktop reports and asks the record whether a picture
 * is the user's to keep. showing() and mayBeShown() read the same maps, so their answers concern
 * the key last taken up by apply().
 */
#include "app/Wallpapers.h"

#include "app/Folders.h"
#include "core/Log.h"
#include "l10n/ErrorText.h"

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
    // Works on the path text alone, so neither file has to exist: "/w/b/../a.png" and "/w/a.png"
    // are the same location.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

namespace {

bool showsFile(const ShownPicture& shown, const QString& file) {
    return shown.kind == ShownPicture::Kind::file && shown.asSet && sameLocation(shown.file, file);
}

// A complete file of ours: a regular file, not a link, of the size the image has.
bool holdsPicture(const QString& path, qint64 size) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size == size;
}

} // namespace

// record_ is built from the member, not from the moved-from parameter, which needs folder_ to be
// declared before record_.
Wallpapers::Wallpapers(QString folder, Renderer& renderer, DesktopPictures& desktop)
    : folder_(std::move(folder))
    , renderer_(renderer)
    , desktop_(desktop)
    , record_(folder_) {}

Status Wallpapers::apply(const QString& key, const QList<Screen>& screens, WallpaperRequest request,
                         std::optional<Appearance> darkStyle) {
    // Failing this early leaves the prepared maps and their key as the previous attempt left them.
    if (screens.isEmpty())
        return failure(QStringLiteral("Orvelle"), 4, QStringLiteral("Ekrany nie są jeszcze gotowe."));
    if (auto folder = ensurePrivateFolder(folder_); !folder)
        return folder;
    // prepare() checks only the screen and the file size, so entries kept from another key would
    // pass an outdated picture off as current.
    if (preparedKey_ != key) {
        prepared_.clear();
        preparedDark_.clear();
        preparedKey_ = key;
    }
    WallpaperRequest dark = request;
    if (darkStyle)
        dark.appearance = *darkStyle;
    for (const Screen& screen : screens) {
        if (auto prepared = prepare(screen, request, prepared_); !prepared)
            return prepared;
        if (darkStyle)
            if (auto prepared = prepare(screen, dark, preparedDark_); !prepared)
                return prepared;
    }
    const Status set = setPictures(screens);
    if (set) {
        // Cleared only on success: after a failed attempt the next one still replaces the users'
        // own pictures.
        takingBack_ = false;
        record_.markComplete();
    }
    // Saved even when setting failed, because some screens may have changed before the error. A
    // failed save is logged and does not alter the result.
    if (const Status saved = record_.save(); !saved)
        logLine(QStringLiteral("wallpaper record not saved: ") + logText(saved.error()));
    leftToUser_.clear();
    for (const Screen& screen : screens)
        if (record_.leftToUser(screenID(screen)))
            leftToUser_.append(screenID(screen));
    return set;
}

Status Wallpapers::setPictures(const QList<Screen>& screens) {
    for (const Screen& screen : screens) {
        const QString id = screenID(screen);
        const auto file = prepared_.paths.constFind(id);
        // A screen that prepare() skipped for lack of a usable size has no entry and is passed
        // over.
        if (file == prepared_.paths.cend())
            continue;
        const QString dark = preparedDark_.paths.value(id);
        const ShownPicture shown = desktop_.shownPicture(screen);
        // The record is updated even though the desktop is not touched, so it also learns of a
        // picture that was already in place.
        if (showsPrepared(id, shown)) {
            record_.shows(id, *file, dark);
            continue;
        }
        if (keepsUsersPicture(id, shown))
            continue;
        // Recorded first: a desktop that fails halfway may show it all the same.
        record_.trying(id, *file, dark);
        if (Status set = dark.isEmpty() ? desktop_.setPicture(screen, *file)
                                        : desktop_.setStyledPicture(screen, *file, dark);
            !set)
            return set;
        record_.shows(id, *file, dark);
    }
    return {};
}

bool Wallpapers::keepsUsersPicture(const QString& screen, const ShownPicture& shown) {
    if (takingBack_)
        return false;
    const bool ours = shown.kind == ShownPicture::Kind::file && isOurs(shown.file);
    if (record_.leftToUser(screen)) {
        if (!ours)
            return true;
        record_.takeBack(screen); // the user chose one of ours again
        return false;
    }
    // Only a picture that replaced ours is the user's choice: before ours was ever shown, it is the
    // desktop's picture that we came to replace.
    const bool users =
        shown.kind == ShownPicture::Kind::other || (shown.kind == ShownPicture::Kind::file && !ours);
    // An unknown picture does not count as the user's, so ours is set over it. A picture of
    // another kind is replaced while the record has none of ours shown on that screen; the same
    // picture found after ours was shown stays.
    if (!users || !record_.hasShown(screen))
        return false;
    logLine(QStringLiteral("screen %1 shows a picture of the user's own, which stays").arg(screen));
    record_.leaveToUser(screen);
    return true;
}

void Wallpapers::takeBackScreens() {
    takingBack_ = true;
    record_.takeBackAll();
    leftToUser_.clear();
}

bool Wallpapers::isOurs(const QString& file) const {
    const QString folder = QDir::cleanPath(QFileInfo(folder_).absoluteFilePath());
    // The added slash keeps sibling folders out: with the folder "/w/pics", "/w/pics/a.png"
    // matches and "/w/pics2/a.png" does not.
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath()).startsWith(folder + u'/');
}

bool Wallpapers::showsPrepared(const QString& screen, const ShownPicture& shown) const {
    const QString dark = preparedDark_.paths.value(screen);
    // Without a prepared dark file the desktop must name none either; a dark picture left from
    // earlier settings makes the screen count as not showing ours, so it is set again.
    return showsFile(shown, prepared_.paths.value(screen)) &&
           (dark.isEmpty() ? shown.dark.isEmpty() : sameLocation(shown.dark, dark));
}

Status Wallpapers::prepare(const Screen& screen, const WallpaperRequest& request, Prepared& into) {
    const QString id = screenID(screen);
    // An entry alone is not enough: if 5000 bytes were recorded and the file now has 4096, or is
    // gone, the screen is rendered again.
    if (const auto file = into.paths.constFind(id);
        file != into.paths.cend() && holdsPicture(*file, into.sizes.value(id)))
        return {};
    const auto size = wallpaperPixelSize(screen);
    if (!size)
        return {}; // left out by usableScreens; nothing to draw
    WallpaperRequest sized = request;
    sized.width = size->width();
    sized.height = size->height();
    const auto png = renderer_.renderPng(sized);
    if (!png)
        return std::unexpected(png.error());
    const QString path = QDir(folder_).filePath(wallpaperFileName(id, *png));
    // The name carries the digest of the content: a complete file of that name already holds these
    // bytes. Anything else there (empty, cut short, a link) is replaced.
    if (!holdsPicture(path, png->size()))
        if (auto written = writePrivateFile(path, *png); !written)
            return written;
    // Entered only once the complete file is on disk, so a failed render or write adds no path
    // that setPictures() could hand to the desktop.
    into.paths.insert(id, path);
    into.sizes.insert(id, png->size());
    return {};
}

Wallpapers::Showing Wallpapers::showing(const QList<Screen>& screens) const {
    QSet<QString> ids;
    for (const Screen& screen : screens)
        ids.insert(screenID(screen));
    // Compared as sets, so the order of the screens does not matter, while one added, removed or
    // never prepared gives OtherScreens.
    if (ids != QSet<QString>(prepared_.paths.keyBegin(), prepared_.paths.keyEnd()))
        return Showing::OtherScreens;
    for (const Screen& screen : screens) {
        const QString id = screenID(screen);
        if (!record_.leftToUser(id) && !showsPrepared(id, desktop_.shownPicture(screen)))
            return Showing::SomethingElse;
    }
    return Showing::Prepared;
}

std::optional<QStringList> Wallpapers::mayBeShown(const QList<Screen>& screens) const {
    QStringList files = preparedFiles();
    for (const Screen& screen : screens) {
        const ShownPicture shown = desktop_.shownPicture(screen);
        if (shown.kind == ShownPicture::Kind::unknown) {
            if (!record_.complete())
                return std::nullopt;
            files += record_.files(screenID(screen));
        } else if (shown.kind == ShownPicture::Kind::file) {
            // A picture outside the folder is never deleted anyway.
            for (const QString& file : {shown.file, shown.dark})
                if (!file.isEmpty() && sameLocation(QFileInfo(file).absolutePath(), folder_))
                    files.append(file);
        }
    }
    // Files already gone are nothing to keep; the cleanup refuses a kept file it cannot examine.
    files.removeIf([](const QString& file) { return !QFileInfo::exists(file); });
    files.removeDuplicates();
    return files;
}

} // namespace pallimar
