#include "core/SettingsStore.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace pallimar {

std::optional<QString> SettingsStore::text(const QString& key) const {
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
    return change(key, QJsonValue::Undefined);
}

Status SettingsStore::change(const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        values_.remove(key);
    else
        values_.insert(key, value);
    return persist(values_);
}

QString JsonSettingsStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pallimar/settings.json"));
}

std::unique_ptr<JsonSettingsStore> JsonSettingsStore::open(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, {}, false));
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("settings unreadable, using defaults: ") + file.errorString());
        return std::unique_ptr<JsonSettingsStore>(new JsonSettingsStore(path, {}, true));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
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
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".corrupt.%1").arg(n);
    if (QFileInfo::exists(path_) && !QFile::rename(path_, aside))
        return failure(platformDomain, 0, QStringLiteral("cannot move the unreadable settings file aside"));
    badFileToKeep_ = false;
    return {};
}

Status JsonSettingsStore::persist(const QJsonObject& values) {
    if (badFileToKeep_) {
        if (Status moved = moveAsideBadFile(); !moved)
            return moved;
    }
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return failure(platformDomain, 0, QStringLiteral("cannot create ") + info.absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return failure(platformDomain, file.error(), file.errorString());
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return failure(platformDomain, file.error(), file.errorString());
    return {};
}

} // namespace pallimar
