#pragma once

#include "app/linux/SpanningDesktopPictures.h"

namespace pallimar {

// The GNOME-family desktops keep one picture for all monitors in GSettings: the picture key (and,
// in GNOME, the dark-style key, naming the same file unless a dark-style picture is given) and
// picture-options, "zoom" for one monitor and "spanned" for the composite. A picture counts as ours
// only while all of them say so.
class GSettingsDesktopPictures final : public SpanningDesktopPictures {
public:
    enum class Flavour {
        Gnome,      // org.gnome.desktop.background (also Budgie, Unity, Pantheon)
        GnomeShell, // the same keys; the shell itself shows the dark-style key in its dark style
        Cinnamon,   // org.cinnamon.desktop.background
        Mate,       // org.mate.background, a plain path
    };

    GSettingsDesktopPictures(Flavour flavour, const ScreenSource& screens, QString compositeFolder);

    bool switchesWithStyle() const override;

private:
    ShownPicture shownFile(std::optional<Fit> fit) const override;
    Status show(const QString& file, Fit fit) override;
    Status showStyled(const QString& file, const QString& dark, Fit fit) override;

    Flavour flavour_;
    mutable std::optional<bool> hasDarkKey_;
};

} // namespace pallimar
