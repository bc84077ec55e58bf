#include "app/RunningCopy.h"

#include "core/BundleIdentifier.h"
#include "core/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>

namespace pallimar {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

} // namespace

RunningCopy::RunningCopy(QDBusConnection bus, std::function<void()> activated, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , activated_(std::move(activated)) {}

QString RunningCopy::objectPath() {
    // The path the freedesktop application interface expects: the name with dots as slashes.
    return u'/' + QString(bundleIdentifier()).replace(u'.', u'/').replace(u'-', u'_');
}

bool RunningCopy::publish() {
    if (!bus_.isConnected())
        return false;
    if (!bus_.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots))
        return false;
    // A copy that is still ending, or someone else's program, may have the name for now.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(bundleIdentifier(), QDBusConnectionInterface::QueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return false;
    if (reply.value() == QDBusConnectionInterface::ServiceQueued)
        logLine(QStringLiteral(
                    "%1 on the session bus belongs to another process (PID %2); waiting in line for it")
                    .arg(bundleIdentifier())
                    .arg(bus_.interface()->servicePid(bundleIdentifier()).value()));
    return true;
}

bool RunningCopy::activateRunning(QDBusConnection bus) {
    if (!bus.isConnected())
        return false;
    // The first copy takes its lock a moment before its name: give it that moment.
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!bus.interface()->isServiceRegistered(bundleIdentifier()).value()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(bundleIdentifier(), objectPath(), applicationInterface,
                                                       QStringLiteral("Activate"));
    call << QVariantMap();
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void RunningCopy::Activate(const QVariantMap& platformData) {
    Q_UNUSED(platformData);
    activated_();
}

} // namespace pallimar
