#include "app/linux/X11RootDesktopPictures.h"

#include "app/linux/ScreenComposite.h"
#include "app/linux/X11Root.h"

namespace pallimar {

X11RootDesktopPictures::X11RootDesktopPictures(const ScreenSource& screens)
    : screens_(screens) {}

ShownPicture X11RootDesktopPictures::shownPicture(const Screen& screen) const {
    const auto root = x11::RootWindow::open();
    // X keeps no file names: only what this run set can be told.
    if (!root || !pixmap_)
        return ShownPicture::unknown();
    // Only another background setter replaces or removes the published pixmap.
    if (root->pixmap("_XROOTPMAP_ID") != pixmap_)
        return ShownPicture::other();
    const auto own = own_.find(screen);
    return own ? ShownPicture::of(*own) : ShownPicture::nothing();
}

Status X11RootDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    const auto root = x11::RootWindow::open();
    if (!root)
        return std::unexpected(x11::noDisplayError());
    own_.set(screen, file);

    const QList<Screen> screens = screens_.screens();
    QList<ScreenPicture> pictures = own_.of(screens);
    if (pictures.isEmpty()) // a screen that is already gone: still show it where it was
        pictures.append({screen, file});
    const QImage image = composeScreens(root->size(), QPointF(0, 0), largestScale(screens), pictures);
    const auto published = x11::publishRootBackground(image);
    if (!published)
        return std::unexpected(published.error());
    pixmap_ = *published;
    return {};
}

} // namespace pallimar
