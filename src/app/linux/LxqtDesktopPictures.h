#pragma once

#include "app/linux/SpanningDesktopPictures.h"

namespace pallimar {

// LXQt's desktop, pcmanfm-qt, keeps one picture for all screens in its profile's settings. It is
// changed through `pcmanfm-qt --set-wallpaper`, which hands the request to the running desktop;
// the picture is stretched, the composite of several screens over the whole X11 screen.
class LxqtDesktopPictures final : public SpanningDesktopPictures {
public:
    // `settingsFile` is the desktop profile's settings.conf; `program` the pcmanfm-qt to run.
    LxqtDesktopPictures(const ScreenSource& screens, QString compositeFolder, QString settingsFile,
                        QString program = QStringLiteral("pcmanfm-qt"));

    // The settings file of LXQt's desktop profile under $XDG_CONFIG_HOME.
    static QString sessionSettingsFile();

private:
    ShownPicture shownFile(std::optional<Fit> fit) const override;
    Status show(const QString& file, Fit fit) override;

    QString settingsFile_;
    QString program_;
};

} // namespace pallimar
