/*
 * Keeps a picture file per screen and paints several such pictures into one image laid out like
 * the screens. A caller takes the bounding frame and the largest scale, lets compositeSize turn
 * them into a pixel size, and passes that with the pictures to composeScreens. The ratio given to
 * composeScreens has to be the one the size really has, or the areas will not fill the canvas.
 */
#include "app/linux/ScreenComposite.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pallimar {

// A known screen has its file replaced, so there is at most one entry per screen and find can stop
// at the first match.
void ScreenFiles::set(const Screen& screen, const QString& file) {
    for (ScreenPicture& entry : files_)
        if (entry.screen == screen) {
            entry.file = file;
            return;
        }
    files_.append({screen, file});
}

std::optional<QString> ScreenFiles::find(const Screen& screen) const {
    for (const ScreenPicture& entry : files_)
        if (entry.screen == screen)
            return entry.file;
    return std::nullopt;
}

bool ScreenFiles::hasFile(const QString& file) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const ScreenPicture& entry) { return entry.file == file; });
}

QList<ScreenPicture> ScreenFiles::of(const QList<Screen>& screens) const {
    QList<ScreenPicture> pictures;
    for (const Screen& screen : screens)
        if (const auto file = find(screen))
            pictures.append({screen, *file});
    return pictures;
}

QRectF boundingFrame(const QList<Screen>& screens) {
    QRectF bounds;
    for (const Screen& screen : screens)
        bounds = bounds.isNull() ? screen.frame : bounds.united(screen.frame);
    return bounds;
}

qreal largestScale(const QList<Screen>& screens) {
    qreal ratio = 1;
    for (const Screen& screen : screens)
        ratio = std::max(ratio, screen.scale);
    return ratio;
}

QSize compositeSize(QSize bounds, qreal ratio) {
    if (bounds.isEmpty())
        return bounds;
    // Multiplied as qreal, because the product of two int sides could overflow.
    const qreal pixels = qreal(bounds.width()) * bounds.height();
    const qreal scale = std::min({ratio, std::sqrt(qreal(compositePixelLimit) / pixels),
                                  qreal(compositeSideLimit) / std::max(bounds.width(), bounds.height())});
    // Every size of exactly this aspect ratio is a whole multiple of the reduced one.
    const int divisor = std::gcd(bounds.width(), bounds.height());
    const QSize step = bounds / divisor;
    // Below one step the size would be 0×0, which is no image at all.
    const int multiple = std::max(1, int(std::floor(divisor * scale)));
    return step * multiple;
}

QImage composeScreens(QSize size, QPointF origin, qreal ratio, const QList<ScreenPicture>& pictures) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ScreenPicture& picture : pictures) {
        const QRectF area((picture.screen.frame.topLeft() - origin) * ratio,
                          picture.screen.frame.size() * ratio);
        QImageReader reader(picture.file);
        const QImage image = reader.read();
        if (image.isNull() || area.isEmpty())
            continue;
        // A 4000×3000 picture on a 1920×1080 area is scaled to 1920×1440; centring it leaves 180
        // pixels over at the top and at the bottom.
        const QSizeF covering = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center() - QPointF(covering.width(), covering.height()) / 2, covering);
        painter.save();
        // Without the clip, that overflow would be painted across neighbouring screens. The
        // restore afterwards lifts it for the next picture.
        painter.setClipRect(area);
        painter.drawImage(target, image);
        painter.restore();
    }
    return canvas;
}

} // namespace pallimar
