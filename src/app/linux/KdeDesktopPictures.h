#pragma once

#include "app/DesktopPictures.h"

#include <QDBusConnection>

namespace pallimar {

// Plasma keeps a wallpaper per desktop containment (one per screen and activity) and changes it
// through scripts sent to org.kde.PlasmaShell.evaluateScript; Plasma 6 also offers setWallpaper
// and wallpaper for the activity shown, used when the shell lists them. Plasma's screens are
// matched by geometry, since its screen numbers are not output names; every activity is set.
class KdeDesktopPictures final : public DesktopPictures {
public:
    explicit KdeDesktopPictures(const QDBusConnection& sessionBus);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Result<QString> evaluate(const QString& script) const;
    Result<QDBusMessage> callShell(const QString& method, const QVariantList& arguments) const;
    // Whether the shell has Plasma 6's own wallpaper methods.
    bool hasWallpaperMethods() const;
    // Plasma's numbers of the screens with this screen's frame.
    Result<QList<uint>> screenNumbers(const Screen& screen) const;

    QDBusConnection bus_;
};

// `text` as a JavaScript string literal, quotes included: everything outside printable ASCII, and
// the quote and backslash, as \uXXXX escapes, so no file name can end the string or the script.
QString javaScriptString(const QString& text);

} // namespace pallimar
