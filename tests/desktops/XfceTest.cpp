/*
 * Runs the XFCE picture backend against live session services and checks its effects from outside:
 * through xfconf-query for what is stored and through a grab of the root window for what is drawn.
 * Helpers write xfconf properties and the current workspace directly, so a test can play another
 * program or a user. The settings and the current workspace live in the session, not in the
 * fixture, so tests that alter them put back what later tests depend on. The end of the file runs
 * the shared contract suite with the same backend.
 */
#include "DesktopTesting.h"
#include "XfceBackend.h"

#include "app/linux/LinuxSystemEvents.h"
#include "app/linux/QtScreenSource.h"
#include "app/linux/XfceDesktopPictures.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Against a real xfconfd and xfdesktop on Xvfb (one monitor, "screen", 1600x1000; two workspaces).
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::run;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

// Gives nullopt when the command yields no output object, which is how the tests below recognise a
// property that is not set. An empty value would instead come back as an empty string.
std::optional<QString> xfconf(const QString& property) {
    auto value = run(QStringLiteral("xfconf-query"),
                     {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property});
    // The tool ends its output with a newline, which would make each comparison with a file path
    // fail.
    if (value)
        *value = value->trimmed();
    return value;
}

// The -n flag creates the property when it is missing, and that needs the type as well. A failed
// ASSERT in a helper returns from the helper alone: the test is marked as failed but goes on with
// its next line.
void setXfconf(const QString& property, const QString& type, const QString& value) {
    ASSERT_TRUE(run(QStringLiteral("xfconf-query"),
                    {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property,
                     QStringLiteral("-n"), QStringLiteral("-t"), type, QStringLiteral("-s"), value}));
}

// Workspaces count from 0. This writes the root window property itself as a 32-bit cardinal,
// instead of sending the client message that a window manager would have to act on.
void switchWorkspace(int workspace) {
    ASSERT_TRUE(run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_CURRENT_DESKTOP"),
                     QString::number(workspace)}));
}

// The last part is "monitor" followed by the output name, here "screen", the same name the first
// test expects in displayNumber.
const QString monitor = QStringLiteral("/backdrop/screen0/monitorscreen");

class XfceTest : public ::testing::Test {
protected:
    QString pictures = QDir(fakes::sessionFolder()).filePath(QStringLiteral("pictures"));
    // Declared before the backend that is constructed from it: members are built in this order and
    // destroyed in reverse.
    QtScreenSource source;
    XfceDesktopPictures desktop{QDBusConnection::sessionBus(), source, x11Workspaces};
};

TEST_F(XfceTest, ScreenIsTheOutputOfTheXServer) {
    const QList<Screen> screens = source.screens();
    // Must be an ASSERT, because the lines below index the first element.
    ASSERT_EQ(screens.size(), 1);
    EXPECT_EQ(screens[0].displayNumber, QStringLiteral("screen"));
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1600, 1000));
    EXPECT_EQ(screens[0].scale, 1.0);
}

