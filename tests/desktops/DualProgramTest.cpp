#include "DesktopTesting.h"
#include "RunningProgram.h"

#include <QImageReader>

#include <gtest/gtest.h>

// The real program with two monitors of different sizes (Xorg with the dummy driver: DUMMY0
// 1280x1024 and DUMMY1 1024x768 to its right) under a real xfdesktop.
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::run;
using fakes::RunningProgram;
using fakes::shows;
using fakes::waitUntil;
using namespace std::chrono_literals;

bool xrandr(const QStringList& arguments) {
    return run(QStringLiteral("xrandr"), arguments).has_value();
}

TEST(DualProgramTest, EveryMonitorShowsItsOwnWallpaperAndANewOneGetsOne) {
    RunningProgram program(QStringLiteral("dual"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return program.wallpaper(QStringLiteral("DUMMY0")) && program.wallpaper(QStringLiteral("DUMMY1"));
        },
        60s));
    const QString first = *program.wallpaper(QStringLiteral("DUMMY0"));
    const QString second = *program.wallpaper(QStringLiteral("DUMMY1"));
    // Each at its own monitor's pixel size (at least 1600 wide, the monitor's aspect kept).
    EXPECT_EQ(QImageReader(first).size(), QSize(1600, 1280));
    EXPECT_EQ(QImageReader(second).size(), QSize(1600, 1200));
    const QRect left(0, 0, 1280, 1024), right(1280, 0, 1024, 768);
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = grabRootWindow();
        return shows(shot, left, first) && shows(shot, right, second);
    })) << shows(grabRootWindow(), left, first).message()
        << " / " << shows(grabRootWindow(), right, second).message();

    // Unplug the second monitor and plug in another one.
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")}));
    ASSERT_TRUE(xrandr({QStringLiteral("--addmode"), QStringLiteral("DUMMY2"), QStringLiteral("800x600")}));
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--mode"),
                        QStringLiteral("800x600"), QStringLiteral("--pos"), QStringLiteral("1280x0")}));
    ASSERT_TRUE(xrandr({QStringLiteral("-q")}));
    ASSERT_TRUE(waitUntil([&] { return program.wallpaper(QStringLiteral("DUMMY2")).has_value(); }, 60s));
    const QString plugged = *program.wallpaper(QStringLiteral("DUMMY2"));
    EXPECT_EQ(QImageReader(plugged).size(), QSize(1600, 1200));
    EXPECT_TRUE(waitUntil([&] { return bool(shows(grabRootWindow(), QRect(1280, 0, 800, 600), plugged)); }))
        << shows(grabRootWindow(), QRect(1280, 0, 800, 600), plugged).message();
    EXPECT_EQ(program.wallpaper(QStringLiteral("DUMMY0")), first);
    EXPECT_TRUE(program.running());
}

} // namespace
} // namespace pallimar
