/*
 * Keeps the settings as one JSON object in memory: getters read it there, and each setter goes
 * through change(), which updates memory and then has persist() write the whole object.
 * JsonSettingsStore::open() decides whether the file's content can be used; if not, it sets a flag
 * that makes the first write move that file aside. Write failures are returned to the caller and
 * also kept as the last write error.
 */
#include "core/SettingsStore.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>

namespace pallimar {

std::optional<QString> SettingsStore::text(const QString& key) const {
    // A missing key gives Undefined, which is no string, so it reads as absent too.
    const QJsonValue v = values_.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> SettingsStore::boolean(const QString& key) const {
    const QJsonValue v = values_.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<QStringList> SettingsStore::stringList(const QString& key) const {
    const QJsonValue v = values_.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    // An empty array gives an empty list, which is not the same as absent.
    return list;
}

Status SettingsStore::setText(const QString& key, const QString& value) {
    return change(key, value);
}

Status SettingsStore::setBoolean(const QString& key, bool value) {
    return change(key, value);
}

Status SettingsStore::setStringList(const QString& key, const QStringList& value) {
    return change(key, QJsonArray::fromStringList(value));
}

Status SettingsStore::remove(const QString& key) {
    // Undefined is the sign for removal in change(); a JSON null would be stored as a value.
    return change(key, QJsonValue::Undefined);
}

Status SettingsStore::change(const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        values_.remove(key);
    else
        values_.insert(key, value);
    Status written = persist(values_);
    std::optional<AppError> error = written ? std::nullopt : std::optional(written.error());
    // Errors are compared whole: a write that fails just as the last one did stays silent, while a
    // different error or the first success after a failure calls back. writeError_ is set first,
    // so the callback reads the new state.
    if (error != writeError_) {
        writeError_ = std::move(error);
        if (onWriteErrorChanged)
            onWriteErrorChanged();
    }
    return written;
}

QString JsonSettingsStore::defaultPath() {
    // GenericConfigLocation adds no application name, so the folder is spelled out here.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pallimar/settings.json"));
}

std::unique_ptr<JsonSettingsStore> JsonSettingsStore::open(const QString& path) {
    // Far beyond any real settings; a bigger file is not ours, and reading it could exhaust memory.
    constexpr qint64 maxSettingsBytes = 16 << 20;
    const Result<QByteArray> content = readRegularFile(path, maxSettingsBytes, Links::follow);
    // A missing file leaves nothing to set aside, so the flag is false. The private constructor
    // rules out std::make_unique.
    if (!content && content.error().code == ENOENT)
        return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, {}, false));
    if (!content) {
        logLine(QStringLiteral("settings unreadable, using defaults: %1: %2")
                    .arg(path, systemErrorText(content.error().code)));
        return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, {}, true));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*content, &error);
    // Valid JSON of another kind, such as [1, 2], is refused too, since settings are looked up by
    // key.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logLine(QStringLiteral("settings file is not a JSON object, using defaults"));
        return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, {}, true));
    }
    return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, document.object(), false));
}

JsonSettingsStore::JsonSettingsStore(QString path, QJsonObject values, bool keepAside)
    : SettingsStore(std::move(values))
    , path_(std::move(path))
    , badFileToKeep_(keepAside) {}

Status JsonSettingsStore::moveAsideBadFile() {
    QString aside = path_ + QStringLiteral(".corrupt");
    // With .corrupt and .corrupt.1 both taken, the third try uses .corrupt.2. A failure other than
    // EEXIST or ENOENT returns with the flag still set, so the next change tries again.
    for (int n = 1;; ++n) {
        const Status moved = renameWithoutReplacing(path_, aside);
        if (moved || moved.error().code == ENOENT)
            break; // set aside, or already gone
        if (moved.error().code != EEXIST)
            return moved;
        aside = path_ + QStringLiteral(".corrupt.%1").arg(n);
    }
    badFileToKeep_ = false;
    return {};
}

Status JsonSettingsStore::persist(const QJsonObject& values) {
    // This comes before the write, which would otherwise replace the content that could not be
    // read; if the move fails, nothing is written.
    if (badFileToKeep_) {
        if (Status moved = moveAsideBadFile(); !moved)
            return moved;
    }
    if (Status folder = makeFolders(QFileInfo(path_).absolutePath()); !folder)
        return folder;
    // A file the user made read-only stays as it is, for root too (who could write it anyway).
    if (QFileInfo::exists(path_) && !(QFile::permissions(path_) & QFileDevice::WriteOwner))
        return failure(platformDomain, QFileDevice::OpenError,
                       QStringLiteral("Plik ustawień %1 jest tylko do odczytu."), {path_});
    // Written through a link, unlike the wallpapers: a settings file kept elsewhere stays there. It holds
    // the calendar selection (e-mail addresses) and the user's own text: the user's alone, or stricter if
    // the user made it so.
    return writeFileThroughLinks(path_, QJsonDocument(values).toJson(QJsonDocument::Indented), 0600);
}

} // namespace pallimar
