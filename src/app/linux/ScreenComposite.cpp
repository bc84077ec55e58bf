#include "app/linux/ScreenComposite.h"

#include <QImageReader>
#include <QPainter>

namespace pallimar {

QRectF boundingFrame(const QList<Screen>& screens) {
    QRectF bounds;
    for (const Screen& screen : screens)
        bounds = bounds.isNull() ? screen.frame : bounds.united(screen.frame);
    return bounds;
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
        const QSizeF covering = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center() - QPointF(covering.width(), covering.height()) / 2, covering);
        painter.save();
        painter.setClipRect(area);
        painter.drawImage(target, image);
        painter.restore();
    }
    return canvas;
}

} // namespace pallimar
