#include "DesktopTesting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// The real program on a real XFCE desktop: Xvfb (one monitor, "screen", 1600x1000, two
// workspaces), xfconfd and xfdesktop on a private session bus, and this test standing in for
// logind on a private system bus.
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::run;
using fakes::waitUntil;
using namespace std::chrono_literals;

const QString workspace0 = QStringLiteral("/backdrop/screen0/monitorscreen/workspace0/last-image");
const QString foreign = QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg");

QString xfconf(const QString& property) {
    return run(QStringLiteral("xfconf-query"),
               {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property})
        .value_or(QString())
        .trimmed();
}

void setXfconf(const QString& property, const QString& value) {
    ASSERT_TRUE(
        run(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                             QStringLiteral("-p"), property, QStringLiteral("-s"), value}));
}

void switchWorkspace(int workspace) {
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QString::number(workspace)}));
}

// Whether the screen shows `file` (a wallpaper of the screen's own size): a grid of samples across
// the whole picture, each within a small distance of the file's pixel.
::testing::AssertionResult screenShows(const QString& file) {
    const QImage picture(file);
    const QImage shot = grabRootWindow();
    if (picture.isNull() || shot.size() != picture.size())
        return ::testing::AssertionFailure() << "picture " << picture.width() << "x" << picture.height()
                                             << ", screen " << shot.width() << "x" << shot.height();
    for (int gy = 1; gy < 10; ++gy)
        for (int gx = 1; gx < 16; ++gx) {
            const QPoint at(gx * picture.width() / 16, gy * picture.height() / 10);
            const QColor want = picture.pixelColor(at), seen = shot.pixelColor(at);
            if (std::abs(want.red() - seen.red()) > 8 || std::abs(want.green() - seen.green()) > 8 ||
                std::abs(want.blue() - seen.blue()) > 8)
                return ::testing::AssertionFailure()
                       << "at (" << at.x() << ", " << at.y() << ") the screen shows "
                       << seen.name().toStdString() << ", the file has " << want.name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

// One run of the program with a fresh home of its own.
class Program {
public:
    explicit Program(const QString& name, const QString& timeZone = QStringLiteral("UTC")) {
        const QDir session(fakes::sessionFolder());
        home_ = session.filePath(QStringLiteral("home-") + name);
        QDir().mkpath(home_ + QStringLiteral("/.config/pallimar"));
        QFile settings(home_ + QStringLiteral("/.config/pallimar/settings.json"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("{\"loginAsked\": true}\n"); // or the one-time question covers the screen
        settings.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TZ"), timeZone);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(PALLIMAR_EXECUTABLE), QStringList());
    }
    ~Program() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The wallpaper the program put on workspace 0, if the desktop shows one of its files.
    std::optional<QString> wallpaper() const {
        const QString shown = xfconf(workspace0);
        if (!shown.startsWith(home_ + QStringLiteral("/.local/share/Orvelle/ekran-screen-")) ||
            !QFile::exists(shown))
            return std::nullopt;
        return shown;
    }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QString home_;
    QProcess process_;
};

void prepareForSleep(QDBusConnection bus, bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(bus.send(signal));
}

TEST(ProgramTest, KeepsItsWallpaperOnScreen) {
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    Program program(QStringLiteral("keeps"));
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper().has_value(); }, 60s))
        << "shown: " << xfconf(workspace0).toStdString();
    const QString own = *program.wallpaper();
    EXPECT_EQ(xfconf(QStringLiteral("/backdrop/screen0/monitorscreen/workspace1/last-image")), own);
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(own)); })) << screenShows(own).message();

    // Someone sets another picture; the next workspace switch brings the program's own back.
    setXfconf(workspace0, foreign);
    switchWorkspace(1);
    switchWorkspace(0);
    EXPECT_TRUE(waitUntil([&] { return program.wallpaper() == own; }, 30s));

    // Again, and this time the machine wakes from sleep.
    setXfconf(workspace0, foreign);
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    EXPECT_TRUE(waitUntil([&] { return program.wallpaper() == own; }, 30s));
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(own)); })) << screenShows(own).message();
    EXPECT_TRUE(program.running());
}

// A POSIX time zone in which the local time is `target` now, such as "XXX-05:37:20".
QString zoneWhereItIsNow(QTime target) {
    const int now = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() / 1000;
    int offset = (target.msecsSinceStartOfDay() / 1000 - now + 86400) % 86400;
    if (offset > 43200)
        offset -= 86400;
    const int magnitude = std::abs(offset);
    // POSIX counts west of Greenwich as positive: local = UTC - (the zone's offset).
    return QStringLiteral("XXX%1%2:%3:%4")
        .arg(offset >= 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

TEST(ProgramTest, ShowsTheNextDayShortlyAfterMidnight) {
    Program program(QStringLiteral("midnight"), zoneWhereItIsNow(QTime(23, 59, 45)));
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper().has_value(); }, 60s));
    const QString today = *program.wallpaper();
    // Midnight is 15 seconds away, and the heartbeat notices the new day within 20 more.
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper() && program.wallpaper() != today; }, 60s));
    const QString tomorrow = *program.wallpaper();
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(tomorrow)); })) << screenShows(tomorrow).message();
    // Yesterday's file goes once the new one is on screen.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(today); }));
}

} // namespace
} // namespace pallimar
