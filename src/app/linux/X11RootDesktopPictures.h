#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/ScreenComposite.h"

namespace pallimar {

// Bare X11 window managers show the root window's background. Every screen's picture goes into
// one root pixmap at that monitor's position, published the way background setters do. X keeps no
// file names, so reading gives back what this backend set, for as long as the root window still
// carries our pixmap.
class X11RootDesktopPictures final : public DesktopPictures {
public:
    explicit X11RootDesktopPictures(const ScreenSource& screens);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    const ScreenSource& screens_;
    ScreenFiles own_;
    std::optional<quint32> pixmap_;
};

} // namespace pallimar
