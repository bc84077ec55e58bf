#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/ScreenComposite.h"

#include <functional>
#include <memory>

namespace pallimar {

// The primary monitor alone, for a desktop that shows one picture on every output as it is.
class PrimaryScreenSource final : public ScreenSource {
public:
    explicit PrimaryScreenSource(const ScreenSource& screens)
        : screens_(screens) {}
    QList<Screen> screens() const override { return screens_.screens().mid(0, 1); }

private:
    const ScreenSource& screens_;
};

// Budgie on Wayland fills every output with the one picture it keeps, so a spanned composite would
// be cut apart wrongly. The primary output's own wallpaper is set; the other monitors share it, and
// their own files count as shown while the primary's is.
class PrimaryOutputDesktopPictures final : public DesktopPictures {
public:
    // `makeBackend` builds the desktop's backend over the screen source it is given, which lists the
    // primary monitor alone (the first of `screens`).
    using MakeBackend = std::function<std::unique_ptr<DesktopPictures>(const ScreenSource&)>;
    PrimaryOutputDesktopPictures(const ScreenSource& screens, const MakeBackend& makeBackend);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;
    std::optional<QString> menuNote() const override;

private:
    bool isPrimary(const Screen& screen) const;

    const ScreenSource& screens_;
    PrimaryScreenSource primaryScreens_;
    std::unique_ptr<DesktopPictures> primary_;
    ScreenFiles others_;
    QString primaryFile_; // what the primary monitor was last given
};

} // namespace pallimar
