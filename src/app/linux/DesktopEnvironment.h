#pragma once

#include <QProcessEnvironment>

namespace pallimar {

// Which mechanism sets the desktop picture in the session the program runs in.
enum class DesktopKind {
    Xfce,     // xfconf, a picture per monitor and workspace
    Gnome,    // GSettings org.gnome.desktop.background (GNOME, Budgie, Unity, Pantheon)
    Cinnamon, // GSettings org.cinnamon.desktop.background
    Mate,     // GSettings org.mate.background
    Kde,      // Plasma's scripting interface on D-Bus
    Sway,     // sway's IPC through swaymsg
    X11Root,  // a bare X11 window manager: the root window's background pixmap
    Lxqt,     // pcmanfm-qt's desktop, one picture for all screens
    Deepin,   // Deepin's appearance daemon on D-Bus, a picture per monitor
    // Wayland sessions beyond sway.
    Hyprland,      // hyprpaper through hyprctl when it runs, otherwise our own swaybg
    Cosmic,        // cosmic-bg's configuration files
    Wlroots,       // river, labwc, niri, Wayfire or an unnamed Wayland session: our own swaybg
    BudgieWayland, // Budgie on labwc: one GSettings picture, "fill" on every output
    Unsupported,
};

// Decides from XDG_CURRENT_DESKTOP (a colon-separated list, first known entry wins), then
// DESKTOP_SESSION, then XDG_SESSION_TYPE. Pure, so the real-world values can be tabled in tests.
DesktopKind desktopKind(const QProcessEnvironment& environment);

// Whether the session is GNOME Shell's (GNOME, Ubuntu's GNOME, GNOME Classic), which shows the
// background's dark-style picture by itself while the dark style is on; the rest of the family
// (Budgie, Unity, Pantheon, Flashback) shows the one picture.
bool shellSwitchesDarkPicture(const QProcessEnvironment& environment);

} // namespace pallimar
