#pragma once

#include "render/Scene.h"

#include <QColor>

class QImage;
class QPainter;

namespace pallimar {

// The least WCAG 2 contrast a text of `role` needs against what is behind it: 3:1 for the large
// numeral and month name, 4.5:1 for every other text.
double requiredContrast(SceneRole role);

// WCAG 2 contrast ratio of two opaque colours, 1 ... 21.
double contrastRatio(QRgb a, QRgb b);

// Measures every text of `scene` against the pixels of `backdrop` around its glyphs (a dark and a light
// percentile, so grain counts) and paints a soft halo of the opposite polarity behind each one that
// falls short of requiredContrast, just strong enough to lift it there. Draws through `painter` (which
// draws on `backdrop` with the design canvas mapping) before the scene itself is painted; `ink` is
// the scene's colour.
void paintContrastHelp(QPainter& painter, const QImage& backdrop, const Scene& scene, const QColor& ink);

} // namespace pallimar
