#pragma once

#include "app/SystemEvents.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

class QScreen;
class QSocketNotifier;

namespace pallimar {

namespace x11 {
class RootWindow;
}

// The system notifications on a Linux desktop: wake from logind, monitors from Qt, workspace
// switches from the X11 window manager, locale changes from Qt. A missing source (no system bus,
// no X server) just means no such events.
class LinuxSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    // `systemBus` is where logind lives (QDBusConnection::systemBus() in the program).
    explicit LinuxSystemEvents(const QDBusConnection& systemBus, QObject* parent = nullptr);
    ~LinuxSystemEvents() override;

    // Whether each source could be watched, for the log at start.
    bool watchesWake() const { return watchesWake_; }
    bool watchesWorkspaces() const { return root_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void prepareForSleep(bool sleeping);

private:
    void watchScreen(QScreen* screen);
    void readRootProperties();

    bool watchesWake_ = false;
    std::unique_ptr<x11::RootWindow> root_;
    QSocketNotifier* rootNotifier_ = nullptr;
    std::optional<long> currentDesktop_;
};

} // namespace pallimar
