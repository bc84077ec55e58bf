#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/ScreenComposite.h"

namespace pallimar {

// The GNOME-family desktops keep one picture for all monitors in GSettings. With one monitor that
// is the screen's own file; with more, a composite built from every screen's own file is set
// "spanned", so each monitor still shows its own wallpaper. The composite is ours alone: it lives
// in `compositeFolder`, only the one last set is kept, and reading a screen's picture gives the
// screen's own file back for as long as the desktop shows the composite made from it.
class GSettingsDesktopPictures final : public DesktopPictures {
public:
    enum class Flavour {
        Gnome,    // org.gnome.desktop.background (also Budgie, Unity, Pantheon)
        Cinnamon, // org.cinnamon.desktop.background
        Mate,     // org.mate.background, a plain path
    };

    GSettingsDesktopPictures(Flavour flavour, const ScreenSource& screens, QString compositeFolder);

    std::optional<QString> picture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Status show(const QString& file, const char* options);
    std::optional<QString> shownFile() const;
    Result<QString> writeComposite(const QList<Screen>& screens, const QList<ScreenPicture>& pictures);
    void removeCompositesOtherThan(const QString& keep) const;

    Flavour flavour_;
    const ScreenSource& screens_;
    QString compositeFolder_;
    ScreenFiles own_;                   // each screen's own file, as last set
    QString composite_;                 // the composite last set, if any
    ScreenFiles compositeSources_;      // the files it was built from
    std::optional<QString> background_; // the picture shown before our first composite
};

} // namespace pallimar
