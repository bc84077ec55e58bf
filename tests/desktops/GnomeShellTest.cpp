#include "DesktopTesting.h"
#include "RunningProgram.h"
#include "support/FakeScreenSource.h"

#include "app/linux/GSettingsDesktopPictures.h"
#include "app/linux/WaylandOutputs.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QImageReader>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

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
    // What each monitor showed instead; the screenshot stays in the session folder.
    const auto whatIsShown = [&] {
        const QImage shot = shellScreenshot(shotFile);
        std::string said = shot.isNull() ? "no screenshot" : "";
        for (qsizetype i = 0; i < screens.list.size(); ++i)
            if (const auto shown = showsQuadrants(shot, screens.list[i].frame.toRect(), palettes[i % 2]);
                !shown)
                said += "; monitor " + std::to_string(i) + ": " + shown.message();
        return said;
    };
    EXPECT_TRUE(waitUntil(showsEveryPicture, std::chrono::seconds(60))) << whatIsShown();

    // The options reset behind our back: no longer ours, until the next pass sets it again.
    ASSERT_TRUE(fakes::run(QStringLiteral("gsettings"),
                           {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                            QStringLiteral("picture-options"), QStringLiteral("centered")}));
    EXPECT_NE(desktop.picture(screens.list[0]), files[0]);
    ASSERT_TRUE(desktop.setPicture(screens.list[0], files[0]));
    EXPECT_EQ(desktop.picture(screens.list[0]), files[0]);
    EXPECT_TRUE(waitUntil(showsEveryPicture, std::chrono::seconds(30))) << whatIsShown();
}

QString backgroundFile(const char* key) {
    QString value =
        run(QStringLiteral("gsettings"),
            {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key)})
            .value_or(QString())
            .trimmed();
    return QUrl(value.mid(1, value.size() - 2)).toLocalFile();
}

QProcessEnvironment gnomeSession() {
    return fakes::desktopSession(QStringLiteral("GNOME"), QStringLiteral("wayland"),
                                 QStringLiteral("wayland"));
}

// With the automatic appearance the program gives the shell its light render in the picture key and
// its dark render in the dark-style key once; the shell then switches between them with the colour
// scheme by itself, and the program renders nothing new.
TEST(GnomeShellTest, WithTheAutomaticAppearanceTheShellSwitchesBetweenBothRendersByItself) {
    ASSERT_TRUE(fakes::preferColorScheme("default"));
    fakes::RunningProgram program(QStringLiteral("automatic"), QStringLiteral("UTC"), gnomeSession(),
                                  {{QStringLiteral("appearance"), QStringLiteral("auto")},
                                   {QStringLiteral("premiumIntroduced"), true}});
    const QString folder = program.wallpaperFolder();
    const auto ours = [&](const QString& file) {
        return file.startsWith(folder + u'/') && QFileInfo::exists(file);
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return ours(backgroundFile("picture-uri")) && ours(backgroundFile("picture-uri-dark")) &&
                   backgroundFile("picture-uri") != backgroundFile("picture-uri-dark");
        },
        std::chrono::seconds(60)))
        << backgroundFile("picture-uri").toStdString() << " "
        << backgroundFile("picture-uri-dark").toStdString();
    const QString light = backgroundFile("picture-uri");
    const QString dark = backgroundFile("picture-uri-dark");
    const QStringList renders = QDir(folder).entryList({QStringLiteral("ekran-*")}, QDir::Files, QDir::Name);
    // The first monitor's own renders, light and dark, told apart by their lightness; with one
    // monitor the keys name them directly. (The headless shell may leave a second monitor unpainted,
    // so the screenshots are compared on the first one only.)
    QStringList own;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("ekran-%1-*").arg(monitorName(0))}, QDir::Files))
        own.append(QDir(folder).filePath(name));
    ASSERT_EQ(own.size(), 2);
    if (fakes::lightness(own[0]) < fakes::lightness(own[1]))
        own.swapItemsAt(0, 1);
    if (monitorSizes().size() == 1) {
        EXPECT_EQ(own, (QStringList{light, dark}));
        EXPECT_EQ(renders.size(), 2);
    }

    const QDir session(fakes::sessionFolder());
    const QRect first(QPoint(0, 0), monitorSizes().value(0));
    const auto shows = [&](const QString& file, const QString& shot) {
        return [&, file, shot] {
            const QImage screenshot = shellScreenshot(session.filePath(shot)).copy(first);
            const int bar = screenshot.height() / 10;
            return bool(fakes::showsWithin(
                screenshot, QRect(0, bar, screenshot.width(), screenshot.height() - bar), file));
        };
    };
    EXPECT_TRUE(waitUntil(shows(own[0], QStringLiteral("shell-light.png")), std::chrono::seconds(60)));
    ASSERT_TRUE(fakes::preferColorScheme("prefer-dark"));
    EXPECT_TRUE(waitUntil(shows(own[1], QStringLiteral("shell-dark.png")), std::chrono::seconds(30)));
    ASSERT_TRUE(fakes::preferColorScheme("default"));
    EXPECT_TRUE(waitUntil(shows(own[0], QStringLiteral("shell-light-again.png")), std::chrono::seconds(30)));

    // Nothing new was rendered or set for the switches, and nothing shown was deleted.
    QThread::msleep(3000);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("ekran-*")}, QDir::Files, QDir::Name), renders);
    EXPECT_EQ(backgroundFile("picture-uri"), light);
    EXPECT_EQ(backgroundFile("picture-uri-dark"), dark);
    if (const QString keep = qEnvironmentVariable("PALLIMAR_KEEP_SCREENSHOTS"); !keep.isEmpty())
        for (const QString& shot : {QStringLiteral("shell-light.png"), QStringLiteral("shell-dark.png")})
            QFile::copy(session.filePath(shot),
                        QDir(keep).filePath(QStringLiteral("program-%1-").arg(monitorSizes().size()) + shot));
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

    fakes::RunningProgram program(QStringLiteral("gnome"), QStringLiteral("UTC"), gnomeSession());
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

