#pragma once

#include "core/AppError.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pallimar {

// Typed access to the user's settings: text, bool, string list, or absent. Values are read once and
// served from memory (some are read on every heartbeat); a getter of the wrong type answers absent,
// and a change keeps every other stored value exactly as it was, invalid ones included.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    bool contains(const QString& key) const { return values_.contains(key); }
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    // Absent unless the value is an array whose every element is text.
    std::optional<QStringList> stringList(const QString& key) const;

    // Each change is stored at once. On a failed write the change still holds for this run and the
    // stored file keeps its previous content.
    Status setText(const QString& key, const QString& value);
    Status setBoolean(const QString& key, bool value);
    Status setStringList(const QString& key, const QStringList& value);
    Status remove(const QString& key);

    // The failure of the last write, until a write succeeds again: changes made meanwhile last only
    // as long as the program runs.
    const std::optional<AppError>& writeError() const { return writeError_; }
    // Called whenever writeError() changes.
    std::function<void()> onWriteErrorChanged;

protected:
    explicit SettingsStore(QJsonObject initial = {})
        : values_(std::move(initial)) {}
    virtual Status persist(const QJsonObject& values) = 0;

private:
    Status change(const QString& key, const QJsonValue& value);
    QJsonObject values_;
    std::optional<AppError> writeError_;
};

// The real store: one JSON object in a file, rewritten atomically on every change.
class JsonSettingsStore final : public SettingsStore {
public:
    // $XDG_CONFIG_HOME/pallimar/settings.json
    static QString defaultPath();
    // Never fails: a missing file gives an empty store; an unreadable one (not a regular file, above
    // 16 MiB) or a corrupt one also gives an empty store and is moved aside (settings.json.corrupt,
    // .corrupt.1, …; never over an existing name) before the first write, which creates the folder
    // 0700 and the file 0600.
    static std::unique_ptr<JsonSettingsStore> open(const QString& path);

    const QString& path() const { return path_; }

protected:
    Status persist(const QJsonObject& values) override;

private:
    JsonSettingsStore(QString path, QJsonObject values, bool keepAside);
    Status moveAsideBadFile();

    QString path_;
    bool badFileToKeep_;
};

} // namespace pallimar
