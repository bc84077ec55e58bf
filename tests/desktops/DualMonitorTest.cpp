/*
 * Drives XfceDesktopPictures on real X outputs and judges the result by screenshots of the root
 * window. The first test gives two monitors a picture each, swaps one monitor for another and
 * finally turns every output off. The contract suite then runs on the same X server. The output
 * layout is state shared by both, so the suite's factory sets it up again before it makes a
 * backend.
 */
#include "DesktopTesting.h"
#include "XfceBackend.h"

#include "app/linux/LinuxSystemEvents.h"
#include "app/linux/QtScreenSource.h"
#include "app/linux/XfceDesktopPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Two monitors of different sizes (Xorg with the dummy driver: DUMMY0 1280x1024 and DUMMY1
// 1024x768 to its right) under a real xfdesktop.
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::run;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

// Serves as screenshot coordinates too, because on this unscaled layout a screen's frame equals
// its xrandr position and mode.
QRect area(const Screen& screen) {
    return screen.frame.toRect();
}

// The screen must have both a display number and a pixel size, as both are dereferenced unchecked.
// The file is named after the output, so a second call for the same monitor overwrites its
// picture.
QString setOwnPicture(DesktopPictures& desktop, const Screen& screen, const QList<QColor>& colors) {
    const QString file = writeQuadrants(QDir(fakes::sessionFolder()).filePath(QStringLiteral("pictures")),
                                        QStringLiteral("ekran-%1.png").arg(*screen.displayNumber),
                                        *wallpaperPixelSize(screen), colors);
    EXPECT_TRUE(desktop.setPicture(screen, file));
    return file;
}

bool xrandr(const QStringList& arguments) {
    return run(QStringLiteral("xrandr"), arguments).has_value();
}

TEST(DualMonitorTest, EachMonitorShowsItsOwnPictureAndANewMonitorGetsOne) {
    QtScreenSource source;
    XfceDesktopPictures desktop(QDBusConnection::sessionBus(), source, x11Workspaces);
    const QList<Screen> screens = source.screens();
    // Fatal on failure, since the lines below index both screens.
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].displayNumber, QStringLiteral("DUMMY0"));
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1280, 1024));
    EXPECT_EQ(screens[1].displayNumber, QStringLiteral("DUMMY1"));
    EXPECT_EQ(screens[1].frame, QRectF(1280, 0, 1024, 768));

    // In the three lists the colours at the same position differ by far more than the sampling
    // tolerance, so swapped or stale pictures cannot pass.
    const QList<QColor> first = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250),
                                 QColor(250, 250, 0)};
    const QList<QColor> second = {QColor(0, 250, 250), QColor(250, 0, 250), QColor(120, 60, 0),
                                  QColor(250, 250, 250)};
    const QList<QColor> third = {QColor(60, 60, 60), QColor(200, 100, 0), QColor(0, 100, 200),
                                 QColor(100, 200, 0)};
    setOwnPicture(desktop, screens[0], first);
    setOwnPicture(desktop, screens[1], second);
    // xfdesktop redraws in its own time, hence the polling. Both areas are checked in one
    // screenshot, so the second picture must not have displaced the first.
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = grabRootWindow();
        return showsQuadrants(shot, area(screens[0]), first) &&
               showsQuadrants(shot, area(screens[1]), second);
    }));

    // Unplug the second monitor, plug in another: Qt reports it, and it gets a picture of its own.
    LinuxSystemEvents events(QDBusConnection::sessionBus());
    // Connected before the first xrandr call, so that no change is missed.
    QSignalSpy changes(&events, &SystemEvents::screenChanged);
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")}));
    // The mode has to be added to the output first: xrandr refuses a mode that is not in the
    // output's list.
    ASSERT_TRUE(xrandr({QStringLiteral("--addmode"), QStringLiteral("DUMMY2"), QStringLiteral("800x600")}));
    // Takes the place at 1280x0 that DUMMY1 has just left, so a picture still drawn for the old
    // monitor would show up in the same area.
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--mode"),
                        QStringLiteral("800x600"), QStringLiteral("--pos"), QStringLiteral("1280x0")}));
    // A plain query, unlike one with --current, makes the X server probe its outputs again.
    ASSERT_TRUE(xrandr({QStringLiteral("-q")}));
    ASSERT_TRUE(waitUntil([&] {
        const QList<Screen> now = source.screens();
        // The size is tested first because Qt may report a single screen between the two changes.
        return now.size() == 2 && now[1].displayNumber == QStringLiteral("DUMMY2");
    }));
    // No exact count: unplugging and plugging in can be reported as one change or as several.
    EXPECT_GE(changes.count(), 1);
    // Read afresh, because the list taken at the start still describes DUMMY1.
    const Screen plugged = source.screens()[1];
    EXPECT_EQ(plugged.frame, QRectF(1280, 0, 800, 600));
    const QString file = setOwnPicture(desktop, plugged, third);
    EXPECT_EQ(desktop.picture(plugged), file);
    // The message after the check is built only on failure, from a new screenshot, and names the
    // first quadrant that differs.
    EXPECT_TRUE(waitUntil([&] { return showsQuadrants(grabRootWindow(), area(plugged), third); }))
        << showsQuadrants(grabRootWindow(), area(plugged), third).message();

    // Every output off: Qt keeps a stand-in screen, which is no monitor to put a wallpaper on.
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--off"),
                        QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--off")}));
    EXPECT_TRUE(waitUntil([&] { return source.screens().isEmpty(); }));
    EXPECT_FALSE(QGuiApplication::screens().isEmpty());
}

using contract::DesktopPicturesContract;
using contract::TwoScreenDesktopPicturesContract;

// The contract on both monitors, switched back on after the test above turned them off.
contract::DesktopPicturesBackend onBothMonitors() {
    // The outputs are switched on inside the lambda, when a subject is made, and not while the
    // suite is being instantiated.
    return {"Xfce", [] {
                EXPECT_TRUE(
                    xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--mode"),
                            QStringLiteral("1280x1024"), QStringLiteral("--pos"), QStringLiteral("0x0"),
                            QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"),
                            QStringLiteral("1024x768"), QStringLiteral("--pos"), QStringLiteral("1280x0")}));
                EXPECT_TRUE(xrandr({QStringLiteral("-q")}));
                // Qt learns of the outputs through events, which waitUntil processes; without the
                // wait the backend could be made while a screen is still missing.
                EXPECT_TRUE(waitUntil([] { return QtScreenSource().screens().size() == 2; }));
                return contract::xfceBackend().make();
            }};
}

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(Live, testing::Values(onBothMonitors()));

} // namespace
} // namespace pallimar
