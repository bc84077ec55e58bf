#include "app/NoDesktopPictures.h"

namespace pallimar {

NoDesktopPictures::NoDesktopPictures(std::optional<QString> desktop)
    : error_(desktop ? QStringLiteral("no supported desktop (XDG_CURRENT_DESKTOP=%1)").arg(*desktop)
                     : QStringLiteral("no supported desktop (XDG_CURRENT_DESKTOP is not set)")) {}

NoDesktopPictures NoDesktopPictures::fromEnvironment() {
    if (!qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"))
        return NoDesktopPictures(std::nullopt);
    return NoDesktopPictures(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

ShownPicture NoDesktopPictures::shownPicture(const Screen&) const {
    return ShownPicture::nothing();
}

Status NoDesktopPictures::setPicture(const Screen&, const QString&) {
    return failure(platformDomain, 0, error_);
}

} // namespace pallimar
