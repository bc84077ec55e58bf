#pragma once

#include "render/WallpaperOptions.h"

#include <QColor>
#include <QString>

class QImage;
class QPainter;

namespace pallimar {

struct BackgroundSpec {
    int month = 1; // 1-12
    QString palette;
    Appearance appearance = Appearance::Light;
    bool gradient = false;
};

// Paints the whole of `image` (through `painter`, which draws on it in pixel space) and answers the ink
// that reads on it: light on dark, dark on light.
QColor paintBackground(QPainter& painter, const QImage& image, const BackgroundSpec& spec);

// Composites the grain tile, as grainTexture prepares it, over the whole painted device: 512 x 512
// tiles from the bottom-left corner, rows going up, softer on the dark appearance.
void paintGrain(QPainter& painter, const QImage& grain, Appearance appearance);

} // namespace pallimar
