#include "ui/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>

#include <X11/Xlib.h>

namespace pallimar {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherService).value())
        return false;
    QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService, bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

// The XEmbed system tray of the default screen: a client owning the _NET_SYSTEM_TRAY_S<n> selection.
bool xembedTrayPresent() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

} // namespace

TrayHost::Probes TrayHost::desktopProbes() {
    return {statusNotifierHostRegistered, xembedTrayPresent};
}

TrayHost::TrayHost(Scheduler& scheduler, Probes probes, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , probes_(std::move(probes)) {}

void TrayHost::start() {
    look();
    if (!found_)
        poll_ = scheduler_.repeat(pollInterval, this, [this] { look(); });
}

void TrayHost::look() {
    if (found_)
        return;
    if (probes_.statusNotifierHost())
        return announce(Kind::statusNotifier);
    const bool xembed = probes_.xembedTray();
    if (xembed && xembedSeen_)
        return announce(Kind::xembed);
    xembedSeen_ = xembed;
}

void TrayHost::announce(Kind kind) {
    found_ = true;
    scheduler_.cancel(poll_);
    emit available(kind);
}

} // namespace pallimar
