#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <chrono>
#include <functional>

namespace pallimar::fakes {

// An unlocked gnome-keyring serving the Secret Service on this session's bus, for this test only.
class SessionKeyring {
public:
    SessionKeyring() {
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                      {"--foreground", "--unlock", "--components=secrets"});
        daemon_.write("pallimar-test");
        daemon_.closeWriteChannel();
    }
    ~SessionKeyring() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    SessionKeyring(const SessionKeyring&) = delete;
    SessionKeyring& operator=(const SessionKeyring&) = delete;

    // Whether it is on the bus; `wait` spins the event loop until a condition holds or gives up.
    bool ready(const std::function<bool(const std::function<bool()>&)>& wait) {
        return wait([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"));
        });
    }

private:
    QProcess daemon_;
};

} // namespace pallimar::fakes
