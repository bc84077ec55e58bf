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

// From sway's `get_outputs` reply (swaymsg -t get_outputs -r).
OutputPixels swayOutputPixels(const QByteArray& json);

// From `hyprctl monitors -j`.
OutputPixels hyprlandOutputPixels(const QByteArray& json);

// A way to ask the session's compositor; it gives nothing where the compositor has no such
// interface or does not answer, and Qt's numbers stand.
using OutputPixelQuery = std::function<OutputPixels()>;
OutputPixelQuery outputPixelQuery(DesktopKind kind);

} // namespace pallimar
