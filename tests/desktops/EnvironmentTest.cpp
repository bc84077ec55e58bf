/*
 * Checks how the Linux side reads its surroundings: which desktop a session's variables name,
 * which of Qt's screens are monitors, and what happens when a bus cannot be reached. The desktop
 * tests build a QProcessEnvironment by hand and the screen tests build QtScreenFacts, so neither
 * depends on the machine they run on. The last two tests use bus addresses that lead nowhere, and
 * the final one changes the process environment itself to do so.
 */
#include "app/linux/DesktopEnvironment.h"
#include "app/linux/GSettingsDesktopPictures.h"
#include "app/linux/LinuxSystemEvents.h"
#include "app/linux/QtScreenSource.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "l10n/ErrorText.h"
#include "support/FakeScreenSource.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace pallimar {
namespace {

// One session as its login variables describe it, with the kind expected for it. An empty
// currentDesktop or desktopSession means that the variable is not set at all.
struct SessionCase {
    const char* currentDesktop;
    const char* desktopSession;
    const char* sessionType;
    DesktopKind expected;
};

// Values as display managers and session scripts really set them.
const SessionCase sessions[] = {
    {"XFCE", "xfce", "x11", DesktopKind::Xfce},
    {"XFCE", "xubuntu", "wayland", DesktopKind::Xfce},
    {"", "/usr/share/xsessions/xfce", "x11", DesktopKind::Xfce},
    {"GNOME", "gnome", "wayland", DesktopKind::Gnome},
    {"ubuntu:GNOME", "ubuntu", "wayland", DesktopKind::Gnome},
    {"GNOME-Classic:GNOME", "gnome-classic", "x11", DesktopKind::Gnome},
    {"GNOME-Flashback:GNOME", "gnome-flashback-metacity", "x11", DesktopKind::Gnome},
    {"Budgie:GNOME", "budgie-desktop", "x11", DesktopKind::Gnome},
    {"Unity:Unity7:ubuntu", "unity", "x11", DesktopKind::Gnome},
    {"Pantheon", "pantheon", "x11", DesktopKind::Gnome},
    {"X-Cinnamon", "cinnamon", "x11", DesktopKind::Cinnamon},
    {"", "cinnamon2d", "x11", DesktopKind::Cinnamon},
    {"MATE", "mate", "x11", DesktopKind::Mate},
    {"KDE", "plasma", "x11", DesktopKind::Kde},
    {"KDE", "plasmawayland", "wayland", DesktopKind::Kde},
    {"sway", "sway", "wayland", DesktopKind::Wlroots}, // no SWAYSOCK: see below
    {"i3", "i3", "x11", DesktopKind::X11Root},
    {"", "openbox", "x11", DesktopKind::X11Root},
    {"", "", "x11", DesktopKind::X11Root},
    {"LXQt", "lxqt", "x11", DesktopKind::Lxqt},
    {"LXQt:KDE", "lxqt", "wayland", DesktopKind::Lxqt},
    {"Deepin", "deepin", "x11", DesktopKind::Deepin},
    {"DDE", "dde-x11", "x11", DesktopKind::Deepin},
    {"Hyprland", "hyprland", "wayland", DesktopKind::Hyprland},
    {"river", "river", "wayland", DesktopKind::Wlroots},
    {"labwc:wlroots", "labwc", "wayland", DesktopKind::Wlroots},
    {"niri", "niri", "wayland", DesktopKind::Wlroots},
    {"Wayfire", "wayfire", "wayland", DesktopKind::Wlroots},
    {"COSMIC", "cosmic", "wayland", DesktopKind::Cosmic},
    {"Budgie:GNOME", "budgie-desktop", "wayland", DesktopKind::BudgieWayland},
    {"", "lxde", "x11", DesktopKind::Unsupported},
    {"", "", "wayland", DesktopKind::Wlroots},
    {"", "", "tty", DesktopKind::Unsupported},
};

TEST(DesktopKindTest, FollowsTheSessionsRealValues) {
    // The rows also pin which variable wins. Budgie:GNOME is Gnome on x11 but BudgieWayland on
    // wayland, so the session type counts even for a named desktop. LXQt:KDE is Lxqt, although KDE
    // is in the list too. An empty XDG_CURRENT_DESKTOP leaves the choice to DESKTOP_SESSION, which
    // may be a whole path such as /usr/share/xsessions/xfce.
    for (const SessionCase& c : sessions) {
        QProcessEnvironment environment;
        if (*c.currentDesktop)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromUtf8(c.currentDesktop));
        if (*c.desktopSession)
            environment.insert(QStringLiteral("DESKTOP_SESSION"), QString::fromUtf8(c.desktopSession));
        // Set for each row, so the fallback to the display variables is left to the next test.
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromUtf8(c.sessionType));
        EXPECT_EQ(desktopKind(environment), c.expected)
            << c.currentDesktop << " / " << c.desktopSession << " / " << c.sessionType;
    }
}

