#include "AppFixture.h"

namespace pallimar {
namespace {

class AutomaticAppearance : public fakes::AppFixture {
protected:
    void prefer(ColorScheme scheme) { systemEvents.setDesktopStyle({scheme, false}); }
    Appearance lastRendered() const { return renderer.requests.back().appearance; }
};

// The desktop's preference decides between light and dark; no preference at all is light.
TEST_F(AutomaticAppearance, FollowsTheDesktopsSchemeAndRendersOncePerChange) {
    store = fakes::MemorySettingsStore({{"premiumIntroduced", true}, {"appearance", "auto"}});
    prefer(ColorScheme::dark);
    launchSettled();
    ASSERT_EQ(renderer.requests.size(), 2);
    EXPECT_EQ(lastRendered(), Appearance::Dark);

    prefer(ColorScheme::light);
    EXPECT_EQ(renderer.requests.size(), 4);
    EXPECT_EQ(lastRendered(), Appearance::Light);
    // Saying nothing looks the same as preferring light: nothing new to render.
    prefer(ColorScheme::noPreference);
    scheduler.advance(40s);
    EXPECT_EQ(renderer.requests.size(), 4);

    prefer(ColorScheme::dark);
    EXPECT_EQ(renderer.requests.size(), 6);
    EXPECT_EQ(lastRendered(), Appearance::Dark);
    scheduler.advance(60s);
    EXPECT_EQ(renderer.requests.size(), 6);
    EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
    EXPECT_EQ(wallpaperFiles().size(), 2);
}

TEST_F(AutomaticAppearance, AFixedAppearanceIgnoresTheDesktop) {
    launchSettled();
    prefer(ColorScheme::dark);
    scheduler.advance(40s);
    EXPECT_EQ(renderer.requests.size(), 2);
    EXPECT_EQ(lastRendered(), Appearance::Vivid);

    app->chooseAppearance(AppearanceChoice::followingDesktop());
    EXPECT_EQ(renderer.requests.size(), 4);
    EXPECT_EQ(lastRendered(), Appearance::Dark);
}

// A desktop that switches pictures with its style by itself gets both renders at once; its switches
// need nothing of ours, and housekeeping keeps both files.
TEST_F(AutomaticAppearance, ADesktopThatSwitchesByItselfGetsBothRendersOnce) {
    desktop.switchesStyles = true;
    store = fakes::MemorySettingsStore({{"premiumIntroduced", true}, {"appearance", "auto"}});
    launchSettled();
    ASSERT_EQ(renderer.requests.size(), 4);
    for (const QString& screen : {QStringLiteral("DP-1"), QStringLiteral("HDMI-1")}) {
        SCOPED_TRACE(screen.toStdString());
        const QString light = preparedFile(screen);
        const QString dark = app->wallpapers().preparedDarkByScreen().value(screen);
        EXPECT_EQ(desktop.shown.value(screen), light);
        EXPECT_EQ(desktop.shownDark.value(screen), dark);
        EXPECT_TRUE(QFile::exists(light));
        EXPECT_TRUE(QFile::exists(dark));
        EXPECT_NE(light, dark);
    }
    QList<Appearance> rendered;
    for (const WallpaperRequest& r : renderer.requests)
        rendered.append(r.appearance);
    EXPECT_EQ(rendered.count(Appearance::Light), 2);
    EXPECT_EQ(rendered.count(Appearance::Dark), 2);

    prefer(ColorScheme::dark);
    prefer(ColorScheme::light);
    scheduler.advance(60s);
    EXPECT_EQ(renderer.requests.size(), 4);
    EXPECT_EQ(desktop.sets.size(), 2);
    EXPECT_EQ(wallpaperFiles().size(), 4);

    // Leaving the automatic choice shows one picture in both styles, and the dark files go.
    app->chooseAppearance(Appearance::Dark);
    scheduler.advance(5s);
    EXPECT_EQ(desktop.shownDark.value("DP-1"), QString());
    EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
    EXPECT_EQ(wallpaperFiles().size(), 2);
}

// What the desktop was given in its dark style is not deleted while the desktop cannot be asked.
TEST_F(AutomaticAppearance, TheDarkFileStaysWhileTheDesktopCannotTell) {
    desktop.switchesStyles = true;
    store = fakes::MemorySettingsStore({{"premiumIntroduced", true}, {"appearance", "auto"}});
    launchSettled();
    const QString dark = app->wallpapers().preparedDarkByScreen().value("DP-1");
    desktop.answers = false;
    desktop.failAll = true;
    clock.set(clock.now().addDays(1));
    scheduler.advance(25s);
    ASSERT_NE(app->errorText(), std::nullopt);
    EXPECT_TRUE(QFile::exists(dark));
}

} // namespace
} // namespace pallimar
