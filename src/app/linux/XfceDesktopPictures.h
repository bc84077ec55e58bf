#pragma once

#include "app/DesktopPictures.h"

#include <QDBusConnection>
#include <QVariant>

#include <functional>

namespace pallimar {

// The window manager's workspaces: how many, and which one is shown.
struct Workspaces {
    int count = 1;
    int current = 0;
};

// XFCE's desktop keeps a picture per monitor and per workspace in the xfconf channel
// "xfce4-desktop", under /backdrop/screen0/monitor<output name>/workspace<n>. A set writes every
// workspace of the monitor (or the one picture of single-workspace mode), so a workspace switch
// never shows an old picture.
class XfceDesktopPictures final : public DesktopPictures {
public:
    XfceDesktopPictures(const QDBusConnection& sessionBus, std::function<Workspaces()> workspaces);

    std::optional<QString> picture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Result<QVariant> property(const QString& name) const;
    Status setProperty(const QString& name, const QVariant& value) const;
    std::optional<int> singleWorkspace() const;

    QDBusConnection bus_;
    std::function<Workspaces()> workspaces_;
};

// The workspaces from the root window's _NET_NUMBER_OF_DESKTOPS and _NET_CURRENT_DESKTOP; one
// workspace when there is no X server or no window manager publishing them.
Workspaces x11Workspaces();

} // namespace pallimar
