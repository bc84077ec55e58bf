#include "render/GrainTexture.h"

#include "l10n/Translation.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>

namespace pallimar {

AppError textureMissingError(const QString& language) {
    return AppError{
        QStringLiteral("Orvelle"), 3,
        tr(QStringLiteral("Brakuje pliku tekstury. Zainstaluj ponownie pełną paczkę aplikacji."), language)};
}

Result<QImage> grainTexture(const Resources& resources, const QString& name, const QString& language) {
    const std::optional<QString> path =
        resources.file(name, QStringLiteral("png"), QStringLiteral("textures"));
    if (!path)
        return std::unexpected(textureMissingError(language));
    // Every screen of every update draws the same tile: decode and prepare it once. Rendering reads it
    // on a worker thread, so the cache is locked.
    static QMutex lock;
    static QHash<QString, QImage> decoded;
    const QMutexLocker locked(&lock);
    if (const auto found = decoded.constFind(*path); found != decoded.constEnd())
        return *found;
    // Read as PNG without guessing the format from the content: guessing loads every image format
    // plugin installed (several ms at the start of an export) for a file that is always a PNG.
    QImageReader reader(*path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image))
        return std::unexpected(textureMissingError(language));
    if (image.size() != QSize(grainTileSize, grainTileSize))
        image = image.scaled(grainTileSize, grainTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    decoded.insert(*path, image);
    return image;
}

} // namespace pallimar
