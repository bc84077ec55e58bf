#pragma once

#include "render/Scene.h"

#include <QFont>
#include <QFontMetricsF>

namespace pallimar {

// The wallpaper's typeface: Inter's text cut below 20 design units and its display cut from 20 up, or
// the system's sans-serif where Inter is not installed. Hinting is off, so every measure scales linearly
// with size and a layout measured on the design canvas stays true when drawn scaled onto any bitmap.
//
// Qt's font engines work in whole pixels, so a fractional size (a shrunk numeral) is the font at the
// nearest whole size, measured and drawn scaled by fontScale.
QFont wallpaperFont(const FontSpec& spec);
double fontScale(const FontSpec& spec);

// Measures of `spec` in design units.
class DesignMetrics {
public:
    explicit DesignMetrics(const FontSpec& spec);

    double width(const QString& text) const { return metrics_.horizontalAdvance(text) * scale_; }
    double height() const { return metrics_.height() * scale_; }
    double ascent() const { return metrics_.ascent() * scale_; }
    double lineSpacing() const { return metrics_.lineSpacing() * scale_; }
    // `text` cut at its end with an ellipsis so that it fits `width`.
    QString elided(const QString& text, double width) const {
        return metrics_.elidedText(text, Qt::ElideRight, width / scale_);
    }

private:
    QFontMetricsF metrics_;
    double scale_;
};

} // namespace pallimar
