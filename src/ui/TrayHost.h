#pragma once

#include "core/Scheduler.h"

#include <QObject>

#include <memory>

namespace pallimar {

// Whether the desktop offers each kind of tray now, and a signal whenever that may have changed.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool statusNotifierHost() const = 0;
    virtual bool xembedTray() const = 0;

    // The desktop's: the StatusNotifier watcher on the session bus (its name's owner and the hosts
    // it announces) and the X server's XEmbed tray selection, each told by the events they send.
    static std::unique_ptr<TrayPresence> ofDesktop();

signals:
    void mayHaveChanged();
};

// Tells once when the desktop offers a tray. Qt fixes the kind of tray icon (a StatusNotifierItem on
// the session bus, or an XEmbed icon) when the process creates its first one, from whether a
// StatusNotifier host is there at that moment. So the first icon must wait for a tray: made earlier
// (an autostart before the panel), it would stay an XEmbed icon nobody shows. Without a tray (GNOME
// without an extension, a bare window manager) this costs nothing while idle: it looks only when the
// desktop says something changed.
class TrayHost : public QObject {
    Q_OBJECT
public:
    enum class Kind { statusNotifier, xembed };

    // Panels that offer both kinds claim the XEmbed selection first: an XEmbed tray counts once it
    // has been there this long without a StatusNotifier host coming.
    static constexpr milliseconds xembedSettleTime = std::chrono::seconds(2);

    TrayHost(Scheduler& scheduler, std::unique_ptr<TrayPresence> presence, QObject* parent = nullptr);

    // Looks now, and again whenever the desktop's trays may have changed, until one is found.
    void start();
    bool found() const { return found_; }

signals:
    void available(pallimar::TrayHost::Kind kind);

private:
    void look();
    void announce(Kind kind);

    Scheduler& scheduler_;
    std::unique_ptr<TrayPresence> presence_;
    Scheduler::TaskId xembedSettled_ = 0;
    bool found_ = false;
};

} // namespace pallimar
