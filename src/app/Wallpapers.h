#pragma once

#include "app/DesktopPictures.h"
#include "app/Renderer.h"
#include "app/Screen.h"

#include <QMap>

namespace pallimar {

// The wallpaper of every screen for one render key: rendered once, kept as a file named after the
// screen and the image, and set only where the screen does not show it already.
class Wallpapers {
public:
    Wallpapers(QString folder, Renderer& renderer, DesktopPictures& desktop);

    // One attempt. `request` carries every setting, the day and the events; the size is filled per
    // screen. Every screen is rendered before any picture is changed, so a render failure leaves the
    // desktop as it was. Files written before a failure are kept and reused by the next attempt with
    // the same key. Fails with the first error.
    Status apply(const QString& key, const QList<Screen>& screens, WallpaperRequest request);

    enum class Showing { Prepared, SomethingElse, OtherScreens };
    // Whether `screens` are exactly the prepared ones and each shows its prepared file.
    Showing showing(const QList<Screen>& screens) const;

    // The files of the folder still wanted: those prepared under the current key and those the
    // desktop reports on `screens` now.
    QStringList inUse(const QList<Screen>& screens) const;

    const QString& folder() const { return folder_; }
    // Screen identifier → the absolute path of its file under the current key.
    const QMap<QString, QString>& preparedByScreen() const { return prepared_; }

private:
    Status prepare(const Screen& screen, WallpaperRequest& request);

    QString folder_;
    Renderer& renderer_;
    DesktopPictures& desktop_;
    QString preparedKey_;
    QMap<QString, QString> prepared_;
};

// Screens that can carry a wallpaper (a usable pixel size); the others are left out everywhere.
QList<Screen> usableScreens(const QList<Screen>& screens);

// Two paths name the same file location (absolute, "." and ".." resolved, links not followed).
bool sameLocation(const QString& a, const QString& b);

} // namespace pallimar
