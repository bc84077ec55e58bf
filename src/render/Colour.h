#pragma once

#include "render/WallpaperOptions.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <array>

class QImage;
class QPainter;

namespace pallimar {

// Fixed colours of the wallpaper, as RRGGBB.
inline constexpr const char* darkBaseHex = "080D10";
inline constexpr const char* lightBaseHex = "F8F4E9";
inline constexpr const char* lightInkHex = "F1F0E7";
inline constexpr const char* darkInkHex = "181E19";
inline constexpr const char* fallbackBaseHex = "A8B39C";

// An opaque colour from RRGGBB (an optional leading '+', either case); black for text that is not a
// hexadecimal number, which only a programming error could pass.
QColor color(QStringView hex);

// Every component, alpha included, moved `fraction` of the way from `from` toward `toward`.
QColor mixed(const QColor& from, double fraction, const QColor& toward);

// An HSB derivation of `hex`: hue turned by `hue` (wrapping around), saturation scaled by `sat` plus
// `add`, brightness scaled by `bri`, both capped at 1.
QColor shade(QStringView hex, double hue, double sat, double add, double bri);

// The mood colour of `month` (1-12) for the seasonal palette.
QString moodHex(int month);

// The base colour of a palette in a month: the month's mood for the seasonal palette, the palette's own
// colour, or the sage colour for an identifier no palette has.
QString baseHex(QStringView paletteId, int month);

// The three stops of the strong gradient; c1 alone is the flat fill.
struct AppearanceColours {
    QColor c0, c1, c2;
};
AppearanceColours appearanceColours(Appearance appearance, const QColor& base);

// The vivid gradient's first, middle and last stop and the colour of its bright glow. The seasonal
// palette has hand-picked stops per month; every other palette derives them from its base colour.
struct VividStops {
    QColor a, m, b, glow;
};
VividStops vividStops(int month, QStringView paletteId, QStringView hex);

// A radial glow composited over what `painter` has drawn: `alpha` at `center`, fading as
// (1 - distance/radius)^power to nothing at `radius`; pixels beyond the radius stay untouched.
void softGlow(QPainter& painter, const QColor& colour, QPointF center, double radius, double alpha,
              double power);

// The linear light of each 8-bit sRGB component, 0 ... 1.
using LinearComponents = std::array<double, 256>;
const LinearComponents& linearComponents();

// WCAG 2 relative luminance of an sRGB colour, 0 ... 1. Inline, with the table passed in by a
// caller that measures many pixels.
inline double relativeLuminance(QRgb rgb, const LinearComponents& linear = linearComponents()) {
    return 0.2126 * linear[std::size_t(qRed(rgb))] + 0.7152 * linear[std::size_t(qGreen(rgb))] +
           0.0722 * linear[std::size_t(qBlue(rgb))];
}

// True when light ink has the higher contrast over the date area of an already drawn background of
// width x height pixels (the design canvas fitted and centred on it).
bool prefersLightInk(const QImage& background, double width, double height);

} // namespace pallimar
