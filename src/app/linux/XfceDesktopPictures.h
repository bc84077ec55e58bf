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
// "xfce4-desktop", under /backdrop/screen0/monitor<output name>/workspace<n> (and, from older
// versions, monitor<index>). A set writes every workspace of the monitor (or the one picture of
// single-workspace mode), so a workspace switch never shows an old picture. The workspaces are
// counted from the window manager (X11, and xfwm4's count in xfconf, so XFCE on Wayland is served
// too) and from the workspaces the folders of the monitors connected now have pictures for.
class XfceDesktopPictures final : public DesktopPictures {
public:
    XfceDesktopPictures(const QDBusConnection& sessionBus, const ScreenSource& screens,
                        std::function<Workspaces()> workspaces);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Result<QVariant> property(const QString& name, const QString& channel = desktopChannel) const;
    Status setProperty(const QString& name, const QVariant& value) const;
    std::optional<int> singleWorkspace() const;
    QStringList backdropProperties() const;
    // The monitor folders of /backdrop that stand for `screen`.
    QStringList monitorPaths(const Screen& screen, const QStringList& backdrop) const;
    int workspaceCount(const QStringList& backdrop) const;

    static const QString desktopChannel;
    QDBusConnection bus_;
    const ScreenSource& screens_;
    std::function<Workspaces()> workspaces_;
};

// The workspaces from the root window's _NET_NUMBER_OF_DESKTOPS and _NET_CURRENT_DESKTOP; one
// workspace when there is no X server or no window manager publishing them.
Workspaces x11Workspaces();

} // namespace pallimar
