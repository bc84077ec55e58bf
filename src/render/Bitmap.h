#pragma once

#include <QImage>

namespace pallimar {

// A bitmap of a 32-bit `format` (contents undefined) whose memory the kernel may back with 2 MiB pages:
// touching a wallpaper-sized bitmap for the first time then costs a few dozen page faults instead of
// thousands, which is a large share of a whole render. A null image when the size is impossible.
QImage newBitmap(int width, int height, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// Premultiplies a Format_ARGB32 image where it is and relabels it Format_ARGB32_Premultiplied: no copy,
// and per pixel with qPremultiply, whose rounding qUnpremultiply undoes exactly (QImage's vectorised
// conversion may differ by one either way).
void premultiplyInPlace(QImage& image);

} // namespace pallimar
