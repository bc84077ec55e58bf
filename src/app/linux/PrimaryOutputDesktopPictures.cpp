/*
 * Hands the first screen's picture to the wrapped backend and merely remembers the files meant for
 * the other screens. Those remembered files are reported as shown only while the backend still
 * shows primaryFile_, the file last set successfully through this class. If the desktop's picture
 * was changed elsewhere, each screen reports that picture instead.
 */
#include "app/linux/PrimaryOutputDesktopPictures.h"

namespace pallimar {

// primaryScreens_ must be declared before primary_, since the backend is built over a reference to
// it.
PrimaryOutputDesktopPictures::PrimaryOutputDesktopPictures(const ScreenSource& screens,
                                                           const MakeBackend& makeBackend)
    : screens_(screens)
    , primaryScreens_(screens)
    , primary_(makeBackend(primaryScreens_)) {}

bool PrimaryOutputDesktopPictures::isPrimary(const Screen& screen) const {
    const QList<Screen> screens = screens_.screens();
    // With no screens at all, any screen counts as primary, which also keeps shownPicture from
    // calling first() on an empty list.
    return screens.isEmpty() || screenID(screens.first()) == screenID(screen);
}

ShownPicture PrimaryOutputDesktopPictures::shownPicture(const Screen& screen) const {
    if (isPrimary(screen))
        return primary_->shownPicture(screen);
    // Every monitor shows the primary's picture; a monitor's own file counts while that is ours.
    const ShownPicture primary = primary_->shownPicture(screens_.screens().first());
    if (primary.kind != ShownPicture::Kind::file || primary.file != primaryFile_)
        return primary;
    const auto own = others_.find(screen);
    return own ? ShownPicture::of(*own, primary.asSet) : ShownPicture::nothing();
}

Status PrimaryOutputDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (!isPrimary(screen)) {
        others_.set(screen, file);
        return {};
    }
    if (Status set = primary_->setPicture(screen, file); !set)
        return set;
    // Recorded only after success; a failed attempt leaves the previous file as the one to compare
    // with.
    primaryFile_ = file;
    return {};
}

std::optional<QString> PrimaryOutputDesktopPictures::menuNote() const {
    if (screens_.screens().size() < 2)
        return std::nullopt;
    return QStringLiteral("Pozostałe monitory pokazują tę samą tapetę co monitor główny.");
}

} // namespace pallimar
