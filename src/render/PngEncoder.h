#pragma once

#include "core/AppError.h"

#include <QByteArray>

class QImage;

namespace pallimar {

// The error of a failed encoding: domain "PNG", code 2.
AppError pngError();

// Encodes `image` as an 8-bit RGBA PNG (Up filter, deflate level 1, one IDAT chunk). Fastest for
// Format_ARGB32_Premultiplied, Format_ARGB32 and Format_RGB32; other formats are converted first.
// Large images are compressed in two halves on two threads, both joined before this returns.
Result<QByteArray> encodePng(const QImage& image);

} // namespace pallimar
