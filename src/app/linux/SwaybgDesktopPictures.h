#pragma once

#include "app/DesktopPictures.h"

#include <QHash>

#include <chrono>
#include <optional>

namespace pallimar {

// Compositors without a wallpaper of their own (river, labwc, niri, Wayfire, Hyprland without
// hyprpaper…) show whatever a layer-shell client draws on their background layer. We run one swaybg
// for all outputs, detached, so the picture stays up should this program crash or quit. Its PID and
// start time are kept in the runtime folder: a restarted program reads the running child's command
// line back and replaces only that process, never a swaybg someone else started. A new swaybg takes
// over from the old one only once it is up, so no bare background shows in between.
class SwaybgDesktopPictures final : public DesktopPictures {
public:
    // `runtimeFolder` holds the PID file, both ours alone: a link at either is never followed. `settle`
    // is the least time a new swaybg must stay alive before it counts as showing its pictures.
    explicit SwaybgDesktopPictures(QString runtimeFolder, QString swaybg = QStringLiteral("swaybg"),
                                   std::chrono::milliseconds settle = std::chrono::milliseconds(300));

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

    // The output → file pairs our running swaybg shows; empty when none of ours runs.
    QHash<QString, QString> shown() const;

private:
    struct Child {
        qint64 pid = 0;
        QByteArray startTime; // the kernel's start time of the process, against PID reuse
    };
    std::optional<Child> runningChild() const;
    bool awaitDrawn(qint64 pid) const;
    QString pidFile() const;

    QString runtimeFolder_;
    QString swaybg_;
    std::chrono::milliseconds settle_;
};

} // namespace pallimar
