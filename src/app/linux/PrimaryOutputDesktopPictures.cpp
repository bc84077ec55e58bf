#include "app/linux/PrimaryOutputDesktopPictures.h"

namespace pallimar {

PrimaryOutputDesktopPictures::PrimaryOutputDesktopPictures(const ScreenSource& screens,
                                                           const MakeBackend& makeBackend)
    : screens_(screens)
    , primaryScreens_(screens)
    , primary_(makeBackend(primaryScreens_)) {}

bool PrimaryOutputDesktopPictures::isPrimary(const Screen& screen) const {
    const QList<Screen> screens = screens_.screens();
    return screens.isEmpty() || screenID(screens.first()) == screenID(screen);
}

std::optional<QString> PrimaryOutputDesktopPictures::picture(const Screen& screen) const {
    if (isPrimary(screen))
        return primary_->picture(screen);
    const QList<Screen> screens = screens_.screens();
    if (screens.isEmpty() || !primary_->picture(screens.first()))
        return std::nullopt;
    return others_.find(screen);
}

Status PrimaryOutputDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (isPrimary(screen))
        return primary_->setPicture(screen, file);
    others_.set(screen, file);
    return {};
}

std::optional<QString> PrimaryOutputDesktopPictures::menuNote() const {
    if (screens_.screens().size() < 2)
        return std::nullopt;
    return QStringLiteral("Pozostałe monitory pokazują tę samą tapetę co monitor główny.");
}

} // namespace pallimar
