#pragma once

#include "app/DesktopPictures.h"
#include "app/PictureRecord.h"
#include "app/Renderer.h"
#include "app/Screen.h"

#include <QMap>

namespace pallimar {

// The wallpaper of every screen for one render key: rendered once, kept as a file named after the
// screen and the image, and set only where the screen does not show it already. A screen where the
// user put a picture of their own after ours was shown keeps it until takeBackScreens().
class Wallpapers {
public:
    Wallpapers(QString folder, Renderer& renderer, DesktopPictures& desktop);

    // One attempt. `request` carries every setting, the day and the events; the size is filled per
    // screen. Every screen is rendered before any picture is changed, so a render failure leaves the
    // desktop as it was. Files written before a failure are kept and reused by the next attempt with
    // the same key. Fails with the first error.
    Status apply(const QString& key, const QList<Screen>& screens, WallpaperRequest request);

    enum class Showing { Prepared, SomethingElse, OtherScreens };
    // Whether `screens` are exactly the prepared ones and each shows its prepared file (or keeps the
    // user's own picture).
    Showing showing(const QList<Screen>& screens) const;

    // The files of the folder a screen may still show: those prepared under the current key, those
    // the desktop names on `screens` now, and, for a screen whose picture the desktop cannot tell,
    // every file the program gave it that it may still show. Absent when such a screen may show a
    // file nobody recorded (wallpapers of an earlier version): then nothing may go.
    std::optional<QStringList> mayBeShown(const QList<Screen>& screens) const;

    // The screens of the last attempt that keep a picture of the user's own.
    const QStringList& leftToUser() const { return leftToUser_; }
    // Our wallpaper goes on those screens again at the next attempt.
    void takeBackScreens();

    const QString& folder() const { return folder_; }
    // Screen identifier → the absolute path of its file under the current key.
    const QMap<QString, QString>& preparedByScreen() const { return prepared_; }

private:
    Status prepare(const Screen& screen, WallpaperRequest& request);
    Status setPictures(const QList<Screen>& screens);
    // Whether `screen`, showing `shown`, keeps a picture the user put there after ours.
    bool keepsUsersPicture(const QString& screen, const ShownPicture& shown);
    // A file the program made: in its folder, or a folder of its own below it.
    bool isOurs(const QString& file) const;

    QString folder_;
    Renderer& renderer_;
    DesktopPictures& desktop_;
    PictureRecord record_;
    QString preparedKey_;
    QMap<QString, QString> prepared_;
    QMap<QString, qint64> preparedSizes_; // what each prepared file must still hold to be reused
    QStringList leftToUser_;
    bool takingBack_ = false;
};

// Screens that can carry a wallpaper (a usable pixel size); the others are left out everywhere.
QList<Screen> usableScreens(const QList<Screen>& screens);

// Two paths name the same file location (absolute, "." and ".." resolved, links not followed).
bool sameLocation(const QString& a, const QString& b);

} // namespace pallimar