TEST(DesktopKindTest, WithoutSessionTypeADisplayMeansX11) {
    QProcessEnvironment x11;
    x11.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    EXPECT_EQ(desktopKind(x11), DesktopKind::X11Root);
    // A Wayland session usually has DISPLAY as well, for X11 programs under Xwayland, so
    // WAYLAND_DISPLAY has to win when both are set.
    QProcessEnvironment wayland = x11;
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    EXPECT_EQ(desktopKind(wayland), DesktopKind::Wlroots);
    EXPECT_EQ(desktopKind(QProcessEnvironment()), DesktopKind::Unsupported);
}

// A compositor's socket names it when the session names no desktop; sway needs its socket to be
// driven through swaymsg at all.
TEST(DesktopKindTest, CompositorSocketsTell) {
    struct Case {
        const char* currentDesktop;
        const char* socket;
        DesktopKind expected;
    };
    // The third and fourth rows belong together: SWAYSOCK makes a session named sway Sway, but
    // does not turn one named river into it. The name comes first, and the socket only adds to it
    // or stands in when there is none.
    const Case cases[] = {
        {"", "SWAYSOCK", DesktopKind::Sway},
        {"", "HYPRLAND_INSTANCE_SIGNATURE", DesktopKind::Hyprland},
        {"sway", "SWAYSOCK", DesktopKind::Sway},
        {"river", "SWAYSOCK", DesktopKind::Wlroots},
        {"", "WAYLAND_DISPLAY", DesktopKind::Wlroots},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        if (*c.currentDesktop)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromUtf8(c.currentDesktop));
        // The value is a mere placeholder, as nothing listens there: the variable being set has to
        // be enough.
        environment.insert(QString::fromUtf8(c.socket), QStringLiteral("x"));
        EXPECT_EQ(desktopKind(environment), c.expected) << c.currentDesktop << " / " << c.socket;
    }
}

// Only GNOME Shell shows the dark-style picture by itself; the rest of the family shows one picture.
TEST(DesktopKindTest, GnomeShellSessionsSwitchTheDarkPicture) {
    // Five of these rows name GNOME, yet only three switch. An entry such as Budgie or
    // GNOME-Flashback beside it must rule the switch out, so looking for GNOME in the list is not
    // enough.
    const struct {
        const char* currentDesktop;
        bool switches;
    } cases[] = {
        {"GNOME", true},
        {"ubuntu:GNOME", true},
        {"GNOME-Classic:GNOME", true},
        {"Budgie:GNOME", false},
        {"Unity:Unity7:ubuntu", false},
        {"Pantheon", false},
        {"GNOME-Flashback:GNOME", false},
        {"XFCE", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        // Unlike in the tables above, an empty name is inserted here as an empty value instead of
        // being left out.
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromUtf8(c.currentDesktop));
        EXPECT_EQ(shellSwitchesDarkPicture(environment), c.switches) << c.currentDesktop;
    }
}

