#pragma once

#include "app/Screen.h"
#include "core/AppError.h"

#include <optional>

namespace pallimar {

// What a screen shows, as far as its desktop can tell.
struct ShownPicture {
    enum class Kind {
        unknown, // the desktop cannot be asked now, or keeps no record we can read
        nothing, // no picture: none was set, or whatever showed ours has gone
        file,    // the picture in `file`
        other,   // something chosen that is no file: a colour, a slide show, another plugin's picture
    };
    Kind kind = Kind::unknown;
    QString file;      // for `file`: its absolute path
    bool asSet = true; // for `file`: shown the way setPicture shows a picture (fill mode, every key)
    QString dark;      // for `file`: the picture shown in the desktop's dark style instead, if another

    static ShownPicture unknown() { return {}; }
    static ShownPicture nothing() { return {Kind::nothing, {}, true, {}}; }
    static ShownPicture other() { return {Kind::other, {}, true, {}}; }
    static ShownPicture of(QString file, bool asSet = true, QString dark = {}) {
        return {Kind::file, std::move(file), asSet, std::move(dark)};
    }

    friend bool operator==(const ShownPicture&, const ShownPicture&) = default;
};

// Reads and sets the desktop picture of one screen, scaled to fill it (proportional, clipped).
// Contract for every backend: after a successful setPicture(screen, file), picture(screen) gives
// `file` back; otherwise housekeeping would re-apply the picture forever.
class DesktopPictures {
public:
    virtual ~DesktopPictures() = default;
    // What the screen shows now. A backend that cannot tell says unknown, never nothing: cleanup
    // deletes what it believes no screen shows.
    virtual ShownPicture shownPicture(const Screen& screen) const = 0;
    virtual Status setPicture(const Screen& screen, const QString& file) = 0;
    // Whether the desktop itself switches between a picture for its light style and one for its dark
    // style (GNOME's picture-uri-dark): then both can be given, and a switch needs nothing of ours.
    virtual bool switchesWithStyle() const { return false; }
    // `file` in the light style and `dark` in the dark one; shownPicture() then names `dark` in its
    // `dark` field. A desktop that does not switch by itself shows `file` in either style.
    virtual Status setStyledPicture(const Screen& screen, const QString& file, const QString& dark) {
        (void)dark;
        return setPicture(screen, file);
    }
    // What the menu should tell about how this desktop shows the pictures (an interface text in its
    // Polish source form), when it differs from "each monitor its own".
    virtual std::optional<QString> menuNote() const { return std::nullopt; }

    // The file the screen shows the way setPicture shows it (in either style), if any.
    std::optional<QString> picture(const Screen& screen) const {
        const ShownPicture shown = shownPicture(screen);
        if (shown.kind != ShownPicture::Kind::file || !shown.asSet || !shown.dark.isEmpty())
            return std::nullopt;
        return shown.file;
    }
};

} // namespace pallimar
