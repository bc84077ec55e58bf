#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace pallimar {

// One attached monitor as the update cycle sees it.
struct Screen {
    QRectF frame;                         // in device-independent pixels, desktop coordinates
    qreal scale = 1.0;                    // device pixels per device-independent pixel
    std::optional<QString> displayNumber; // the output (connector) name, such as "DP-1"
    QString name;                         // the monitor's human-readable name
    // The output's real pixels (its current mode, rotated), when the compositor tells them: under
    // fractional scaling frame × scale is only an approximation.
    std::optional<QSize> pixels;

    friend bool operator==(const Screen&, const Screen&) = default;
};

// The attached monitors, in the platform's order.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual QList<Screen> screens() const = 0;
};

// The screen's identity within one run: its output name, else its name and frame. This is display
// text from the monitor and the desktop; it is never used as a path as it is (see wallpaperFileName).
QString screenID(const Screen& screen);

// The wallpaper's pixel size: the output's pixels (else the frame in device pixels), at least 1600
// wide and 1000 high, keeping the aspect ratio unless a minimum applies. Absent when the frame or scale gives
// no usable size (zero, negative, not finite, or more than an image can hold); such a screen is not rendered.
std::optional<QSize> wallpaperPixelSize(const Screen& screen);

// "ekran-<id>-<sha256 of png>.png", with the id made safe for a file name: whatever a monitor calls
// itself, the result is one plain file name (no "/", no "..", no leading dot, bounded length), and
// different ids stay different.
QString wallpaperFileName(const QString& screenID, const QByteArray& png);

// The part of wallpaperFileName that stands for the screen.
QString fileNamePart(const QString& screenID);

} // namespace pallimar
