#include "render/Renderer.h"

#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/GrainTexture.h"
#include "render/PngEncoder.h"
#include "render/ScenePainter.h"
#include "render/TextContrast.h"
#include "render/WallpaperLayout.h"

#include <QPainter>

#include <new>
#include <system_error>
#include <thread>

namespace pallimar {

namespace {

AppError rendererError() {
    return AppError{QStringLiteral("Renderer"), 1, QStringLiteral("Nie udało się narysować tapety.")};
}

// Fits the 1600 x 1000 design canvas into the bitmap, centred, keeping its proportions.
QTransform canvasMapping(int width, int height) {
    const double scale = std::min(width / 1600.0, height / 1000.0);
    return QTransform::fromTranslate((width - 1600 * scale) / 2, (height - 1000 * scale) / 2)
        .scale(scale, scale);
}

// The pixels that need no fonts: the bitmap with its background and grain, and the ink for the text.
struct Backdrop {
    QImage image;
    QColor ink;
};

Result<Backdrop> paintBackdrop(const WallpaperRequest& request, const Resources& resources, QDate day) {
    QImage grain;
    if (request.grainEnabled) {
        Result<QImage> loaded = grainTexture(resources, request.texture);
        if (!loaded)
            return std::unexpected(loaded.error());
        grain = std::move(*loaded);
    }
    Backdrop backdrop{newBitmap(request.width, request.height), {}};
    if (backdrop.image.isNull())
        return std::unexpected(rendererError());
    QPainter painter(&backdrop.image);
    if (!painter.isActive())
        return std::unexpected(rendererError());
    backdrop.ink = paintBackground(painter, backdrop.image,
                                   {day.month(), request.palette, request.appearance, request.gradient});
    if (request.grainEnabled)
        paintGrain(painter, grain, request.appearance);
    painter.end(); // before the image moves out
    return backdrop;
}

} // namespace

Result<QImage> renderImage(const WallpaperRequest& request, const Resources& resources) {
    if (qint64(request.width) * request.height > maxWallpaperPixels)
        return std::unexpected(
            AppError{QStringLiteral("Renderer"),
                     1,
                     QStringLiteral("Tapeta o wymiarach %1 × %2 pikseli przekracza %3 mln pikseli, które "
                                    "aplikacja rysuje."),
                     {QString::number(request.width), QString::number(request.height),
                      QString::number(maxWallpaperPixels / 1'000'000)}});
    const QDate day = request.date.toTimeZone(request.timeZone).date();
    // The backdrop is painted on a second thread while this one lays out the text (and plans the
    // contrast help): the first layout of a process loads the font database and the fonts, about as
    // long as the backdrop takes.
    // Fonts stay on this thread, whose font caches then serve the text painting below.
    Result<Backdrop> backdrop = std::unexpected(rendererError());
    const auto paint = [&] {
        try {
            backdrop = paintBackdrop(request, resources, day);
        } catch (const std::bad_alloc&) {
            backdrop = std::unexpected(rendererError());
        }
    };
    std::jthread backdropThread; // joins on every way out, an exception from the layout included
    try {
        backdropThread = std::jthread(paint);
    } catch (const std::system_error&) {
        paint();
    }
    const Scene scene =
        layoutWallpaper(LayoutInput{day, request.highlight, request.language, request.fourthContent,
                                    request.customText, request.events, request.timeZone});
    std::optional<ContrastPlan> contrastHelp;
    if (request.contrastHelp)
        contrastHelp.emplace(scene);
    if (backdropThread.joinable())
        backdropThread.join();
    if (!backdrop)
        return std::unexpected(backdrop.error());

    QPainter painter(&backdrop->image);
    if (!painter.isActive())
        return std::unexpected(rendererError());
    painter.setTransform(canvasMapping(request.width, request.height));
    if (contrastHelp)
        contrastHelp->paint(painter, backdrop->image, backdrop->ink);
    paintScene(painter, scene, backdrop->ink);
    painter.end();
    return std::move(backdrop->image);
}

Result<QByteArray> render(const WallpaperRequest& request, const Resources& resources) {
    const Result<QImage> image = renderImage(request, resources);
    if (!image)
        return std::unexpected(image.error());
    return encodePng(*image);
}

} // namespace pallimar
