#include "render/Fonts.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace pallimar {

namespace {

// Looked up once: the font database does not change while we run. The family list, not hasFamily:
// hasFamily runs every substitution rule of the system's fontconfig for each name (about 4 ms each at
// the start of an export), to resolve aliases we never use.
QString familyFor(double size) {
    static const QStringList families = QFontDatabase::families();
    static const bool haveText = families.contains(QStringLiteral("Inter"), Qt::CaseInsensitive);
    static const bool haveDisplay = families.contains(QStringLiteral("Inter Display"), Qt::CaseInsensitive);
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

int wholeSize(double size) {
    return std::max(1, int(std::lround(size)));
}

} // namespace

QFont wallpaperFont(const FontSpec& spec) {
    QFont font(familyFor(spec.size));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(qtWeight(spec.weight));
    font.setPixelSize(wholeSize(spec.size));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double fontScale(const FontSpec& spec) {
    return spec.size / wholeSize(spec.size);
}

DesignMetrics::DesignMetrics(const FontSpec& spec)
    : metrics_(wallpaperFont(spec))
    , scale_(fontScale(spec)) {}

} // namespace pallimar
