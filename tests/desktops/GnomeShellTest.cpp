#include "DesktopTesting.h"
#include "RunningProgram.h"
#include "support/FakeScreenSource.h"

#include "app/linux/GSettingsDesktopPictures.h"
#include "app/linux/WaylandOutputs.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Against a real GNOME Shell (43 or 48), headless, with the virtual monitors scripts/desktop-session gave it.
namespace pallimar {
namespace {

using fakes::run;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

QDBusMessage overviewCall(const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
    return call;
}

// The shell starts in the overview. Closing it takes an animation, and a screenshot taken meanwhile
// still shows the desktop's pictures, shrunk: it is closed, where open, and given a second.
void closeOverview() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage state = bus.call(overviewCall(QStringLiteral("Get")));
    if (!state.arguments().isEmpty() && !state.arguments().front().value<QDBusVariant>().variant().toBool())
        return;
    bus.call(overviewCall(QStringLiteral("Set")) << QVariant::fromValue(QDBusVariant(false)));
    QThread::msleep(1000);
}

// What the shell shows, through its own screenshot interface. The shell answers only a few callers,
// recognised by their bus names; the test takes the name of one of them.
QImage shellScreenshot(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerService(QStringLiteral("org.gnome.Screenshot"));
    closeOverview();
    QDBusMessage shot = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    shot << false << false << file;
    if (bus.call(shot).type() != QDBusMessage::ReplyMessage)
        return {};
    return QImage(file);
}

// The virtual monitors' sizes, left to right, as scripts/desktop-session gave them.
QList<QSize> monitorSizes() {
    QList<QSize> sizes;
    for (const QString& size : qEnvironmentVariable("PALLIMAR_TEST_MONITORS").split(u','))
        sizes.append(QSize(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt()));
    return sizes;
}

QString monitorName(qsizetype index) {
    return QStringLiteral("Meta-%1").arg(index);
}

const QList<QList<QColor>> palettes = {
    {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 40)},
    {QColor(30, 200, 200), QColor(200, 30, 200), QColor(120, 60, 0), QColor(240, 240, 240)},
};

TEST(GnomeShellTest, TheShellShowsEachMonitorsOwnPicture) {
    const QDir session(fakes::sessionFolder());
    fakes::FakeScreenSource screens;
    int x = 0;
    for (const QSize size : monitorSizes()) {
        screens.list.append(
            fakes::makeScreen(monitorName(screens.list.size()), size.width(), size.height(), 1, x));
        x += size.width();
    }
    ASSERT_FALSE(screens.list.isEmpty());
    GSettingsDesktopPictures desktop(GSettingsDesktopPictures::Flavour::Gnome, screens,
                                     session.filePath(QStringLiteral("pictures/spanned")));
    QStringList files;
    for (const Screen& screen : screens.list) {
        files.append(writeQuadrants(session.filePath(QStringLiteral("pictures")),
                                    QStringLiteral("ekran-%1.png").arg(files.size()),
                                    screen.frame.size().toSize(), palettes[files.size() % 2]));
        ASSERT_TRUE(desktop.setPicture(screen, files.back()));
    }
    for (qsizetype i = 0; i < screens.list.size(); ++i)
        EXPECT_EQ(desktop.picture(screens.list[i]), files[i]);

    const QString shotFile = session.filePath(QStringLiteral("shell.png"));
    auto showsEveryPicture = [&] {
        const QImage shot = shellScreenshot(shotFile);
        for (qsizetype i = 0; i < screens.list.size(); ++i)
            if (!showsQuadrants(shot, screens.list[i].frame.toRect(), palettes[i % 2]))
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(showsEveryPicture, std::chrono::seconds(60)))
        << showsQuadrants(shellScreenshot(shotFile), screens.list[0].frame.toRect(), palettes[0]).message();

    // The options reset behind our back: no longer ours, until the next pass sets it again.
    ASSERT_TRUE(fakes::run(QStringLiteral("gsettings"),
                           {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                            QStringLiteral("picture-options"), QStringLiteral("centered")}));
    EXPECT_NE(desktop.picture(screens.list[0]), files[0]);
    ASSERT_TRUE(desktop.setPicture(screens.list[0], files[0]));
    EXPECT_EQ(desktop.picture(screens.list[0]), files[0]);
    EXPECT_TRUE(waitUntil(showsEveryPicture, std::chrono::seconds(30)));
}

