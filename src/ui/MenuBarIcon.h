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

// The icon the tray shows: the themed icon by name when the icon theme has it (an installed
// program), else the symbolic SVG beside the program (a build tree) as a light glyph in a dark halo,
// drawn at each of `trayIconSizes` so that it is sharp there.
QIcon trayIcon();
inline constexpr int trayIconSizes[] = {16, 22, 24, 32, 48};
// Where a build tree keeps the symbolic SVG: as installed, beside the program's bin/ folder.
QString builtTrayIconPath();
// The symbolic SVG `svg` as such a halo icon.
QIcon haloIcon(const QByteArray& svg);

// The application's own icon (the themed one when installed), for windows and alerts.
QIcon appIcon();

} // namespace pallimar
