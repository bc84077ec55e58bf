#include "render/Renderer.h"

#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/GrainTexture.h"
#include "render/PngEncoder.h"
#include "render/ScenePainter.h"
#include "render/WallpaperLayout.h"

#include <QPainter>

namespace pallimar {

namespace {

AppError rendererError() {
    return AppError{QStringLiteral("Renderer"), 1, {}};
}

// Fits the 1600 x 1000 design canvas into the bitmap, centred, keeping its proportions.
QTransform canvasMapping(int width, int height) {
    const double scale = std::min(width / 1600.0, height / 1000.0);
    return QTransform::fromTranslate((width - 1600 * scale) / 2, (height - 1000 * scale) / 2)
        .scale(scale, scale);
}

} // namespace

Result<QImage> renderImage(const WallpaperRequest& request, const Resources& resources) {
    QImage grain;
    if (request.grainEnabled) {
        Result<QImage> loaded = grainTexture(resources, request.texture, request.language);
        if (!loaded)
            return std::unexpected(loaded.error());
        grain = std::move(*loaded);
    }
    QImage image = newBitmap(request.width, request.height);
    if (image.isNull())
        return std::unexpected(rendererError());

    const QDate day = request.date.toTimeZone(request.timeZone).date();
    const Scene scene =
        layoutWallpaper(LayoutInput{day, request.highlight, request.language, request.fourthContent,
                                    request.customText, request.events, request.timeZone});
    QPainter painter(&image);
    if (!painter.isActive())
        return std::unexpected(rendererError());
    const QColor ink =
        paintBackground(painter, image, {day.month(), request.palette, request.appearance, request.gradient});
    if (request.grainEnabled)
        paintGrain(painter, grain, request.appearance);
    painter.setTransform(canvasMapping(request.width, request.height));
    paintScene(painter, scene, ink);
    painter.end();
    return image;
}

Result<QByteArray> render(const WallpaperRequest& request, const Resources& resources) {
    const Result<QImage> image = renderImage(request, resources);
    if (!image)
        return std::unexpected(image.error());
    return encodePng(*image);
}

} // namespace pallimar
