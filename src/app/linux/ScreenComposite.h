#pragma once

#include "app/Screen.h"

#include <QImage>

namespace pallimar {

// One screen's own picture file.
struct ScreenPicture {
    Screen screen;
    QString file;
};

// The smallest rectangle holding every screen's frame.
QRectF boundingFrame(const QList<Screen>& screens);

// One image of `size` in which each screen's area (its frame minus `origin`, times `ratio`) shows
// that screen's picture the way a desktop's zoom mode would: scaled to cover, centred, the overflow
// cut. Areas without a readable picture stay black.
QImage composeScreens(QSize size, QPointF origin, qreal ratio, const QList<ScreenPicture>& pictures);

} // namespace pallimar
