/*
 * Reads and writes the background picture of GNOME-family desktops through GSettings. The flavour
 * selects a set of key names and a value format, and the reading and writing code works from that
 * set alone. A write fills the picture key, the dark key if the installed schema has one, and
 * picture-options, then flushes and reads everything back through shownFile() to learn whether it
 * was kept. Each operation opens the settings anew; only the answer about the dark key is
 * remembered between calls.
 */
#include "app/linux/GSettingsAccess.h"

#include "app/linux/GSettingsDesktopPictures.h"

#include "app/linux/DesktopErrors.h"

#include <QUrl>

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
    case GSettingsDesktopPictures::Flavour::GnomeShell:
        break;
    }
    // Both GNOME flavours reach this return, so they differ in switchesWithStyle() and not in the
    // keys they use.
    return {"org.gnome.desktop.background", "picture-uri", "picture-uri-dark", true};
}

QString toSetting(const Keys& keys, const QString& file) {
    return keys.uri ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : file;
}

QString fromSetting(const Keys& keys, const QString& value) {
    if (!keys.uri)
        return value;
    const QUrl url(value);
    // A value that is not a file URL, such as a bare path or a web address, is handed back as it
    // stands rather than turned into an empty path.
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

ShownPicture GSettingsDesktopPictures::shownFile(std::optional<Fit> fit) const {
    const Keys keys = keysOf(flavour_);
    bool hasDark = false;
    const gsettings::SettingsPointer settings = gsettings::open(keys.schema, nullptr, &hasDark, keys.dark);
    if (!settings)
        return ShownPicture::unknown();
    const QString picture = gsettings::readString(settings.get(), keys.picture);
    if (picture.isEmpty())
        return ShownPicture::nothing();
    // Without a dark key the picture stands in for it, so the comparison below finds no separate
    // dark picture and the emptiness test passes.
    const QString dark = hasDark ? gsettings::readString(settings.get(), keys.dark) : picture;
    // Reset behind our back, the dark key or the options leave the picture shown another way.
    const bool asSet = !fit || (!dark.isEmpty() && gsettings::readString(settings.get(), "picture-options") ==
                                                       QLatin1String(optionsOf(*fit)));
    return ShownPicture::of(fromSetting(keys, picture), asSet,
                            dark == picture ? QString() : fromSetting(keys, dark));
}

bool GSettingsDesktopPictures::switchesWithStyle() const {
    if (flavour_ != Flavour::GnomeShell)
        return false;
    // Every pass asks; the installed schema does not change while we run, once it is there.
    if (!hasDarkKey_) {
        const Keys keys = keysOf(flavour_);
        bool hasDark = false;
        // Only a successful open is remembered. While the schema is missing the field stays empty,
        // the answer is false, and the next call looks again.
        if (gsettings::open(keys.schema, nullptr, &hasDark, keys.dark))
            hasDarkKey_ = hasDark;
    }
    return hasDarkKey_.value_or(false);
}

Status GSettingsDesktopPictures::show(const QString& file, Fit fit) {
    return showStyled(file, QString(), fit);
}

Status GSettingsDesktopPictures::showStyled(const QString& file, const QString& dark, Fit fit) {
    const Keys keys = keysOf(flavour_);
    bool hasDark = false;
    const gsettings::SettingsPointer settings = gsettings::open(keys.schema, nullptr, &hasDark, keys.dark);
    if (!settings)
        return std::unexpected(platformError(QStringLiteral("Brakuje schematu ustawień pulpitu %1."),
                                             {QString::fromLatin1(keys.schema)}));
    const QByteArray value = toSetting(keys, file).toUtf8();
    // An empty `dark` means the same file for both styles, so a dark picture left from an earlier
    // set is overwritten. The byte arrays are named because the pointers passed below must stay
    // valid during the calls.
    const QByteArray darkValue = dark.isEmpty() ? value : toSetting(keys, dark).toUtf8();
    bool written = g_settings_set_string(settings.get(), keys.picture, value.constData());
    if (hasDark)
        written = g_settings_set_string(settings.get(), keys.dark, darkValue.constData()) && written;
    // `written` stands on the right of && so that this write is still attempted after an earlier
    // one failed.
    written = g_settings_set_string(settings.get(), "picture-options", optionsOf(fit)) && written;
    // Writes are queued, so they are flushed before the result is read back.
    g_settings_sync();
    if (!written)
        return std::unexpected(
            platformError(QStringLiteral("Ustawienie tapety pulpitu jest zablokowane (%1)."),
                          {QString::fromLatin1(keys.schema)}));
    // Without a session bus the write is dropped silently; only reading it back tells.
    if (shownFile(fit) != ShownPicture::of(file, true, hasDark ? dark : QString()))
        return std::unexpected(desktopErrors::notKept(QStringLiteral("GSettings")));
    return {};
}

} // namespace pallimar
