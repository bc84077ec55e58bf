#include "render/Background.h"

#include "render/Colour.h"
#include "render/GrainTexture.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace pallimar {

namespace {

// A linear gradient across the whole bitmap at `degrees` counter-clockwise from +x with y up: 0 at the
// rearmost corner's projection on the direction, 1 at the foremost one's.
QLinearGradient gradientAt(double degrees, QSizeF size, std::initializer_list<QColor> stops) {
    const double radians = degrees * std::numbers::pi / 180;
    const QPointF direction(std::cos(radians), -std::sin(radians)); // pixel rows grow downwards
    const double half =
        (size.width() * std::abs(direction.x()) + size.height() * std::abs(direction.y())) / 2;
    const QPointF centre(size.width() / 2, size.height() / 2);
    QLinearGradient gradient(centre - direction * half, centre + direction * half);
    double position = 0;
    for (const QColor& stop : stops) {
        gradient.setColorAt(position, stop);
        position += 1.0 / double(stops.size() - 1);
    }
    return gradient;
}

QColor ink(bool light) {
    return color(QString::fromLatin1(light ? lightInkHex : darkInkHex));
}

} // namespace

QColor paintBackground(QPainter& painter, const QImage& image, const BackgroundSpec& spec) {
    const QRectF all(0, 0, image.width(), image.height());
    const QString hex = baseHex(spec.palette, spec.month);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    if (spec.appearance != Appearance::Vivid) {
        const AppearanceColours colours = appearanceColours(spec.appearance, color(hex));
        // The gradient is opaque and covers everything, so it replaces the flat fill instead of going over
        // it.
        if (spec.gradient)
            painter.fillRect(all, gradientAt(36, all.size(), {colours.c0, colours.c1, colours.c2}));
        else
            painter.fillRect(all, colours.c1);
        painter.restore();
        return ink(spec.appearance == Appearance::Dark);
    }

    const VividStops stops = vividStops(spec.month, spec.palette, hex);
    if (spec.gradient) {
        painter.fillRect(all, gradientAt(-28, all.size(), {stops.a, stops.m, stops.b}));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const double w = all.width(), h = all.height();
        softGlow(painter, stops.glow, QPointF(0.06 * w, 1.02 * h), 0.58 * w, 0.92, 1.6);
        softGlow(painter, mixed(stops.b, 0.45, Qt::black), QPointF(1.02 * w, 0.14 * h), 0.5 * w, 0.5, 1.2);
    } else {
        painter.fillRect(all, spec.palette == QLatin1StringView(seasonalPaletteId) ? color(hex) : stops.m);
    }
    painter.restore();
    // The raster painter writes straight into the image, so the samples see the finished background.
    return ink(prefersLightInk(image, image.width(), image.height()));
}

void paintGrain(QPainter& painter, const QImage& grain, Appearance appearance) {
    const QRect device = painter.viewport();
    painter.save();
    painter.setOpacity(appearance == Appearance::Dark ? 0.65 : 1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int top = device.height() - grainTileSize; top > -grainTileSize; top -= grainTileSize)
        for (int left = 0; left < device.width(); left += grainTileSize)
            painter.drawImage(QPoint(left, top), grain);
    painter.restore();
}

} // namespace pallimar
