/*
 * Gives 32-bit images their pixel memory from a HugePageBuffer and converts straight alpha to
 * premultiplied within the same memory.
 */
#include "render/Bitmap.h"

#include "render/HugePages.h"

#include <limits>
#include <memory>

namespace pallimar {

QImage newBitmap(int width, int height, QImage::Format format) {
    // The upper bound keeps four bytes per pixel of one row within an int.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    auto memory = std::make_unique<HugePageBuffer>(std::size_t(bytesPerLine) * std::size_t(height));
    if (!memory->data())
        return QImage(width, height, format);
    uchar* pixels = memory->data();
    // release() hands the buffer to the cleanup function, which QImage runs once its last copy
    // sharing these pixels is gone.
    return QImage(
        pixels, width, height, bytesPerLine, format,
        [](void* owner) { delete static_cast<HugePageBuffer*>(owner); }, memory.release());
}

void premultiplyInPlace(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qPremultiply(line[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace pallimar
