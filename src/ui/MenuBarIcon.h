#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

class QPainter;

namespace pallimar {

// The calendar glyph of the tray: a rounded frame, a header bar, two binder rings and eight day dots,
// the larger one marking today. Drawn on an 18 × 18 unit square at the painter's transform.
void drawMenuBarIcon(QPainter& painter, const QColor& color);

// The glyph as an image of 18·scale pixels square, drawn at that scale rather than resampled.
QImage menuBarIconImage(qreal scale, const QColor& color);

// The glyph at 1× and 2× in one colour.
QIcon menuBarIcon(const QColor& color);

// The themed name of the same glyph, installed as a symbolic SVG that panels recolour to match
// their light or dark theme: <bundle identifier>-symbolic.
QString trayIconName();

// The pictures an XEmbed tray shows, and a StatusNotifier panel when it finds no icon by name: the
// symbolic SVG of the program's resources as a light glyph in a dark halo, drawn at each of
// `trayIconSizes` so that it is sharp there.
QIcon trayIcon();
inline constexpr int trayIconSizes[] = {16, 22, 24, 32, 48};
// The folder of icon themes beside the program's bin/ folder, as installed and in a build tree, where
// a panel finds the tray icon by name; empty when it has none.
QString builtIconFolder();
// The symbolic SVG `svg` as such a halo icon.
QIcon haloIcon(const QByteArray& svg);

// The application's own icon, for every window and alert: the themed one when installed, else the
// one in the program's resources.
QIcon appIcon();

// The desktop entry the program's windows name as theirs (the app id on Wayland): the installed
// entry's, else the program's own name, which desktops then show as it is.
QString desktopFileName();

} // namespace pallimar
