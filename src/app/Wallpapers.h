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
    // With `darkStyle`, on a desktop that switches by itself between a light-style and a dark-style
    // picture, every screen also gets a render in that appearance for its dark style.
    Status apply(const QString& key, const QList<Screen>& screens, WallpaperRequest request,
                 std::optional<Appearance> darkStyle = std::nullopt);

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
    const QMap<QString, QString>& preparedByScreen() const { return prepared_.paths; }
    // The same for the files of the desktop's dark style, where they differ.
    const QMap<QString, QString>& preparedDarkByScreen() const { return preparedDark_.paths; }
    // Every file prepared under the current key, for both styles.
    QStringList preparedFiles() const { return prepared_.paths.values() + preparedDark_.paths.values(); }

private:
    struct Prepared {
        QMap<QString, QString> paths;
        QMap<QString, qint64> sizes; // what each prepared file must still hold to be reused
        void clear() {
            paths.clear();
            sizes.clear();
        }
    };
    Status prepare(const Screen& screen, const WallpaperRequest& request, Prepared& into);
    // Whether `shown` is the screen's prepared picture, in both styles.
    bool showsPrepared(const QString& screen, const ShownPicture& shown) const;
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
    Prepared prepared_;
    Prepared preparedDark_;
    QStringList leftToUser_;
    bool takingBack_ = false;
};

// Screens that can carry a wallpaper (a usable pixel size); the others are left out everywhere.
QList<Screen> usableScreens(const QList<Screen>& screens);

// Two paths name the same file location (absolute, "." and ".." resolved, links not followed).
bool sameLocation(const QString& a, const QString& b);

} // namespace pallimar
