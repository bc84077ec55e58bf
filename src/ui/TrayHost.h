#pragma once

#include "core/Scheduler.h"

#include <QObject>

#include <functional>

namespace pallimar {

// Tells once when the desktop offers a tray. Qt fixes the kind of tray icon (a StatusNotifierItem on
// the session bus, or an XEmbed icon) when the process creates its first one, from whether a
// StatusNotifier host is there at that moment. So the first icon must wait for a tray: made earlier
// (an autostart before the panel), it would stay an XEmbed icon nobody shows.
class TrayHost : public QObject {
    Q_OBJECT
public:
    enum class Kind { statusNotifier, xembed };

    // How to look for each kind of tray; the real ones ask the session bus and the X server.
    struct Probes {
        std::function<bool()> statusNotifierHost;
        std::function<bool()> xembedTray;
    };
    static Probes desktopProbes();

    static constexpr milliseconds pollInterval = std::chrono::seconds(2);

    TrayHost(Scheduler& scheduler, Probes probes, QObject* parent = nullptr);

    // Looks now, then every poll interval until a tray is found.
    void start();
    bool found() const { return found_; }

signals:
    void available(pallimar::TrayHost::Kind kind);

private:
    void look();
    void announce(Kind kind);

    Scheduler& scheduler_;
    Probes probes_;
    Scheduler::TaskId poll_ = 0;
    bool found_ = false;
    // Panels that offer both kinds claim the XEmbed selection first: an XEmbed tray counts only when
    // it was already there one poll earlier and no StatusNotifier host came meanwhile.
    bool xembedSeen_ = false;
};

} // namespace pallimar
