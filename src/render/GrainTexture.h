#pragma once

#include "core/AppError.h"
#include "core/Resources.h"

#include <QImage>

namespace pallimar {

inline constexpr int grainTileSize = 512;

// The grain tile: resource `name`.png in "textures", as a 512 x 512 Format_ARGB32_Premultiplied image
// ready to be blended. Decoded once per process and path (main thread only); the file's presence is
// checked on every call. Call it only when grain is on, so that without grain no file is ever looked up.
// A missing or unreadable file is the texture error ("Orvelle" 3).
Result<QImage> grainTexture(const Resources& resources, const QString& name);

} // namespace pallimar
