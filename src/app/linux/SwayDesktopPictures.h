#pragma once

#include "app/DesktopPictures.h"

#include <QHash>
#include <QProcess>

#include <memory>

namespace pallimar {

// sway sets an output's background through its IPC (`swaymsg output <name> bg <file> fill`) and
// offers no way to read it back, so the backend remembers what it set. `swaymsg reload` re-reads
// sway's config file and drops backgrounds set at run time: the backend listens for that event and
// puts its pictures back.
class SwayDesktopPictures final : public DesktopPictures {
public:
    explicit SwayDesktopPictures(QString swaymsg = QStringLiteral("swaymsg"));
    ~SwayDesktopPictures() override;

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Status show(const QString& output, const QString& file);
    void listenForReload();
    void readEvents();

    QString swaymsg_;
    QHash<QString, QString> set_; // output name → file
    std::unique_ptr<QProcess> events_;
    QByteArray pendingEvents_;
};

} // namespace pallimar
