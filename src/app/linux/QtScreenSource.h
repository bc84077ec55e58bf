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

    bool operator==(const QtScreenFacts&) const = default;
};

// The Screen for one Qt screen, or nothing for one of zero size.
std::optional<Screen> screenFromQt(const QtScreenFacts& facts);

// The Screens for Qt's screens, in its order. The stand-in Qt on X11 names after the X display (such
// as ":0.0") is left out, unless it is alone on a server that reports no outputs at all (Xnest, some
// VNC servers): there it is the one screen. On a server with outputs, all switched off, it stands for
// no monitor. `x11Display` is DISPLAY when Qt runs on X11, otherwise empty.
QList<Screen> screensFromQt(const QList<QtScreenFacts>& facts, const QString& x11Display,
                            bool serverReportsOutputs);

// The monitors as Qt's platform plugin sees them, in its order, each with its real pixels where
// `outputPixels` knows them.
class QtScreenSource final : public ScreenSource {
public:
    explicit QtScreenSource(OutputPixelQuery outputPixels = {})
        : outputPixels_(std::move(outputPixels)) {}

    QList<Screen> screens() const override;

private:
    // The compositor is asked again only when Qt's view of the screens changes: a mode, scale or
    // rotation change moves Qt's geometry too, and the heartbeat then asks nothing.
    const OutputPixels& outputPixels(const QList<QtScreenFacts>& facts) const;

    OutputPixelQuery outputPixels_;
    mutable QList<QtScreenFacts> pixelsAnsweredFor_;
    mutable OutputPixels pixels_;
    mutable std::optional<bool> serverReportsOutputs_; // asked once: an X server's extensions stay
};

} // namespace pallimar
