#include "app/linux/X11RootDesktopPictures.h"

#include "app/linux/ScreenComposite.h"
#include "app/linux/X11Root.h"

namespace pallimar {

X11RootDesktopPictures::X11RootDesktopPictures(const ScreenSource& screens)
    : screens_(screens) {}

std::optional<QString> X11RootDesktopPictures::picture(const Screen& screen) const {
    const auto root = x11::RootWindow::open();
    if (!root || !pixmap_ || root->pixmap("_XROOTPMAP_ID") != pixmap_)
        return std::nullopt;
    return own_.find(screen);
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
