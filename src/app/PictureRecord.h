#pragma once

#include "core/AppError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pallimar {

// What the program handed to the desktop, per screen, kept in a small private file beside the
// wallpapers so that it outlives the program: the newest of our files each screen was seen to show, a
// newer one it was being given, and whether the user has put a picture of their own there. When the
// desktop cannot say what a screen shows, these are the files it may still show.
class PictureRecord {
public:
    // Reads the record of the wallpaper folder `folder`; a missing or unreadable one starts empty.
    explicit PictureRecord(QString folder);

    // `file` is about to be handed to the desktop for `screen`, with `dark` for its dark style if any.
    void trying(const QString& screen, const QString& file, const QString& dark = {});
    // `screen` shows `file` (and `dark` in the dark style), set by us.
    void shows(const QString& screen, const QString& file, const QString& dark = {});
    // Whether `screen` was seen showing one of our files.
    bool hasShown(const QString& screen) const;
    // The files `screen` may show as far as we set them, as absolute paths.
    QStringList files(const QString& screen) const;

    bool leftToUser(const QString& screen) const;
    void leaveToUser(const QString& screen);
    void takeBack(const QString& screen);
    void takeBackAll();

    // Whether the record names every file the program ever handed to the desktop. It does not when
    // it was started anew while older wallpapers lay in the folder, until an attempt succeeds.
    bool complete() const { return complete_; }
    void markComplete();

    // Writes the record if it changed. A record that cannot be written is removed, so that no later
    // run trusts an outdated one.
    Status save();

    // The record's file name in the wallpaper folder.
    static const QString fileName;

private:
    struct Entry {
        QString screen;
        QString shown; // file names in the folder
        QString trying;
        bool left = false;
        QString shownDark; // the dark-style pictures, on desktops that switch by themselves
        QString tryingDark;
    };
    void load();
    // The entry of `screen`, made the most recent one (created when missing).
    Entry& touch(const QString& screen);
    const Entry* find(const QString& screen) const;
    QString path() const;

    QString folder_;
    QList<Entry> entries_; // least recently changed first
    bool complete_ = true;
    bool changed_ = false;
};

} // namespace pallimar
