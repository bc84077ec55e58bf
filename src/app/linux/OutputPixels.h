#pragma once

#include "app/linux/DesktopEnvironment.h"

#include <QHash>
#include <QSize>

#include <functional>

namespace pallimar {

// Each output's real pixels by output name: its current mode, turned when the output is rotated.
// Under fractional scaling Qt rounds the ratio (1.5 → 2) and its logical size down, so only the
// compositor knows these.
using OutputPixels = QHash<QString, QSize>;

// An output's current mode as its wl_output transform turns it: the odd values (90, 270 and their
// flipped forms) swap width and height.
QSize turnedByTransform(QSize mode, int transform);

// From sway's `get_outputs` reply (swaymsg -t get_outputs -r).
OutputPixels swayOutputPixels(const QByteArray& json);

// From `hyprctl monitors -j`.
OutputPixels hyprlandOutputPixels(const QByteArray& json);

// A way to ask the session's compositor; it gives nothing where the compositor does not answer, and
// Qt's numbers stand. sway and Hyprland are asked through their own tools, and over Wayland where
// the tool is missing; every other compositor over Wayland, when Qt runs there (`qtPlatform` is
// QGuiApplication::platformName()). On X11, RandR already gives Qt the real pixels: no query.
using OutputPixelQuery = std::function<OutputPixels()>;
OutputPixelQuery outputPixelQuery(DesktopKind kind, const QString& qtPlatform);

} // namespace pallimar
