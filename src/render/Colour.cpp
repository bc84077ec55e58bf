/*
 * Turns palette ids, months and hex strings into the colours a wallpaper is painted with, and
 * judges the ink from the painted result. Hex text is parsed by color, and the gradient stops are
 * then derived from it by mixed and shade, except for the seasonal palette's vivid stops, which
 * come from a monthly table. softGlow paints over an existing background, while prefersLightInk
 * reads pixels back, so it has to run after the painting is done.
 */
#include "render/Colour.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace pallimar {

namespace {

constexpr std::array<const char*, 12> moodHexes{"245A73", "A484BC", "83A56A", "78C1DB", "DF7495", "EAC65E",
                                                "FA735B", "D98641", "9BA644", "D9753E", "78B7E0", "548F7B"};

struct VividMonth {
    const char *a, *m, *b, *glow;
};
constexpr std::array<VividMonth, 12> vividMonths{{
    {"051B38", "1F6384", "4F8FB0", "C4CCC8"},
    {"102A5E", "6A5FB4", "A27DCB", "E6DDF2"},
    {"8A5FC0", "4F9AB8", "54A84A", "ECE6F5"},
    {"4FA04A", "4FB8A8", "5CC4F2", "FFFFFF"},
    {"58C0F0", "D8A8E0", "E04A86", "FFFFFF"},
    {"E64A86", "F58460", "F5CC40", "FFF4E4"},
    {"F8CF6A", "FA8E3E", "EE3A28", "FFF1DC"},
    {"F2A8A0", "EE5A2E", "CC5A08", "FFE6DC"},
    {"EE5426", "F2BE94", "6F8A0C", "FFF5E6"},
    {"708A14", "E8C898", "DE360A", "FFF5E6"},
    {"EA6A46", "C490AC", "40204C", "E4F0F6"},
    {"48203F", "5E766C", "04604A", "D4D8D4"},
}};

// Out-of-range months are pinned to the nearest end, so 0 reads January's entry and 13 December's,
// and the tables are never indexed outside their twelve rows.
int monthIndex(int month) {
    return std::clamp(month, 1, 12) - 1;
}

QColor hexColour(const char* hex) {
    return color(QString::fromLatin1(hex));
}

} // namespace

