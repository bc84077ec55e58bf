/*
 * Turns what logind, Qt and the X11 root window report into the signals of SystemEvents. The
 * constructor does all the wiring and skips a source that is absent, so the others still work.
 * Screen changes are passed straight on, while sleep, locale and workspace reports are filtered
 * first. Workspace switches are found by comparing the root property with currentDesktop_, which
 * the constructor fills before the notifier exists.
 */
#include "app/linux/LinuxSystemEvents.h"

#include "app/linux/X11Root.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

namespace pallimar {

LinuxSystemEvents::LinuxSystemEvents(const QDBusConnection& systemBus, QObject* parent)
    : SystemEvents(parent) {
    if (systemBus.isConnected()) {
        QDBusConnection bus = systemBus;
        watchesWake_ =
            bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                        this, SLOT(prepareForSleep(bool)));
    }

    // The cast gives null for a plain QCoreApplication, which has no screens to watch.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A screen plugged in later needs its own connections; those already present get theirs in
        // the loop below.
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            emit screenChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &SystemEvents::screenChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &SystemEvents::screenChanged);
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
    }
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);

    // Workspace switches: the window manager publishes the current one on the root window.
    root_ = x11::RootWindow::open();
    if (root_) {
        // The watch begins before the first read, so a switch between the two is still reported;
        // in the other order it would be missed.
        root_->watchProperties();
        currentDesktop_ = root_->cardinal("_NET_CURRENT_DESKTOP");
        rootNotifier_ = new QSocketNotifier(root_->fileDescriptor(), QSocketNotifier::Read, this);
        connect(rootNotifier_, &QSocketNotifier::activated, this, &LinuxSystemEvents::readRootProperties);
    }
}

LinuxSystemEvents::~LinuxSystemEvents() {
    // As a child it would otherwise live until ~QObject, which runs after root_ has been
    // destroyed.
    delete rootNotifier_; // before the connection whose socket it watches
}

void LinuxSystemEvents::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &SystemEvents::screenChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &SystemEvents::screenChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &SystemEvents::screenChanged);
}

bool LinuxSystemEvents::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees events for other objects too; without the first
    // test, one change could be signalled once per receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        emit systemLocaleChanged();
    return false;
}

void LinuxSystemEvents::prepareForSleep(bool sleeping) {
    // logind sends true before the machine sleeps and false after it resumes.
    if (!sleeping)
        emit wake();
}

void LinuxSystemEvents::readRootProperties() {
    // Reading a property can pull further events into Xlib's queue, where the socket notifier
    // never sees them: drain until the queue is empty.
    for (QList<QByteArray> changed = root_->changedProperties(); !changed.isEmpty();
         changed = root_->changedProperties()) {
        if (!changed.contains(QByteArrayLiteral("_NET_CURRENT_DESKTOP")))
            continue;
        const auto desktop = root_->cardinal("_NET_CURRENT_DESKTOP");
        // A property can be rewritten with the same value: 2 after 2 is silent, 3 after 2 is a
        // switch. Both sides are optional, so the property vanishing or appearing counts as a
        // switch too.
        if (desktop == currentDesktop_)
            continue;
        currentDesktop_ = desktop;
        emit spaceChanged();
    }
}

} // namespace pallimar
