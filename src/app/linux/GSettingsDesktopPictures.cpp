// GIO first: its structs have members named like Qt's keyword macros.
#include <gio/gio.h>

#include "app/linux/GSettingsDesktopPictures.h"

#include "app/Folders.h"
#include "app/linux/ScreenComposite.h"
#include "render/PngEncoder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <memory>

namespace pallimar {
namespace {

struct Keys {
    const char* schema;
    const char* picture;
    const char* dark; // the picture dark-style users see, where the desktop has one
    bool uri;         // a file URI rather than a plain path
};

Keys keysOf(GSettingsDesktopPictures::Flavour flavour) {
    switch (flavour) {
    case GSettingsDesktopPictures::Flavour::Cinnamon:
        return {"org.cinnamon.desktop.background", "picture-uri", nullptr, true};
    case GSettingsDesktopPictures::Flavour::Mate:
        return {"org.mate.background", "picture-filename", nullptr, false};
    case GSettingsDesktopPictures::Flavour::Gnome:
        break;
    }
    return {"org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true};
}

AppError settingsError(const QString& what) {
    return AppError{QString::fromLatin1(platformDomain), 0, QStringLiteral("GSettings: ") + what};
}

struct SettingsDeleter {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using SettingsPointer = std::unique_ptr<GSettings, SettingsDeleter>;

// g_settings_new() aborts the program on a schema that is not installed; look it up first.
SettingsPointer openSettings(const char* schemaId, bool* hasDark = nullptr, const char* darkKey = nullptr) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    if (hasDark)
        *hasDark = darkKey && g_settings_schema_has_key(schema, darkKey);
    SettingsPointer settings(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    return settings;
}

QString readString(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

QString toSetting(const Keys& keys, const QString& file) {
    return keys.uri ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : file;
}

QString fromSetting(const Keys& keys, const QString& value) {
    if (!keys.uri)
        return value;
    const QUrl url(value);
    return url.isLocalFile() ? url.toLocalFile() : value;
}

const QString compositePrefix = QStringLiteral("spanned-");

} // namespace

GSettingsDesktopPictures::GSettingsDesktopPictures(Flavour flavour, const ScreenSource& screens,
                                                   QString compositeFolder)
    : flavour_(flavour)
    , screens_(screens)
    , compositeFolder_(std::move(compositeFolder)) {}

std::optional<QString> GSettingsDesktopPictures::picture(const Screen& screen) const {
    const auto shown = shownFile();
    if (shown && !composite_.isEmpty() && *shown == composite_)
        return compositeSources_.find(screen);
    return shown;
}

std::optional<QString> GSettingsDesktopPictures::shownFile() const {
    const Keys keys = keysOf(flavour_);
    const SettingsPointer settings = openSettings(keys.schema);
    if (!settings)
        return std::nullopt;
    const QString shown = fromSetting(keys, readString(settings.get(), keys.picture));
    if (shown.isEmpty())
        return std::nullopt;
    return shown;
}

Status GSettingsDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    own_.set(screen, file);

    const QList<Screen> screens = screens_.screens();
    if (screens.size() <= 1) {
        if (auto shown = show(file, "zoom"); !shown)
            return shown;
        composite_.clear();
        compositeSources_.clear();
        removeCompositesOtherThan(QString());
        return {};
    }

    // A screen without a picture of ours keeps showing what the desktop showed before.
    if (const auto shown = shownFile(); shown && *shown != composite_)
        background_ = *shown;
    ScreenFiles sources;
    for (const Screen& current : screens)
        if (const auto own = own_.find(current))
            sources.set(current, *own);
        else if (background_)
            sources.set(current, *background_);

    const auto composite = writeComposite(screens, sources.of(screens));
    if (!composite)
        return std::unexpected(composite.error());
    if (auto shown = show(*composite, "spanned"); !shown)
        return shown;
    composite_ = *composite;
    compositeSources_ = sources;
    removeCompositesOtherThan(composite_);
    return {};
}

Status GSettingsDesktopPictures::show(const QString& file, const char* options) {
    const Keys keys = keysOf(flavour_);
    bool hasDark = false;
    const SettingsPointer settings = openSettings(keys.schema, &hasDark, keys.dark);
    if (!settings)
        return std::unexpected(settingsError(
            QStringLiteral("schema %1 is not installed").arg(QString::fromLatin1(keys.schema))));
    const QByteArray value = toSetting(keys, file).toUtf8();
    bool written = g_settings_set_string(settings.get(), keys.picture, value.constData());
    if (hasDark)
        written = g_settings_set_string(settings.get(), keys.dark, value.constData()) && written;
    written = g_settings_set_string(settings.get(), "picture-options", options) && written;
    g_settings_sync();
    if (!written)
        return std::unexpected(settingsError(QStringLiteral("the desktop picture setting is read-only")));
    // Without a session bus the write is dropped silently; only reading it back tells.
    const SettingsPointer check = openSettings(keys.schema);
    if (fromSetting(keys, readString(check.get(), keys.picture)) != file)
        return std::unexpected(
            settingsError(QStringLiteral("the desktop picture setting did not keep its value")));
    return {};
}

Result<QString> GSettingsDesktopPictures::writeComposite(const QList<Screen>& screens,
                                                         const QList<ScreenPicture>& pictures) {
    const qreal ratio = largestScale(screens);
    const QRectF bounds = boundingFrame(screens);
    const QImage image = composeScreens((bounds.size() * ratio).toSize(), bounds.topLeft(), ratio, pictures);

    const auto encoded = encodePng(image);
    if (!encoded)
        return std::unexpected(encoded.error());
    const QByteArray& png = *encoded;
    // The composite shows the same private event titles as the screens' own files.
    if (Status folder = ensurePrivateFolder(compositeFolder_); !folder)
        return std::unexpected(folder.error());
    const QString path =
        QDir(compositeFolder_)
            .filePath(compositePrefix +
                      QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()) +
                      QStringLiteral(".png"));
    if (QFile::exists(path))
        return path;
    if (Status written = writePrivateFile(path, png); !written)
        return std::unexpected(written.error());
    return path;
}

void GSettingsDesktopPictures::removeCompositesOtherThan(const QString& keep) const {
    const QDir folder(compositeFolder_);
    for (const QFileInfo& entry :
         folder.entryInfoList({compositePrefix + QStringLiteral("*.png")}, QDir::Files))
        if (entry.filePath() != keep && !entry.isSymLink())
            QFile::remove(entry.filePath());
}

} // namespace pallimar
