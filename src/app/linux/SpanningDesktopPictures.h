#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/ScreenComposite.h"

namespace pallimar {

// A desktop that keeps one picture for all monitors. With one monitor that is the screen's own
// file, zoomed; with more, a composite built from every screen's own file is shown across all of
// them, so each monitor still shows its own wallpaper. The composite is ours alone: it lives in
// `compositeFolder`, only the one last shown is kept, and reading a screen's picture gives the
// screen's own file back for as long as the desktop shows the composite made from it, the way it
// was set. A desktop that switches by itself between a light-style and a dark-style picture gets
// both, each screen's dark file in a composite of its own.
class SpanningDesktopPictures : public DesktopPictures {
public:
    enum class Fit {
        Zoom, // proportional, covering, the overflow cut
        Span, // the composite across the union of the monitors
    };

    ShownPicture shownPicture(const Screen& screen) const final;
    Status setPicture(const Screen& screen, const QString& file) final;
    Status setStyledPicture(const Screen& screen, const QString& file, const QString& dark) final;

protected:
    SpanningDesktopPictures(const ScreenSource& screens, QString compositeFolder);

    // What the desktop shows (its `dark` field too, where the desktop has a dark-style picture); a
    // file counts as set only while shown the way `fit` sets it (any way when absent).
    virtual ShownPicture shownFile(std::optional<Fit> fit) const = 0;
    virtual Status show(const QString& file, Fit fit) = 0;
    // `file` in the light style and `dark` in the dark one, on a desktop that switches by itself.
    virtual Status showStyled(const QString& file, const QString& dark, Fit fit) {
        (void)dark;
        return show(file, fit);
    }

private:
    // `dark` empty: the same file in both styles.
    Status place(const Screen& screen, const QString& file, const QString& dark);
    Result<QString> writeComposite(const QList<Screen>& screens, const QList<ScreenPicture>& pictures);
    void removeCompositesOtherThan(const QStringList& keep) const;

    const ScreenSource& screens_;
    QString compositeFolder_;
    ScreenFiles own_;              // each screen's own file, as last set
    ScreenFiles ownDark_;          // and its file for the dark style (the same one, but for a pair)
    QString composite_;            // the composite last set, if any
    QString darkComposite_;        // the one for the dark style, if another
    ScreenFiles compositeSources_; // the files they were built from
    ScreenFiles compositeDarkSources_;
    std::optional<QString> background_; // the picture shown before our first composite
};

} // namespace pallimar
