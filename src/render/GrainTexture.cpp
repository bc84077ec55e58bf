#include "render/GrainTexture.h"

#include "render/Bitmap.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <png.h>

namespace pallimar {
namespace {

// Through libpng itself: Qt's image reader first looks through every image format plugin installed
// (several ms at the start of an export) for a file that is always a PNG. Premultiplied in place, since
// a converted copy would cost another megabyte of first-touched pages.
std::optional<QImage> readPremultipliedPng(const QString& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, QFile::encodeName(path).constData()))
        return std::nullopt;
    // The tile is small; a damaged file must not make us map gigabytes.
    constexpr png_uint_32 largestTile = 4096;
    if (png.width > largestTile || png.height > largestTile) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_BGRA; // Format_ARGB32's bytes in memory on a little-endian machine
    QImage image = newBitmap(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), int(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    premultiplyInPlace(image);
    return image;
}

AppError textureMissingError() {
    return AppError{QStringLiteral("Orvelle"), 3,
                    QStringLiteral("Brakuje pliku tekstury. Zainstaluj ponownie pełną paczkę aplikacji.")};
}

} // namespace

Result<QImage> grainTexture(const Resources& resources, const QString& name) {
    const std::optional<QString> path =
        resources.file(name, QStringLiteral("png"), QStringLiteral("textures"));
    if (!path)
        return std::unexpected(textureMissingError());
    // Every screen of every update draws the same tile: decode and prepare it once. Rendering reads it
    // on a worker thread, so the cache is locked.
    static QMutex lock;
    static QHash<QString, QImage> decoded;
    const QMutexLocker locked(&lock);
    if (const auto found = decoded.constFind(*path); found != decoded.constEnd())
        return *found;
    std::optional<QImage> read = readPremultipliedPng(*path);
    if (!read)
        return std::unexpected(textureMissingError());
    QImage image = std::move(*read);
    if (image.size() != QSize(grainTileSize, grainTileSize))
        image = image.scaled(grainTileSize, grainTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    decoded.insert(*path, image);
    return image;
}

} // namespace pallimar
