#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/ScreenComposite.h"

namespace pallimar {

// A desktop that keeps one picture for all monitors. With one monitor that is the screen's own
// file, zoomed; with more, a composite built from every screen's own file is shown across all of
// them, so each monitor still shows its own wallpaper. The composite is ours alone: it lives in
// `compositeFolder`, only the one last shown is kept, and reading a screen's picture gives the
// screen's own file back for as long as the desktop shows the composite made from it, the way it
// was set.
class SpanningDesktopPictures : public DesktopPictures {
public:
    enum class Fit {
        Zoom, // proportional, covering, the overflow cut
        Span, // the composite across the union of the monitors
    };

    ShownPicture shownPicture(const Screen& screen) const final;
    Status setPicture(const Screen& screen, const QString& file) final;

protected:
    SpanningDesktopPictures(const ScreenSource& screens, QString compositeFolder);

    // What the desktop shows; a file counts as set only while shown the way `fit` sets it (any way
    // when absent).
    virtual ShownPicture shownFile(std::optional<Fit> fit) const = 0;
    virtual Status show(const QString& file, Fit fit) = 0;

private:
    Result<QString> writeComposite(const QList<Screen>& screens, const QList<ScreenPicture>& pictures);
    void removeCompositesOtherThan(const QString& keep) const;

    const ScreenSource& screens_;
    QString compositeFolder_;
    ScreenFiles own_;                   // each screen's own file, as last set
    QString composite_;                 // the composite last set, if any
    ScreenFiles compositeSources_;      // the files it was built from
    std::optional<QString> background_; // the picture shown before our first composite
};

} // namespace pallimar
