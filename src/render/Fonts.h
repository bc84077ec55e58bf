#pragma once

#include "render/Scene.h"

#include <QFont>
#include <QFontMetricsF>

class QImage;

namespace pallimar {

// The wallpaper's typeface: Inter's text cut below 20 design units and its display cut from 20 up, or
// the system's sans-serif where Inter is not installed. Sizes are exact, fractional design units as long
// as the target has the design resolution; hinting is off so every measure scales linearly with size,
// which keeps a layout measured on the canvas true when it is drawn scaled onto any bitmap.
QFont wallpaperFont(const FontSpec& spec);

// Metrics of `spec` on a target with the design resolution.
QFontMetricsF designMetrics(const FontSpec& spec);

// A target with the design resolution, for text layout that needs one.
const QPaintDevice* designDevice();

// Gives `image` the resolution wallpaperFont sizes are meant for (96 dots per inch), whatever the screen.
void useDesignResolution(QImage& image);

} // namespace pallimar
