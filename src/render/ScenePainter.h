#pragma once

#include "render/Scene.h"

#include <QColor>

class QPainter;

namespace pallimar {

// Draws `scene` in `ink` through the painter's current transform (the design canvas mapping). Leaves
// the painter's state as it found it.
void paintScene(QPainter& painter, const Scene& scene, const QColor& ink);

} // namespace pallimar
