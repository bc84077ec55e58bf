#include "render/GrainTexture.h"

#include "l10n/Translation.h"

#include <QHash>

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
    // Every screen of every update draws the same tile: decode and prepare it once.
    static QHash<QString, QImage> decoded;
    if (const auto found = decoded.constFind(*path); found != decoded.constEnd())
        return *found;
    QImage image;
    if (!image.load(*path, "PNG"))
        return std::unexpected(textureMissingError(language));
    if (image.size() != QSize(grainTileSize, grainTileSize))
        image = image.scaled(grainTileSize, grainTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    decoded.insert(*path, image);
    return image;
}

} // namespace pallimar
