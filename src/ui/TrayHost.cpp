#include "ui/TrayHost.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

// Xlib last: its macros (Status, None, Bool) would otherwise rewrite Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace pallimar {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// The session bus's and the X server's trays. Nothing here runs until one of them sends an event: the
// bus when the watcher's name changes owner or the watcher announces a host, the X server when a
// tray announces that it took the XEmbed selection (the MANAGER message every client gets on the
// root window; Qt already listens there for it).
class DesktopTrayPresence final : public TrayPresence, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    DesktopTrayPresence()
        : bus_(QDBusConnection::sessionBus())
        , watcher_(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
        connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayPresence::mayHaveChanged);
        if (bus_.isConnected())
            bus_.connect(watcherService, watcherPath, watcherService,
                         QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        display_ = x11 ? x11->display() : nullptr;
        if (display_) {
            manager_ = XInternAtom(display_, "MANAGER", False);
            const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display_));
            traySelection_ = XInternAtom(display_, selection.constData(), False);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }

    ~DesktopTrayPresence() override {
        if (display_)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool statusNotifierHost() const override {
        if (!bus_.isConnected())
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        // Asking must not start a watcher the bus knows how to start: only a running one counts.
        get.setAutoStartService(false);
        const QDBusMessage reply = bus_.call(get);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    // A client owning the _NET_SYSTEM_TRAY_S<n> selection of the default screen.
    bool xembedTray() const override { return display_ && XGetSelectionOwner(display_, traySelection_) != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == manager_ && client->format == 32 && client->data.data32[1] == traySelection_)
            emit mayHaveChanged();
        return false;
    }

private slots:
    void hostRegistered() { emit mayHaveChanged(); }

private:
    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    Display* display_ = nullptr;
    Atom manager_ = 0;
    Atom traySelection_ = 0;
};

} // namespace

std::unique_ptr<TrayPresence> TrayPresence::ofDesktop() {
    return std::make_unique<DesktopTrayPresence>();
}

TrayHost::TrayHost(Scheduler& scheduler, std::unique_ptr<TrayPresence> presence, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , presence_(std::move(presence)) {}

void TrayHost::start() {
    connect(presence_.get(), &TrayPresence::mayHaveChanged, this, &TrayHost::look);
    look();
}

void TrayHost::look() {
    if (found_)
        return;
    if (presence_->statusNotifierHost())
        return announce(Kind::statusNotifier);
    if (!presence_->xembedTray())
        return scheduler_.cancel(xembedSettled_);
    if (scheduler_.isPending(xembedSettled_))
        return;
    xembedSettled_ = scheduler_.schedule(xembedSettleTime, this, [this] {
        if (presence_->statusNotifierHost())
            announce(Kind::statusNotifier);
        else if (presence_->xembedTray())
            announce(Kind::xembed);
    });
}

void TrayHost::announce(Kind kind) {
    found_ = true;
    scheduler_.cancel(xembedSettled_);
    // Stop watching once the loop has left the watch's own event, which may be what brought us here.
    presence_->disconnect(this);
    scheduler_.schedule(milliseconds(0), this, [this] { presence_.reset(); });
    emit available(kind);
}

} // namespace pallimar

#include "TrayHost.moc"
