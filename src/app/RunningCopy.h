#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace pallimar {

// The running program on the session bus: it owns the bundle identifier's name and answers
// org.freedesktop.Application's Activate there, so that starting it again (from the launcher, a
// terminal, an autostart) brings its window forward instead of starting a second copy.
class RunningCopy : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // `activated` runs on the main thread whenever another launch asks for the program.
    RunningCopy(QDBusConnection bus, std::function<void()> activated, QObject* parent = nullptr);

    // Exports Activate and takes the name. While another process owns the name, this one waits in
    // line for it and has it as soon as the other lets it go. False without a bus.
    bool publish();
    // Asks the copy that owns the name to come forward, waiting a few seconds for a copy that is
    // still starting to take it. False when no copy answers.
    static bool activateRunning(QDBusConnection bus);

    static QString objectPath();

public slots:
    void Activate(const QVariantMap& platformData);

private:
    QDBusConnection bus_;
    std::function<void()> activated_;
};

} // namespace pallimar
