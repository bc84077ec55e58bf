// GIO first: its structs have members named like Qt's keyword macros.
#include <gio/gio.h>

#include "app/linux/GSettingsDesktopPictures.h"

#include "app/linux/DesktopErrors.h"

#include <QUrl>

#include <memory>

namespace pallimar {
namespace {

// The GSettings names one desktop uses. The members point at string literals, so copies stay
// valid; `dark` is null where the desktop has no such key.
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
    // Gnome leaves the switch by `break`, so this line also keeps the function returning a value
    // on every path.
    return {"org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true};
}

struct SettingsDeleter {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using SettingsPointer = std::unique_ptr<GSettings, SettingsDeleter>;

// g_settings_new() aborts the program on a schema that is not installed; look it up first.
SettingsPointer openSettings(const char* schemaId, bool* hasDark = nullptr, const char* darkKey = nullptr) {
    // The default source is null when no compiled schemas are found at all, which ends like a
    // missing schema: a null pointer the callers test for.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    // TRUE searches the parent sources too, so a schema in any of the system's data folders is
    // found. The lookup returns a reference that must be released below.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    // Reading or writing a key the schema lacks aborts the program, so callers touch the dark key
    // only when this says it exists, as it may not in an older GNOME schema.
    if (hasDark)
        *hasDark = darkKey && g_settings_schema_has_key(schema, darkKey);
    SettingsPointer settings(g_settings_new_full(schema, nullptr, nullptr));
    // `settings` holds its own reference to the schema, so ours can go.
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
    // A value that is no local file URI is passed on as it stands rather than turned into an empty
    // path.
    const QUrl url(value);
    return url.isLocalFile() ? url.toLocalFile() : value;
}

const char* optionsOf(SpanningDesktopPictures::Fit fit) {
    return fit == SpanningDesktopPictures::Fit::Span ? "spanned" : "zoom";
}

} // namespace

GSettingsDesktopPictures::GSettingsDesktopPictures(Flavour flavour, const ScreenSource& screens,
                                                   QString compositeFolder)
    : SpanningDesktopPictures(screens, std::move(compositeFolder))
    , flavour_(flavour) {}

// Without `fit` only the picture key counts and the dark key and options are not read. With it,
// all of them must agree with what `show` would have written.
ShownPicture GSettingsDesktopPictures::shownFile(std::optional<Fit> fit) const {
    const Keys keys = keysOf(flavour_);
    bool hasDark = false;
    const SettingsPointer settings = openSettings(keys.schema, &hasDark, keys.dark);
    if (!settings)
        return ShownPicture::unknown();
    const QString picture = readString(settings.get(), keys.picture);
    if (picture.isEmpty())
        return ShownPicture::nothing();
    // Reset behind our back, the dark key or the options leave the picture shown another way.
    const bool asSet =
        !fit || ((!hasDark || readString(settings.get(), keys.dark) == picture) &&
                 readString(settings.get(), "picture-options") == QLatin1String(optionsOf(*fit)));
    return ShownPicture::of(fromSetting(keys, picture), asSet);
}

// Writes the keys, flushes them, then reads them back through `shownFile`, because a successful
// write call does not prove the value was stored.
Status GSettingsDesktopPictures::show(const QString& file, Fit fit) {
    const Keys keys = keysOf(flavour_);
    bool hasDark = false;
    const SettingsPointer settings = openSettings(keys.schema, &hasDark, keys.dark);
    if (!settings)
        return std::unexpected(platformError(QStringLiteral("Brakuje schematu ustawień pulpitu %1."),
                                             {QString::fromLatin1(keys.schema)}));
    const QByteArray value = toSetting(keys, file).toUtf8();
    bool written = g_settings_set_string(settings.get(), keys.picture, value.constData());
    // The call stands before `&& written` so that short-circuiting cannot skip it: each key is
    // attempted even when an earlier one was refused, and one refusal still makes the whole result
    // false.
    if (hasDark)
        written = g_settings_set_string(settings.get(), keys.dark, value.constData()) && written;
    written = g_settings_set_string(settings.get(), "picture-options", optionsOf(fit)) && written;
    // Writes are handed over asynchronously; this waits until they have been processed, so the
    // reading back below does not run ahead of them.
    g_settings_sync();
    if (!written)
        return std::unexpected(
            platformError(QStringLiteral("Ustawienie tapety pulpitu jest zablokowane (%1)."),
                          {QString::fromLatin1(keys.schema)}));
    // Without a session bus the write is dropped silently; only reading it back tells.
    if (shownFile(fit) != ShownPicture::of(file))
        return std::unexpected(desktopErrors::notKept(QStringLiteral("GSettings")));
    return {};
}

} // namespace pallimar
