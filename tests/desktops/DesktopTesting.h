#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace pallimar::fakes {

// Polls `done` while running Qt's event loop, until it holds or `deadline` has passed.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// How long a test lets a real compositor take to answer a query of ours. Just started, or on a
// loaded machine, one can be busy for seconds; the program's own shorter bound is tested on its own.
constexpr int compositorAnswerMs = 30000;

// The folder of the private session scripts/desktop-session started for this test.
QString sessionFolder();

// Runs a program to its end; its standard output, or nothing when it fails.
std::optional<QString> run(const QString& program, const QStringList& arguments);

// Sets GNOME's colour-scheme key ("default", "prefer-dark", "prefer-light"); whether that worked.
bool preferColorScheme(const char* value);

// The mean lightness of a picture file, 0 (black) to 255.
double lightness(const QString& file);

// A screenshot of the X root window, as the monitors show it.
QImage grabRootWindow();

// A picture of four flat quadrants in `colors` (top-left, top-right, bottom-left, bottom-right),
// saved as a PNG in `folder`; flat areas survive the desktop's scaling, so sampling their middles
// tells which picture is on screen.
QString writeQuadrants(const QString& folder, const QString& name, QSize size, const QList<QColor>& colors);

// Whether the screenshot shows the four quadrants inside `area`, sampled near each middle.
::testing::AssertionResult showsQuadrants(const QImage& screenshot, QRect area, const QList<QColor>& colors);

// A stand-in for a desktop's D-Bus service: `Object`'s slots on the session bus under `service` and
// `path`, answering from a thread of their own (the backend's calls block the main one), for as
// long as this lives.
template <typename Object> class RunningService {
public:
    RunningService(const QString& service, const QString& path)
        : service_(service)
        , connection_(QStringLiteral("service-") + service) {
        thread_.start();
        object.moveToThread(&thread_);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_);
        bus.registerObject(path, &object, QDBusConnection::ExportAllSlots);
        registered = bus.registerService(service);
    }
    ~RunningService() {
        QDBusConnection(connection_).unregisterService(service_);
        QDBusConnection::disconnectFromBus(connection_);
        thread_.quit();
        thread_.wait();
    }
    Object object;
    bool registered = false;

private:
    QString service_;
    QString connection_;
    QThread thread_;
};

// Sends logind's PrepareForSleep(sleeping) on `bus`, which must own org.freedesktop.login1.
void prepareForSleep(QDBusConnection bus, bool sleeping);

} // namespace pallimar::fakes
