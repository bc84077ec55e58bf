#include "render/Fonts.h"

#include <QFontDatabase>
#include <QImage>

namespace pallimar {

namespace {

constexpr double designDpi = 96;
// 96 dpi as QImage stores it; QImage reports its resolution rounded to whole dots per inch.
constexpr int designDotsPerMeter = 3780;

// Looked up once: the font database does not change while we run.
QString familyFor(double size) {
    static const bool haveText = QFontDatabase::hasFamily(QStringLiteral("Inter"));
    static const bool haveDisplay = QFontDatabase::hasFamily(QStringLiteral("Inter Display"));
    if (size >= 20 && haveDisplay)
        return QStringLiteral("Inter Display");
    if (haveText)
        return QStringLiteral("Inter");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::UltraLight:
        return QFont::Thin;
    case FontWeight::Light:
        return QFont::Light;
    case FontWeight::Regular:
        break;
    case FontWeight::Medium:
        return QFont::Medium;
    }
    return QFont::Normal;
}

} // namespace

const QPaintDevice* designDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        useDesignResolution(image);
        return image;
    }();
    return &device;
}

QFont wallpaperFont(const FontSpec& spec) {
    QFont font(familyFor(spec.size));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(qtWeight(spec.weight));
    // QFont takes whole pixel sizes only; a point size on a known resolution gives fractional ones.
    font.setPointSizeF(spec.size * 72 / designDpi);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QFontMetricsF designMetrics(const FontSpec& spec) { return QFontMetricsF(wallpaperFont(spec), designDevice()); }

void useDesignResolution(QImage& image) {
    image.setDotsPerMeterX(designDotsPerMeter);
    image.setDotsPerMeterY(designDotsPerMeter);
}

} // namespace pallimar
