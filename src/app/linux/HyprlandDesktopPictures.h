#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/SwaybgDesktopPictures.h"

#include <QHash>

namespace pallimar {

// Hyprland has no wallpaper of its own. When hyprpaper runs, it is driven through
// `hyprctl hyprpaper …`, in whichever dialect it answers: 0.7 wants the file preloaded, then
// `wallpaper "OUTPUT,PATH"`, and the old file unloaded; 0.8 takes `wallpaper "OUTPUT,PATH,cover"`
// alone. Without hyprpaper, our own swaybg shows the picture.
class HyprlandDesktopPictures final : public DesktopPictures {
public:
    HyprlandDesktopPictures(std::unique_ptr<SwaybgDesktopPictures> swaybg,
                            QString hyprctl = QStringLiteral("hyprctl"));

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    // hyprpaper's answer to one request, or nothing when no hyprpaper can be reached.
    std::optional<QString> ask(const QStringList& request) const;
    Status setWithHyprpaper(const QString& output, const QString& file, const QString& preloaded);
    void unloadUnused(const QString& file);

    std::unique_ptr<SwaybgDesktopPictures> swaybg_;
    QString hyprctl_;
    QHash<QString, QString> set_; // output → file shown through hyprpaper
};

} // namespace pallimar
