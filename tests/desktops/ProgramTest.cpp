#include "DesktopTesting.h"
#include "RunningProgram.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

// The real program on a real XFCE desktop: Xvfb (one monitor, "screen", 1600x1000, two
// workspaces), xfconfd and xfdesktop on a private session bus, and this test standing in for
// logind on a private system bus.
namespace pallimar {
namespace {

using fakes::prepareForSleep;

using fakes::grabRootWindow;
using fakes::RunningProgram;
using fakes::setXfconf;
using fakes::switchWorkspace;
using fakes::waitUntil;
using fakes::xfconf;
using namespace std::chrono_literals;

const QString workspace0 = fakes::lastImage(QStringLiteral("screen"));
const QString foreign = QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg");

::testing::AssertionResult screenShows(const QString& file) {
    return fakes::shows(grabRootWindow(), QRect(0, 0, 1600, 1000), file);
}

TEST(ProgramTest, KeepsItsWallpaperOnScreenAndLeavesTheUsersOwn) {
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    RunningProgram program(QStringLiteral("keeps"));
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper().has_value(); }, 60s))
        << "shown: " << xfconf(workspace0).toStdString();
    const QString own = *program.wallpaper();
    EXPECT_EQ(xfconf(QStringLiteral("/backdrop/screen0/monitorscreen/workspace1/last-image")), own);
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(own)); })) << screenShows(own).message();

    // The desktop loses the picture; the next workspace switch brings the program's own back.
    setXfconf(workspace0, QString());
    switchWorkspace(1);
    switchWorkspace(0);
    EXPECT_TRUE(waitUntil([&] { return program.wallpaper() == own; }, 30s));

    // Again, and this time the machine wakes from sleep.
    setXfconf(workspace0, QString());
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    QElapsedTimer sinceWake;
    sinceWake.start();
    EXPECT_TRUE(waitUntil([&] { return program.wallpaper() == own; }, 30s));
    // The program waits for the displays to settle after a wake before it looks.
    EXPECT_GE(sinceWake.elapsed(), 1500);
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(own)); })) << screenShows(own).message();

    // A picture the user sets in the desktop's settings stays through a workspace switch and a wake.
    setXfconf(workspace0, foreign);
    switchWorkspace(1);
    switchWorkspace(0);
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    EXPECT_FALSE(waitUntil([&] { return xfconf(workspace0) != foreign; }, 6s))
        << xfconf(workspace0).toStdString();
    EXPECT_TRUE(program.running());
}

// XFCE shows one picture whatever the style: with the automatic appearance, a switch of the
// freedesktop colour scheme (GNOME's key, which the portal serves) renders the other appearance once.
TEST(ProgramTest, TheAutomaticAppearanceRendersOnceWhenTheSchemeSwitches) {
    ASSERT_TRUE(fakes::preferColorScheme("default"));
    RunningProgram program(QStringLiteral("automatic"), QStringLiteral("UTC"), fakes::xfceSession(),
                           {{QStringLiteral("appearance"), QStringLiteral("auto")},
                            {QStringLiteral("premiumIntroduced"), true}});
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper().has_value(); }, 60s));
    const QString light = *program.wallpaper();

    ASSERT_TRUE(fakes::preferColorScheme("prefer-dark"));
    QElapsedTimer switched;
    switched.start();
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper() && program.wallpaper() != light; }, 30s));
    EXPECT_LT(switched.elapsed(), 5000);
    const QString dark = *program.wallpaper();
    EXPECT_LT(fakes::lightness(dark) + 60, fakes::lightness(light));
    EXPECT_TRUE(waitUntil([&] { return bool(screenShows(dark)); })) << screenShows(dark).message();

    // Once: the dark picture stays, the light one goes, and no other is made.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(light); }));
    EXPECT_FALSE(waitUntil(
        [&] {
            return QDir(program.wallpaperFolder()).entryList({QStringLiteral("ekran-*")}, QDir::Files) !=
                   QStringList{QFileInfo(dark).fileName()};
        },
        25s));
    EXPECT_EQ(program.wallpaper(), dark);
    if (const QString keep = qEnvironmentVariable("PALLIMAR_KEEP_SCREENSHOTS"); !keep.isEmpty())
        grabRootWindow().save(QDir(keep).filePath(QStringLiteral("xfce-dark.png")));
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
    RunningProgram program(QStringLiteral("midnight"), zoneWhereItIsNow(QTime(23, 59, 45)));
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