// With the shell's AppIndicator extension, GNOME has a tray in its top bar that shows an item's
// label: the custom text goes there beside the icon, and the menu offers to hide it.
TEST(GnomeShellTest, TheTopBarShowsTheCustomTextBesideTheIcon) {
    ASSERT_TRUE(run(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.shell"),
                                                  QStringLiteral("enabled-extensions"),
                                                  QStringLiteral("['ubuntu-appindicators@ubuntu.com']")}));
    ASSERT_TRUE(waitUntil([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher"));
    })) << "the extension's watcher never came";

    const QProcessEnvironment gnome = fakes::waylandSession(QStringLiteral("GNOME"));
    const QString text = QStringLiteral("Dzień dobry");
    fakes::RunningProgram program(QStringLiteral("gnome-tray"), QStringLiteral("UTC"), gnome,
                                  QJsonObject{{QStringLiteral("customText"), text}});
    std::optional<QString> item;
    ASSERT_TRUE(
        waitUntil([&] { return (item = fakes::programsTrayItem()).has_value(); }, std::chrono::seconds(60)))
        << "the item never reached the top bar";
    EXPECT_EQ(fakes::trayItemProperty(*item, QStringLiteral("XAyatanaLabel")).toString(), text);

    // The menu's choice can be made here: the top bar shows labels.
    QDBusMessage layout =
        QDBusMessage::createMethodCall(item->section(u'/', 0, 0), QStringLiteral("/MenuBar"),
                                       QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    layout << 0 << 1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QDBusArgument root = reply.arguments().value(1).value<QDBusArgument>();
    int id = 0;
    QVariantMap properties;
    bool found = false;
    root.beginStructure();
    root >> id >> properties;
    root.beginArray();
    while (!root.atEnd() && !found) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        entry.beginStructure();
        entry >> id >> properties;
        found =
            properties.value(QStringLiteral("label")).toString() == QStringLiteral("Show text in the panel");
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(properties.value(QStringLiteral("enabled"), true), QVariant(true));
    EXPECT_EQ(properties.value(QStringLiteral("toggle-state")), QVariant(1));

    // Kept with the session (PALLIMAR_KEEP_SESSION=1) to be looked at: the label in the top bar.
    waitUntil([] { return false; }, std::chrono::seconds(2));
    shellScreenshot(QDir(fakes::sessionFolder()).filePath(QStringLiteral("shell-tray-label.png")));
}

// The windows the shell knows, as its introspection lists them: each one's class and title. The shell
// answers only a few callers, recognised by their bus names; the test takes the name of one of them.
QList<QVariantMap> shellWindows() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerService(QStringLiteral("org.freedesktop.impl.portal.desktop.gtk"));
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Introspect"),
        QStringLiteral("org.gnome.Shell.Introspect"), QStringLiteral("GetWindows")));
    QList<QVariantMap> windows;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return windows;
    const QDBusArgument all = reply.arguments().value(0).value<QDBusArgument>();
    all.beginMap();
    while (!all.atEnd()) {
        quint64 id = 0;
        QVariantMap window;
        all.beginMapEntry();
        all >> id >> window;
        all.endMapEntry();
        windows.append(window);
    }
    all.endMap();
    return windows;
}

// Run from the build tree, with no desktop entry installed, the top bar names the window by the
// program's name (the class the shell falls back to), not by a reverse-DNS identifier.
TEST(GnomeShellTest, TheTopBarNamesTheWindowFromTheBuildTree) {
    const QProcessEnvironment gnome = fakes::waylandSession(QStringLiteral("GNOME"));
    fakes::RunningProgram program(QStringLiteral("gnome-window"), QStringLiteral("UTC"), gnome);
    ASSERT_TRUE(waitUntil([&] { return program.newestWallpaper(monitorName(0)).has_value(); },
                          std::chrono::seconds(60)));
    ASSERT_TRUE(program.launchAgain()); // shows the window
    QVariantMap shown;
    ASSERT_TRUE(waitUntil([&] {
        for (const QVariantMap& window : shellWindows())
            if (window.value(QStringLiteral("title")).toString() == QStringLiteral("Pallimar"))
                shown = window;
        return !shown.isEmpty();
    })) << "the shell lists no window of the program";
    EXPECT_EQ(shown.value(QStringLiteral("wm-class")).toString(), QStringLiteral("Pallimar"));
    waitUntil([] { return false; }, std::chrono::seconds(2));
    shellScreenshot(QDir(fakes::sessionFolder()).filePath(QStringLiteral("shell-window.png")));
}

} // namespace
} // namespace pallimar