// Mutter 43 offers wl_output version 3, which names no output: the names come from xdg-output.
// Mutter 48 offers version 4, whose own name event gives them.
TEST(GnomeShellTest, WaylandOutputsAreTheVirtualMonitors) {
    OutputPixels monitors;
    for (const QSize size : monitorSizes())
        monitors.insert(monitorName(monitors.size()), size);
    EXPECT_EQ(waylandOutputPixels(
                  askWaylandOutputs(qEnvironmentVariable("WAYLAND_DISPLAY"), fakes::compositorAnswerMs)),
              monitors);
}

QString displayConfig(const QString& method, const QStringList& arguments = {}) {
    return run(QStringLiteral("gdbus"),
               QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                           QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("-o"),
                           QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("-m"),
                           QStringLiteral("org.gnome.Mutter.DisplayConfig.") + method} +
                   arguments)
        .value_or(QString());
}

// Sets the one monitor to the fractional scale nearest 1.5 that mutter offers for its mode (a whole
// number of logical pixels: 1.5037… for 1600x1000), as the Settings panel would, and gives it.
QString setScaleNearOneAndAHalf() {
    const QRegularExpression currentMode(QStringLiteral(
        R"(\('([^']+)', \d+, \d+, [\d.]+, [\d.]+, \[([^\]]*)\], \{[^}]*'is-current': <true>)"));
    const QRegularExpression serial(QStringLiteral(R"(^\(uint32 (\d+),)"));
    QRegularExpressionMatch mode;
    QString state;
    // Fractional scales are offered once mutter has taken in the setting.
    const bool offered = waitUntil([&] {
        state = displayConfig(QStringLiteral("GetCurrentState"));
        mode = currentMode.match(state);
        return mode.hasMatch() && mode.captured(2).contains(QStringLiteral("1.5"));
    });
    if (!offered)
        return {};
    QString nearest;
    for (const QString& scale : mode.captured(2).split(QStringLiteral(", ")))
        if (nearest.isEmpty() || std::abs(scale.toDouble() - 1.5) < std::abs(nearest.toDouble() - 1.5))
            nearest = scale;
    displayConfig(QStringLiteral("ApplyMonitorsConfig"),
                  {serial.match(state).captured(1), QStringLiteral("1"),
                   QStringLiteral("[(0, 0, %1, uint32 0, true, [('%2', '%3', @a{sv} {})])]")
                       .arg(nearest, monitorName(0), mode.captured(1)),
                   QStringLiteral("@a{sv} {}")});
    return nearest;
}

// Run on its own, with one monitor: it leaves that at a fractional scale, where Qt sees 1064x665 at
// ratio 2. The whole program renders the monitor's own 1600x1000 all the same, and GNOME shows it.
TEST(GnomeShellTest, TheProgramRendersTheMonitorsPixelsAtAFractionalScale) {
    const QSize mode = monitorSizes().value(0);
    ASSERT_TRUE(run(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.mutter"),
                                                  QStringLiteral("experimental-features"),
                                                  QStringLiteral("['scale-monitor-framebuffer']")}));
    const QString scale = setScaleNearOneAndAHalf();
    ASSERT_FALSE(scale.isEmpty()) << "mutter offers no fractional scale";
    ASSERT_TRUE(waitUntil([&] {
        return displayConfig(QStringLiteral("GetCurrentState")).contains(QStringLiteral("(0, 0, ") + scale);
    }));
    EXPECT_EQ(waylandOutputPixels(
                  askWaylandOutputs(qEnvironmentVariable("WAYLAND_DISPLAY"), fakes::compositorAnswerMs)),
              (OutputPixels{{monitorName(0), mode}}));

    QProcessEnvironment gnome;
    gnome.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    gnome.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    gnome.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    fakes::RunningProgram program(QStringLiteral("gnome"), QStringLiteral("UTC"), gnome);
    ASSERT_TRUE(waitUntil([&] { return program.newestWallpaper(monitorName(0)).has_value(); },
                          std::chrono::seconds(60)));
    const QString file = *program.newestWallpaper(monitorName(0));
    EXPECT_EQ(QImageReader(file).size(), mode);
    // The shell shows it, below its top bar.
    const QString shotFile = QDir(fakes::sessionFolder()).filePath(QStringLiteral("shell-scaled.png"));
    const auto shown = [&] {
        const QImage shot = shellScreenshot(shotFile);
        const int bar = shot.height() / 10;
        return fakes::showsWithin(shot, QRect(0, bar, shot.width(), shot.height() - bar), file);
    };
    EXPECT_TRUE(waitUntil([&] { return bool(shown()); }, std::chrono::seconds(60))) << shown().message();
}

} // namespace
} // namespace pallimar
