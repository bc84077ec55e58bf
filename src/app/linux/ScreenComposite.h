#pragma once

#include "app/Screen.h"

#include <QImage>

namespace pallimar {

// One screen's own picture file.
struct ScreenPicture {
    Screen screen;
    QString file;
};

// The file each screen was last given.
class ScreenFiles {
public:
    void set(const Screen& screen, const QString& file);
    std::optional<QString> find(const Screen& screen) const;
    bool hasFile(const QString& file) const;
    // The screens of `screens` that have a file, in that order.
    QList<ScreenPicture> of(const QList<Screen>& screens) const;
    void clear() { files_.clear(); }

private:
    QList<ScreenPicture> files_;
};

// The smallest rectangle holding every screen's frame.
QRectF boundingFrame(const QList<Screen>& screens);

// The device pixels per device-independent pixel of the sharpest screen (at least 1), so a
// composite scales no monitor's own rendering down.
qreal largestScale(const QList<Screen>& screens);

// The largest composite we make: 32 megapixels (128 MB decoded, what the desktop's shell holds in
// memory) and no side longer than 16384 pixels, the usual limit of a GPU texture.
constexpr qint64 compositePixelLimit = 32 * 1024 * 1024;
constexpr int compositeSideLimit = 16384;

// The composite's pixel size for screens spanning `bounds` (device-independent pixels), sharpest
// at `ratio`: as close below bounds × ratio as the limits allow, and always of exactly the aspect
// ratio of `bounds`, since some desktops fit a spanned picture proportionally and would show bands
// for a single pixel of difference.
QSize compositeSize(QSize bounds, qreal ratio);

// One image of `size` in which each screen's area (its frame minus `origin`, times `ratio`) shows
// that screen's picture the way a desktop's zoom mode would: scaled to cover, centred, the overflow
// cut. Areas without a readable picture stay black.
QImage composeScreens(QSize size, QPointF origin, qreal ratio, const QList<ScreenPicture>& pictures);

} // namespace pallimar