TEST_F(XfceTest, SetsEveryWorkspaceAndTheScreenShowsIt) {
    // Four different colors, one for each quadrant, so a picture that is shifted, mirrored or
    // badly scaled does not pass for the right one.
    const QList<QColor> colors = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                  QColor(220, 220, 40)};
    const QString file = writeQuadrants(pictures, QStringLiteral("ekran-a.png"), QSize(1600, 1000), colors);
    const Screen screen = source.screens().value(0);

    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(desktop.picture(screen), file);
    // Reads both workspaces of the session through xfconf-query, so the check does not lean on the
    // backend's own reading.
    for (const QString& workspace : {QStringLiteral("/workspace0"), QStringLiteral("/workspace1")}) {
        EXPECT_EQ(xfconf(monitor + workspace + QStringLiteral("/last-image")), file);
        EXPECT_EQ(xfconf(monitor + workspace + QStringLiteral("/image-style")), QStringLiteral("5"));
    }
    // The desktop draws some time after the property changes, hence the polling. The message takes
    // a fresh grab to describe what is on screen once the wait has failed.
    EXPECT_TRUE(waitUntil([&] { return showsQuadrants(grabRootWindow(), QRect(0, 0, 1600, 1000), colors); }))
        << showsQuadrants(grabRootWindow(), QRect(0, 0, 1600, 1000), colors).message();

    // Another workspace shows the same picture, and reading follows the workspace shown.
    switchWorkspace(1);
    EXPECT_EQ(desktop.picture(screen), file);
    // Needed before the next step, which changes workspace 0 alone and expects reading to follow
    // it.
    switchWorkspace(0);

    // A picture someone else sets is what reading reports.
    setXfconf(monitor + QStringLiteral("/workspace0/last-image"), QStringLiteral("string"),
              QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
    EXPECT_EQ(desktop.picture(screen), QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
}

// With the mode on and the number set to 1, a set must write workspace 1 and leave workspace 0
// alone. Reading must then give the file of workspace 1.
TEST_F(XfceTest, SingleWorkspaceModeSetsAndReadsTheOneWorkspace) {
    setXfconf(QStringLiteral("/backdrop/single-workspace-mode"), QStringLiteral("bool"),
              QStringLiteral("true"));
    setXfconf(QStringLiteral("/backdrop/single-workspace-number"), QStringLiteral("int"),
              QStringLiteral("1"));
    // A known value in workspace 0, so that an unwanted write there shows up below.
    setXfconf(monitor + QStringLiteral("/workspace0/last-image"), QStringLiteral("string"),
              QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
    const QString file = writeQuadrants(pictures, QStringLiteral("ekran-b.png"), QSize(1600, 1000),
                                        {Qt::red, Qt::green, Qt::blue, Qt::white});
    const Screen screen = source.screens().value(0);

    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(xfconf(monitor + QStringLiteral("/workspace1/last-image")), file);
    EXPECT_EQ(xfconf(monitor + QStringLiteral("/workspace0/last-image")),
              QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
    EXPECT_EQ(desktop.picture(screen), file);

    // The setting would otherwise stay in the session, and later tests that expect a set to reach
    // several workspaces would meet this mode.
    setXfconf(QStringLiteral("/backdrop/single-workspace-mode"), QStringLiteral("bool"),
              QStringLiteral("false"));
}

// Under Wayland there is no X11 count: xfconf's own settings tell how many workspaces to set, and
// so do the workspaces the monitors' own folders have pictures for.
TEST_F(XfceTest, WorkspacesAndMonitorsComeFromXfconfToo) {
    // An empty Workspaces stands for a session that cannot tell its count, which leaves xfconf as
    // the source.
    XfceDesktopPictures waylandDesktop{QDBusConnection::sessionBus(), source, [] { return Workspaces{}; }};
    // A count of 3 covers workspaces 0 to 2. The picture for workspace4 below raises that to five,
    // 0 to 4, so the larger of the two sources has to win.
    ASSERT_TRUE(run(QStringLiteral("xfconf-query"),
                    {QStringLiteral("-c"), QStringLiteral("xfwm4"), QStringLiteral("-p"),
                     QStringLiteral("/general/workspace_count"), QStringLiteral("-n"), QStringLiteral("-t"),
                     QStringLiteral("int"), QStringLiteral("-s"), QStringLiteral("3")}));
    // A picture for a fifth workspace, kept by a numbered monitor folder of an older desktop.
    const QString numbered = QStringLiteral("/backdrop/screen0/monitor0");
    setXfconf(numbered + QStringLiteral("/workspace4/last-image"), QStringLiteral("string"),
              QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
    // Folders of monitors that are gone count for nothing, however many workspaces they name.
    const QStringList gone = {QStringLiteral("/backdrop/screen0/monitorOLD"),
                              QStringLiteral("/backdrop/screen0/monitor3")};
    // If these counted, workspace63 would mean 64 workspaces and workspace5 would get a picture,
    // which the check after the set rules out. With one screen, monitor0 has a screen to match and
    // monitor3 has none.
    for (const QString& folder : gone)
        setXfconf(folder + QStringLiteral("/workspace63/last-image"), QStringLiteral("string"),
                  QStringLiteral("/usr/share/backgrounds/xfce/xfce-shapes.svg"));
    const QString file = writeQuadrants(pictures, QStringLiteral("ekran-c.png"), QSize(1600, 1000),
                                        {Qt::red, Qt::green, Qt::blue, Qt::white});
    const Screen screen = source.screens().value(0);

    ASSERT_TRUE(waylandDesktop.setPicture(screen, file));
    for (const QString& folder : {monitor, numbered})
        for (int workspace = 0; workspace < 5; ++workspace)
            EXPECT_EQ(xfconf(folder + QStringLiteral("/workspace%1/last-image").arg(workspace)), file)
                << folder.toStdString() << " " << workspace;
    // The upper bound: index 5 would be a sixth workspace, so neither folder may have a picture
    // there.
    for (const QString& folder : {monitor, numbered})
        EXPECT_EQ(xfconf(folder + QStringLiteral("/workspace5/last-image")), std::nullopt);
    EXPECT_EQ(waylandDesktop.picture(screen), file);
    // Removes both folders with all their properties, so they do not stay behind in the session's
    // settings.
    for (const QString& folder : gone)
        run(QStringLiteral("xfconf-query"),
            {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), folder,
             QStringLiteral("-r"), QStringLiteral("-R")});
}

TEST_F(XfceTest, WorkspaceSwitchIsReported) {
    LinuxSystemEvents events(QDBusConnection::sessionBus());
    ASSERT_TRUE(events.watchesWorkspaces());
    // The spy has to be connected before the first switch, or that signal would be missed. It
    // keeps counting, so the second wait is for a total of 2.
    QSignalSpy spaces(&events, &SystemEvents::spaceChanged);
    switchWorkspace(1);
    EXPECT_TRUE(waitUntil([&] { return spaces.count() == 1; }));
    // Also returns the session to workspace 0 for the tests that follow.
    switchWorkspace(0);
    EXPECT_TRUE(waitUntil([&] { return spaces.count() == 2; }));
}

// A monitor xfconf has no picture for shows none; when xfconf does not answer, nobody can tell.
TEST_F(XfceTest, ReadingTellsNoPictureFromAnUnansweredQuestion) {
    // A copy of the real screen under another output name, so the name is what makes the lookup
    // come up empty.
    Screen unset = source.screens().value(0);
    unset.displayNumber = QStringLiteral("DP-9");
    EXPECT_EQ(desktop.shownPicture(unset), ShownPicture::nothing());
    // No bus listens at that path, so the connection is not open and calls on it fail. Its own
    // connection name keeps it apart from the shared session bus.
    const XfceDesktopPictures unanswered{
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("nobody")),
        source, x11Workspaces};
    EXPECT_EQ(unanswered.shownPicture(source.screens().value(0)), ShownPicture::unknown());
}

// The output name is part of the xfconf path, so without one there is no folder to write or read.
// Setting reports an error of the Platform domain, and reading gives no picture.
TEST_F(XfceTest, AMonitorWithoutOutputNameIsRefused) {
    Screen unnamed = source.screens().value(0);
    unnamed.displayNumber.reset();
    const Status set = desktop.setPicture(unnamed, QStringLiteral("/tmp/x.png"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().domain, QStringLiteral("Platform"));
    EXPECT_FALSE(desktop.picture(unnamed));
}

using contract::DesktopPicturesContract;

// One monitor here; the two-screen half of the contract runs in the two-monitor session.
INSTANTIATE_TEST_SUITE_P(Live, DesktopPicturesContract, testing::Values(contract::xfceBackend()),
                         contract::backendName);

} // namespace
} // namespace pallimar
