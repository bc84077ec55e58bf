#pragma once

#include "app/Screen.h"
#include "app/linux/OutputPixels.h"

#include <QRect>

namespace pallimar {

// What Qt tells about one monitor.
struct QtScreenFacts {
    QString outputName; // QScreen::name(): the output (connector), such as "DP-1"
    QRect geometry;     // device-independent pixels
    qreal devicePixelRatio = 1.0;
    QString manufacturer;
    QString model;
};

// The Screen for one Qt screen, or nothing for a screen that is not a monitor: a zero size, or the
// stand-in Qt on X11 keeps when every output is gone (named after the X display, such as ":0.0").
// `x11Display` is DISPLAY when Qt runs on X11, otherwise empty.
std::optional<Screen> screenFromQt(const QtScreenFacts& facts, const QString& x11Display);

// The monitors as Qt's platform plugin sees them, in its order, each with its real pixels where
// `outputPixels` knows them.
class QtScreenSource final : public ScreenSource {
public:
    explicit QtScreenSource(OutputPixelQuery outputPixels = {})
        : outputPixels_(std::move(outputPixels)) {}

    QList<Screen> screens() const override;

private:
    OutputPixelQuery outputPixels_;
};

} // namespace pallimar