// Built once, on the first call, and shared by reference afterwards; C++ makes that initialisation
// thread-safe. Components 0 to 10 take the linear branch, since 10 / 255 is about 0.039.
const LinearComponents& linearComponents() {
    // A table: the text contrast check measures tens of thousands of pixels per wallpaper.
    static const LinearComponents linear = [] {
        LinearComponents table{};
        for (int component = 0; component < 256; ++component) {
            const double c = component / 255.0;
            table[std::size_t(component)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return linear;
}

// Text that does not parse as hexadecimal, including any with a leading '#', gives black. Only the
// low 24 bits count, so the result is opaque even when eight digits are passed.
QColor color(QStringView hex) {
    if (hex.startsWith(u'+'))
        hex = hex.mid(1);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return QColor(Qt::black);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// `fraction` is the share of `toward`, not of `from`: 0.75 keeps a quarter of `from`. Alpha is
// blended the same way.
QColor mixed(const QColor& from, double fraction, const QColor& toward) {
    const auto mix = [fraction](float x, float y) { return float((1 - fraction) * x + fraction * y); };
    return QColor::fromRgbF(mix(from.redF(), toward.redF()), mix(from.greenF(), toward.greenF()),
                            mix(from.blueF(), toward.blueF()), mix(from.alphaF(), toward.alphaF()));
}

// `hue` is an offset in whole turns, so -0.09 on a hue of 0.05 gives -0.04, which wraps to 0.96.
// `add` gives even a grey some saturation. Only the upper ends are clamped; a negative saturation
// or brightness makes the colour invalid and returns the source unchanged.
QColor shade(QStringView hex, double hue, double sat, double add, double bri) {
    const QColor source = color(hex);
    float h = 0, s = 0, b = 0;
    source.getHsvF(&h, &s, &b);
    h = std::max(h, 0.0f); // Qt reports grey as hue -1
    double turned = h + hue;
    turned -= std::floor(turned); // negative offsets wrap around instead of going below 0
    const QColor derived = QColor::fromHsvF(float(std::min(turned, 1.0)), float(std::min(1.0, sat * s + add)),
                                            float(std::min(1.0, bri * b)));
    return derived.isValid() ? derived.toRgb() : source;
}

QString moodHex(int month) {
    return QString::fromLatin1(moodHexes[monthIndex(month)]);
}

QString baseHex(QStringView paletteId, int month) {
    if (paletteId == QLatin1StringView(seasonalPaletteId))
        return moodHex(month);
    const Palette* palette = findPalette(paletteId);
    return QString::fromLatin1(palette ? palette->hex : fallbackBaseHex);
}

// Stops run from nearest the light or dark base (c0) to nearest the palette colour (c2); c1
// doubles as the flat fill when there is no gradient.
AppearanceColours appearanceColours(Appearance appearance, const QColor& base) {
    const QColor lightBase = hexColour(lightBaseHex);
    switch (appearance) {
    case Appearance::Dark: {
        const QColor darkBase = hexColour(darkBaseHex);
        return {mixed(base, 0.94, darkBase), mixed(base, 0.72, darkBase), mixed(base, 0.40, darkBase)};
    }
    case Appearance::Light:
        return {lightBase, mixed(base, 0.75, lightBase), mixed(base, 0.35, lightBase)};
    case Appearance::Colorful:
    case Appearance::Vivid:
        break;
    }
    return {lightBase, mixed(base, 0.58, lightBase), base};
}

// The seasonal palette ignores `hex`, and the others ignore `month`.
VividStops vividStops(int month, QStringView paletteId, QStringView hex) {
    if (paletteId == QLatin1StringView(seasonalPaletteId)) {
        const VividMonth& stops = vividMonths[monthIndex(month)];
        return {hexColour(stops.a), hexColour(stops.m), hexColour(stops.b), hexColour(stops.glow)};
    }
    return {shade(hex, -0.09, 1.5, 0.12, 0.5), shade(hex, -0.03, 1.5, 0.12, 0.98),
            shade(hex, 0.05, 1.5, 0.16, 1.0), mixed(hexColour(lightBaseHex), 0.18, color(hex))};
}

void softGlow(QPainter& painter, const QColor& colour, QPointF center, double radius, double alpha,
              double power) {
    if (radius <= 0)
        return;
    QRadialGradient gradient(center, radius);
    // Nine stops approximate the power curve: with alpha 0.92 and power 1.6, the halfway stop has
    // an alpha of about 0.30. `power` must be positive for the last stop to reach zero.
    for (int k = 0; k <= 8; ++k) {
        QColor stop = colour;
        stop.setAlphaF(float(alpha * std::pow(1.0 - k / 8.0, power)));
        gradient.setColorAt(k / 8.0, stop);
    }
    // The last stop is transparent, so padding leaves everything beyond the radius as it was; painting
    // only the circle's bounding square keeps the rest of the bitmap out of the work.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawRect(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
    painter.restore();
}

bool prefersLightInk(const QImage& background, double width, double height) {
    // Sample positions are laid out in a 1600 x 1000 frame, fitted inside the bitmap and centred.
    // At 1920 x 1080 the scale is 1.08 and ox is 96, so the first sample, at x 531.375, lands on
    // pixel column 669.
    const double s = std::min(height / 1000, width / 1600);
    const double ox = (width - 1600 * s) / 2, oy = (height - 1000 * s) / 2;
    double sum = 0;
    int samples = 0;
    for (int i = 0; i < 8; ++i) {
        const double y = 234 + (i + 0.5) * 547 / 8;
        for (int j = 0; j < 12; ++j) {
            const double x = 493 + (j + 0.5) * 921 / 12;
            const double px = std::trunc(x * s + ox), py = std::trunc(y * s + oy);
            if (px < 0 || py < 0 || px >= background.width() || py >= background.height())
                continue;
            sum += relativeLuminance(background.pixelColor(int(px), int(py)).rgb());
            ++samples;
        }
    }
    // With no sample inside the image the mean counts as 1.0, which selects dark ink.
    const double l = (samples > 0 ? sum / samples : 1.0) + 0.05;
    // Light ink wins while l is below sqrt(0.92 * 0.062), about 0.239, meaning a mean luminance
    // under roughly 0.189; a tie goes to dark ink.
    return 0.92 / l > l / 0.062;
}

} // namespace pallimar
