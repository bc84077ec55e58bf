/*
 * Keeps a JSON record of the wallpaper files each screen was given, holding bare file names and
 * joining them to the folder only when asked. The constructor loads it; trying is meant to come
 * before a picture is handed over and shows after it is seen, so between the two both the old and
 * the new file are listed. Changes to a screen's entry mostly go through touch, which also keeps
 * the entries in order of last change. Nothing reaches the disk until save, which does nothing
 * unless changed_ is set.
 */
#include "app/PictureRecord.h"

#include "app/Folders.h"
#include "app/Housekeeping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <unistd.h>

namespace pallimar {
namespace {

// A handful of lines per monitor; anything bigger is not ours.
constexpr qint64 maxRecordBytes = 256 * 1024;
// Monitors come and go, and one without an output name is known by its place: the ones seen most
// recently are enough.
constexpr qsizetype maxScreens = 32;

// A wallpaper's name as the record may hold it: one of ours, directly in the folder.
QString wallpaperName(const QJsonValue& value) {
    // A value that is not a string reads as empty and fails the name test. The slash test is
    // needed as well, because "ekran-a/../../x.png" has the right beginning and extension but
    // would lead files() out of the folder.
    const QString name = value.toString();
    return isGeneratedWallpaperName(QFile::encodeName(name)) && !name.contains(u'/') ? name : QString();
}

bool holdsWallpapers(const QString& folder) {
    // QDir::System also lists broken links and special files. A missing folder lists nothing, so
    // it counts as holding no wallpapers.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return isGeneratedWallpaperName(QFile::encodeName(name)); });
}

} // namespace

const QString PictureRecord::fileName = QStringLiteral("desktop-pictures.json");

PictureRecord::PictureRecord(QString folder)
    : folder_(std::move(folder)) {
    load();
}

QString PictureRecord::path() const {
    return QDir(folder_).filePath(fileName);
}

void PictureRecord::load() {
    const Result<QByteArray> data = readRegularFile(path(), maxRecordBytes, Links::refuse);
    QJsonParseError error{};
    const QJsonDocument document = data ? QJsonDocument::fromJson(*data, &error) : QJsonDocument();
    if (!data || error.error != QJsonParseError::NoError || !document.isObject()) {
        // Wallpapers already in the folder may have been handed to the desktop without a record.
        complete_ = !holdsWallpapers(folder_);
        return;
    }
    const QJsonObject root = document.object();
    // A record without this flag counts as incomplete, the cautious reading.
    complete_ = root.value(QLatin1String("complete")).toBool(false);
    for (const QJsonValue& value : root.value(QLatin1String("screens")).toArray()) {
        const QJsonObject item = value.toObject();
        // The values are positional and must follow the order of Entry's fields.
        Entry entry{item.value(QLatin1String("screen")).toString(),
                    wallpaperName(item.value(QLatin1String("shown"))),
                    wallpaperName(item.value(QLatin1String("trying"))),
                    item.value(QLatin1String("left")).toBool(false),
                    wallpaperName(item.value(QLatin1String("shownDark"))),
                    wallpaperName(item.value(QLatin1String("tryingDark")))};
        // The first entry of a duplicated screen wins. The array's order becomes the order of last
        // change, as save wrote it.
        if (!entry.screen.isEmpty() && !find(entry.screen) && entries_.size() < maxScreens)
            entries_.append(std::move(entry));
    }
}

// The pointer leads into entries_, so it is good only until the list next changes.
const PictureRecord::Entry* PictureRecord::find(const QString& screen) const {
    for (const Entry& entry : entries_)
        if (entry.screen == screen)
            return &entry;
    return nullptr;
}

// With A, B, C held, touching A gives B, C, A; a new screen beyond maxScreens pushes out the first
// entry, never the one just added. This sets changed_ unconditionally, so callers first check that
// there is something to change. Use the returned reference before the list changes again.
PictureRecord::Entry& PictureRecord::touch(const QString& screen) {
    const Entry* existing = find(screen);
    entries_.append(existing ? entries_.takeAt(existing - entries_.constData())
                             : Entry{screen, {}, {}, false, {}, {}});
    if (entries_.size() > maxScreens)
        entries_.removeFirst();
    changed_ = true;
    return entries_.last();
}

void PictureRecord::trying(const QString& screen, const QString& file, const QString& dark) {
    const QString name = QFileInfo(file).fileName();
    const QString darkName = dark.isEmpty() ? QString() : QFileInfo(dark).fileName();
    // Light and dark names are compared as a pair, so the same light file with a new dark one is
    // still recorded.
    if (const Entry* entry = find(screen);
        entry && ((entry->shown == name && entry->shownDark == darkName) ||
                  (entry->trying == name && entry->tryingDark == darkName)))
        return;
    Entry& entry = touch(screen);
    // `shown` stays as it is, since the screen may keep the old picture if the handover fails.
    entry.trying = name;
    entry.tryingDark = darkName;
}

void PictureRecord::shows(const QString& screen, const QString& file, const QString& dark) {
    const QString name = QFileInfo(file).fileName();
    const QString darkName = dark.isEmpty() ? QString() : QFileInfo(dark).fileName();
    // A leftover `trying` has to be cleared even when the shown pair is unchanged, so it prevents
    // the early return.
    if (const Entry* entry = find(screen);
        entry && entry->shown == name && entry->shownDark == darkName && entry->trying.isEmpty())
        return;
    Entry& entry = touch(screen);
    entry.shown = name;
    entry.shownDark = darkName;
    entry.trying.clear();
    entry.tryingDark.clear();
}

bool PictureRecord::hasShown(const QString& screen) const {
    const Entry* entry = find(screen);
    return entry && !entry->shown.isEmpty();
}

QStringList PictureRecord::files(const QString& screen) const {
    QStringList files;
    // A name held by two fields is listed twice. An unknown screen gives an empty list, which
    // proves nothing while complete() is false.
    if (const Entry* entry = find(screen))
        for (const QString& name : {entry->shown, entry->trying, entry->shownDark, entry->tryingDark})
            if (!name.isEmpty())
                files.append(QDir(folder_).filePath(name));
    return files;
}

bool PictureRecord::leftToUser(const QString& screen) const {
    const Entry* entry = find(screen);
    return entry && entry->left;
}

// Creates an entry for an unknown screen, whereas takeBack never does, because an unknown screen
// is not left to the user.
void PictureRecord::leaveToUser(const QString& screen) {
    if (!leftToUser(screen))
        touch(screen).left = true;
}

void PictureRecord::takeBack(const QString& screen) {
    if (leftToUser(screen))
        touch(screen).left = false;
}

void PictureRecord::takeBackAll() {
    // The flags are cleared in place: touch would reorder the list while the loop walks it.
    for (Entry& entry : entries_)
        if (entry.left) {
            entry.left = false;
            changed_ = true;
        }
}

void PictureRecord::markComplete() {
    if (!complete_) {
        complete_ = true;
        changed_ = true;
    }
}

Status PictureRecord::save() {
    if (!changed_)
        return {};
    QJsonArray screens;
    for (const Entry& entry : entries_) {
        QJsonObject item{{QStringLiteral("screen"), entry.screen}};
        if (!entry.shown.isEmpty())
            item.insert(QStringLiteral("shown"), entry.shown);
        if (!entry.trying.isEmpty())
            item.insert(QStringLiteral("trying"), entry.trying);
        if (!entry.shownDark.isEmpty())
            item.insert(QStringLiteral("shownDark"), entry.shownDark);
        if (!entry.tryingDark.isEmpty())
            item.insert(QStringLiteral("tryingDark"), entry.tryingDark);
        if (entry.left)
            item.insert(QStringLiteral("left"), true);
        screens.append(item);
    }
    const QJsonObject root{{QStringLiteral("complete"), complete_}, {QStringLiteral("screens"), screens}};
    if (Status written = writePrivateFile(path(), QJsonDocument(root).toJson(QJsonDocument::Compact));
        !written) {
        ::unlink(QFile::encodeName(path()).constData());
        return written;
    }
    changed_ = false;
    return {};
}

} // namespace pallimar
