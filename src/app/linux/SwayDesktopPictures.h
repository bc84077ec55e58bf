#pragma once

#include "app/DesktopPictures.h"

#include <QHash>

namespace pallimar {

// sway sets an output's background through its IPC (`swaymsg output <name> bg <file> fill`) and
// offers no way to read it back, so the backend remembers what it set.
class SwayDesktopPictures final : public DesktopPictures {
public:
    explicit SwayDesktopPictures(QString swaymsg = QStringLiteral("swaymsg"));

    std::optional<QString> picture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    QString swaymsg_;
    QHash<QString, QString> set_; // output name → file
};

} // namespace pallimar
