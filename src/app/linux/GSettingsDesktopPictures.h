#pragma once

#include "app/linux/SpanningDesktopPictures.h"

namespace pallimar {

// The GNOME-family desktops keep one picture for all monitors in GSettings: the picture key (and,
// in GNOME, the dark-style key, naming the same file) and picture-options, "zoom" for one monitor
// and "spanned" for the composite. A picture counts as ours only while all of them say so.
class GSettingsDesktopPictures final : public SpanningDesktopPictures {
public:
    enum class Flavour {
        Gnome,    // org.gnome.desktop.background (also Budgie, Unity, Pantheon)
        Cinnamon, // org.cinnamon.desktop.background
        Mate,     // org.mate.background, a plain path
    };

    GSettingsDesktopPictures(Flavour flavour, const ScreenSource& screens, QString compositeFolder);

private:
    ShownPicture shownFile(std::optional<Fit> fit) const override;
    Status show(const QString& file, Fit fit) override;

    Flavour flavour_;
};

} // namespace pallimar
