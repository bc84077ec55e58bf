#pragma once

#include "render/WallpaperLayout.h"

namespace pallimar {

// The custom text and today's agenda, placed inside `clip` (the column's text area).
void layoutFourthColumn(Scene& scene, const LayoutInput& input, const QRectF& clip);

} // namespace pallimar
