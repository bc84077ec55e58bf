#include "DesktopTesting.h"
#include "support/FakeScreenSource.h"

#include "app/linux/GSettingsDesktopPictures.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>

#include <gtest/gtest.h>

// Against a real GNOME Shell 43, headless, with the virtual monitors scripts/desktop-session gave it.
namespace pallimar {
namespace {

using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

// What the shell shows, through its own screenshot interface. The shell answers only a few callers,
// recognised by their bus names; the test takes the name of one of them.
QImage shellScreenshot(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerService(QStringLiteral("org.gnome.Screenshot"));
    // The shell starts in the overview; the desktop shows once it is closed.
    QDBusMessage overview = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    overview << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive")
             << QVariant::fromValue(QDBusVariant(false));
    bus.call(overview);
    QDBusMessage shot = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    shot << false << false << file;
    if (bus.call(shot).type() != QDBusMessage::ReplyMessage)
        return {};
    return QImage(file);
}

const QList<QList<QColor>> palettes = {
    {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 40)},
    {QColor(30, 200, 200), QColor(200, 30, 200), QColor(120, 60, 0), QColor(240, 240, 240)},
};

TEST(GnomeShellTest, TheShellShowsEachMonitorsOwnPicture) {
    const QDir session(fakes::sessionFolder());
    fakes::FakeScreenSource screens;
    int x = 0;
    for (const QString& size : qEnvironmentVariable("PALLIMAR_TEST_MONITORS").split(u',')) {
        const int width = size.section(u'x', 0, 0).toInt(), height = size.section(u'x', 1, 1).toInt();
        screens.list.append(
            fakes::makeScreen(QStringLiteral("Meta-%1").arg(screens.list.size()), width, height, 1, x));
        x += width;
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

} // namespace
} // namespace pallimar
