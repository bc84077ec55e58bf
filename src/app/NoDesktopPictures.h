#pragma once

#include "app/DesktopPictures.h"

namespace pallimar {

// The backend for a desktop we cannot drive: every set fails with an error naming the desktop found,
// so the user sees why the wallpaper files are not on screen, and the update cycle retries.
class NoDesktopPictures final : public DesktopPictures {
public:
    // `desktop` is the value of XDG_CURRENT_DESKTOP, absent when it is not set.
    explicit NoDesktopPictures(std::optional<QString> desktop);
    static NoDesktopPictures fromEnvironment();

    // Nothing of ours: no picture can be set here.
    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    AppError error_;
};

} // namespace pallimar
