#include "render/Bitmap.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace pallimar {

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

struct Mapping {
    void* base;
    std::size_t length;
};

void unmap(void* info) {
    const auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->base, mapping->length);
    delete mapping;
}

} // namespace

QImage newBitmap(int width, int height) {
    constexpr auto format = QImage::Format_ARGB32_Premultiplied;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const std::size_t size = std::size_t(bytesPerLine) * std::size_t(height);
    // One huge page of slack lets the pixels start on a huge-page boundary.
    const std::size_t length = size + hugePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(width, height, format);
    auto* pixels =
        reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(base) + hugePage - 1) & ~(hugePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(pixels, size, MADV_HUGEPAGE); // only advice: ordinary pages work as well, just slower to touch
#endif
    return QImage(pixels, width, height, bytesPerLine, format, unmap, new Mapping{base, length});
}

} // namespace pallimar