TEST(QtScreenTest, KeepsMonitorsAndDropsStandIns) {
    // Placed at x 1920 with a scale of 1.5, so a frame that was divided or multiplied by the
    // scale, or moved to the origin, would fail the comparison below.
    const QtScreenFacts dell{"DP-1", QRect(1920, 0, 2560, 1440), 1.5, "Dell", "U2723QE"};
    const auto monitor = screenFromQt(dell);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->frame, QRectF(1920, 0, 2560, 1440));
    EXPECT_EQ(monitor->scale, 1.5);
    EXPECT_EQ(monitor->displayNumber, QStringLiteral("DP-1"));
    EXPECT_EQ(monitor->name, QStringLiteral("Dell U2723QE"));

    // With neither maker nor model, the output's name also serves as the name shown.
    const auto xvfb = screenFromQt({"screen", QRect(0, 0, 1600, 1000), 1, "", ""});
    ASSERT_TRUE(xvfb);
    EXPECT_EQ(xvfb->displayNumber, QStringLiteral("screen"));
    EXPECT_EQ(xvfb->name, QStringLiteral("screen"));
    // A screen without width is no monitor, even under a proper output name.
    EXPECT_FALSE(screenFromQt({"HDMI-1", QRect(0, 0, 0, 1080), 1, "", ""}));

    // Qt's stand-in for a whole X screen is named after the display; beside real outputs it goes.
    const struct {
        QString name;
        QString display;
    } standIns[] = {{":0.0", ":0"}, {":1.0", ":1.0"}, {"localhost:10.0", "localhost:10.0"}};
    for (const auto& standIn : standIns) {
        const QtScreenFacts facts{standIn.name, QRect(0, 0, 1920, 1080), 1, "", ""};
        const QList<Screen> beside = screensFromQt({facts, dell}, standIn.display, true);
        ASSERT_EQ(beside.size(), 1) << standIn.name.toStdString();
        EXPECT_EQ(beside[0].displayNumber, QStringLiteral("DP-1"));
        // Alone, it is the screen of a server without RandR outputs (Xnest, some VNC servers)...
        const QList<Screen> alone = screensFromQt({facts}, standIn.display, false);
        ASSERT_EQ(alone.size(), 1) << standIn.name.toStdString();
        EXPECT_EQ(alone[0].frame, QRectF(0, 0, 1920, 1080));
        // ...but no monitor where the server has outputs and all of them are off.
        EXPECT_TRUE(screensFromQt({facts}, standIn.display, true).isEmpty()) << standIn.name.toStdString();
    }

    // Off X11 such a name is just a name; a monitor without one falls back to name and frame.
    EXPECT_EQ(screensFromQt({{":0.0", QRect(0, 0, 1920, 1080), 1, "", ""}, dell}, "", false).size(), 2);
    // The output name is empty here, so displayNumber must stay unset instead of holding an empty
    // string, while the name is still put together from maker and model.
    const auto unnamed = screenFromQt({"", QRect(0, 0, 1280, 800), 2, "BOE", "0x0bca"});
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->displayNumber);
    EXPECT_EQ(unnamed->name, QStringLiteral("BOE 0x0bca"));
}

TEST(LinuxSystemEventsTest, ReportsLocaleChangesAndCopesWithoutSystemBus) {
    // Nothing listens at this path, so the connection is never established. The events object must
    // still be built, and report that it does not watch for waking.
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/pallimar-bus"), QStringLiteral("none"));
    LinuxSystemEvents events(noBus);
    EXPECT_FALSE(events.watchesWake());
    QSignalSpy locale(&events, &SystemEvents::systemLocaleChanged);
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers before it returns, so the signal can be counted without running the event
    // loop. Exactly one is expected for one event.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(locale.count(), 1);
}

} // namespace
} // namespace pallimar

namespace pallimar {
namespace {

// Without a session bus, GSettings drops writes with no more than a warning; the set must fail.
TEST(GSettingsWithoutBusTest, ADroppedWriteIsAnError) {
    fakes::TempHome home;
    // Replaced before the desktop object is made, since a connection that is already open would
    // not follow a later change of the address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pallimar-bus");
    fakes::FakeScreenSource screens;
    screens.list = {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000)};
    GSettingsDesktopPictures desktop(GSettingsDesktopPictures::Flavour::Gnome, screens,
                                     home.dataHome() + QStringLiteral("/Orvelle/spanned"));
    // The test writes no picture under this name. The exact message checked below shows that the
    // failure is the dropped write and not a complaint about the file.
    const Status set = desktop.setPicture(screens.list[0], home.path() + QStringLiteral("/ekran-DP-1-0.png"));
    ASSERT_FALSE(set);
    EXPECT_EQ(logText(set.error()), QStringLiteral("The desktop did not keep the wallpaper (GSettings)."));
}

} // namespace
} // namespace pallimar
