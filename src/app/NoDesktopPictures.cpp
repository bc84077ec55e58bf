/*
 * Builds one error when the object is made and returns a copy of it from every attempt to set a
 * picture, whatever the screen or file.
 */
#include "app/NoDesktopPictures.h"

namespace pallimar {

NoDesktopPictures::NoDesktopPictures(std::optional<QString> desktop)
    : error_(
          desktop
              ? platformError(QStringLiteral("Ten pulpit (XDG_CURRENT_DESKTOP=%1) nie jest obsługiwany, "
                                             "więc aplikacja nie może ustawić tapety."),
                              {*desktop})
              : platformError(QStringLiteral("Nie rozpoznano pulpitu (zmienna XDG_CURRENT_DESKTOP nie "
                                             "jest ustawiona), więc aplikacja nie może ustawić tapety."))) {}

NoDesktopPictures NoDesktopPictures::fromEnvironment() {
    // A variable set to an empty text still counts as set, so the error then quotes an empty
    // desktop name instead of saying that the variable is missing.
    if (!qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"))
        return NoDesktopPictures(std::nullopt);
    return NoDesktopPictures(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

ShownPicture NoDesktopPictures::shownPicture(const Screen&) const {
    return ShownPicture::nothing();
}

Status NoDesktopPictures::setPicture(const Screen&, const QString&) {
    return std::unexpected(error_);
}

} // namespace pallimar
