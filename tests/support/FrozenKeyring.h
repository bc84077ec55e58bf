#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>

namespace pallimar::fakes {

// Stops the keyring daemon for the lifetime of the object, so every call to it hangs.
class FrozenKeyring {
public:
    FrozenKeyring() {
        const auto reply = QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets");
        if (reply.isValid())
            pid_ = static_cast<pid_t>(reply.value());
        if (pid_ > 0)
            ::kill(pid_, SIGSTOP);
    }
    ~FrozenKeyring() { thaw(); }
    FrozenKeyring(const FrozenKeyring&) = delete;
    FrozenKeyring& operator=(const FrozenKeyring&) = delete;

    bool frozen() const { return pid_ > 0; }
    void thaw() {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

} // namespace pallimar::fakes
