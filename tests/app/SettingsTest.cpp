/*
 * Checks how settings are read, changed and stored. The first two tests read an in-memory store
 * directly, without an app. The others start an App through the fixture, change something, and
 * compare four views of the result: the store, the app's settings, the count of menu builds and
 * the render requests. Counts are taken after the launch has settled and before the change, so
 * that work done at the start is not mistaken for its effect.
 */
#include "AppFixture.h"

#include <QJsonArray>

namespace pallimar {
namespace {

// Settings as read from a store, before the migration.
TEST(Settings, StoredValuesAreValidatedWithDefaults) {
    // The check is a function rather than an expected AppSettings, so a row can name just the
    // fields it is about.
    struct Case {
        const char* what;
        QJsonObject stored;
        std::function<void(const AppSettings&)> check;
    };
    const Case cases[] = {
        {"empty store",
         {},
         [](const AppSettings& s) {
             // The mode stays "system" while the language is worked out from the list handed to
             // loadSettings below: "en-GB" gives "en".
             EXPECT_EQ(s.languageMode, "system");
             EXPECT_EQ(s.language, "en");
             EXPECT_EQ(s.customText, "");
             EXPECT_EQ(s.fourthContent, FourthColumnContent::text);
             EXPECT_TRUE(s.gradient);
             EXPECT_EQ(s.palette, "seasonal");
             EXPECT_EQ(s.appearance, Appearance::Vivid);
             EXPECT_TRUE(s.grainEnabled);
             EXPECT_FALSE(s.readableText);
             EXPECT_EQ(s.texture, "grain");
             EXPECT_EQ(s.highlight, Highlight::Filled);
             EXPECT_TRUE(s.showTextInMenuBar);
         }},
        {"valid values",
         {{"languageMode", "de"},
          {"fourthColumnContent", "both"},
          {"gradient", false},
          {"palette", "retro-petrol"},
          {"appearance", "dark"},
          {"grainEnabled", false},
          {"readableText", true},
          {"highlight", "outline"},
          {"showTextInMenuBar", false}},
         [](const AppSettings& s) {
             // A stored language wins over the system's list, which still says "en-GB" here.
             EXPECT_EQ(s.languageMode, "de");
             EXPECT_EQ(s.language, "de");
             EXPECT_EQ(s.fourthContent, FourthColumnContent::both);
             EXPECT_FALSE(s.gradient);
             EXPECT_EQ(s.palette, "retro-petrol");
             EXPECT_EQ(s.appearance, Appearance::Dark);
             EXPECT_FALSE(s.grainEnabled);
             EXPECT_TRUE(s.readableText);
             EXPECT_EQ(s.highlight, Highlight::Outline);
             EXPECT_FALSE(s.showTextInMenuBar);
         }},
        {"invalid values",
         {{"languageMode", "es"},
          {"fourthColumnContent", "Both"},
          {"palette", "teal"},
          {"appearance", "Dark"},
          {"highlight", "glow"}},
         [](const AppSettings& s) {
             // Matching is by exact case, so "Both" and "Dark" fall back to the defaults just as
             // the unknown "teal" does.
             EXPECT_EQ(s.languageMode, "system");
             EXPECT_EQ(s.fourthContent, FourthColumnContent::text);
             EXPECT_EQ(s.palette, "seasonal");
             EXPECT_EQ(s.appearance, Appearance::Vivid);
             EXPECT_EQ(s.highlight, Highlight::Filled);
         }},
        {"wrong types",
         {{"languageMode", 3},
          {"gradient", "false"},
          {"grainEnabled", 0},
          {"readableText", "true"},
          {"showTextInMenuBar", QJsonArray{}},
          {"appearance", true},
          {"customText", 42}},
         [](const AppSettings& s) {
             // A value of another JSON type is not converted. The switches are stored as the
             // opposite of their defaults, so a conversion would show: the text "false" would turn
             // gradient off, and 0 would turn the grain off.
             EXPECT_EQ(s.languageMode, "system");
             EXPECT_TRUE(s.gradient);
             EXPECT_TRUE(s.grainEnabled);
             EXPECT_FALSE(s.readableText);
             EXPECT_TRUE(s.showTextInMenuBar);
             EXPECT_EQ(s.appearance, Appearance::Vivid);
             EXPECT_EQ(s.customText, "");
         }},
        {"automatic appearance",
         {{"appearance", "auto"}},
         [](const AppSettings& s) { EXPECT_EQ(s.appearance, AppearanceChoice::followingDesktop()); }},
        {"automatic appearance, capitalised",
         {{"appearance", "Auto"}},
         [](const AppSettings& s) { EXPECT_EQ(s.appearance, Appearance::Vivid); }},
        {"custom text normalised",
         {{"customText", QStringLiteral("Line one\nline two\tand more text")}},
         [](const AppSettings& s) { EXPECT_EQ(s.customText, QStringLiteral("Line one line two and mor")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::MemorySettingsStore store(c.stored);
        // Called without an App, so the migration does not run and valid stored values come back
        // as they are.
        c.check(loadSettings(store, {QStringLiteral("en-GB")}));
        // Loading must not write back what it corrected; an invalid value stays in the store until
        // something else replaces it.
        EXPECT_EQ(store.writes, 0);
    }
}

// choice() returns the stored text if it is in the list and otherwise the fallback, which need not
// be in the list itself: "x" and "z" are not.
TEST(Settings, ChoiceIsExact) {
    fakes::MemorySettingsStore store({{"k", "b"}, {"n", 1}});
    EXPECT_EQ(choice(store, "k", {"a", "b"}, "a"), "b");
    EXPECT_EQ(choice(store, "k", {"a", "B"}, "a"), "a");
    // The stored number 1 does not match the text "1".
    EXPECT_EQ(choice(store, "n", {"1"}, "x"), "x");
    EXPECT_EQ(choice(store, "absent", {"a"}, "z"), "z");
}

class SettingsChanges : public fakes::AppFixture {};

TEST_F(SettingsChanges, MigrationRunsOnceAtStart) {
    // The store has to be filled before launch(), because the app reads it and migrates while
    // starting.
    store =
        fakes::MemorySettingsStore({{"appearance", "dark"}, {"palette", "retro-olive"}, {"gradient", false}});
    launch();
    // The stored values were all valid, so it is the migration that replaces them here, not the
    // validation.
    EXPECT_EQ(app->settings().appearance, Appearance::Vivid);
    EXPECT_EQ(app->settings().palette, "seasonal");
    EXPECT_TRUE(app->settings().gradient);
    EXPECT_EQ(store.text("appearance"), std::optional(QStringLiteral("vivid")));
    EXPECT_EQ(store.text("palette"), std::optional(QStringLiteral("seasonal")));
    EXPECT_EQ(store.boolean("gradient"), std::optional(true));
    // The mark that the migration has run. It is kept in the store, so the second start below
    // finds it and leaves the user's choices alone.
    EXPECT_EQ(store.boolean("premiumIntroduced"), std::optional(true));

    // The next start keeps what the user chose afterwards.
    app->chooseAppearance(Appearance::Dark);
    app->choosePalette(QStringLiteral("retro-olive"));
    app->toggleGradient();
    // The first app ends before the next one starts on the same store.
    app.reset();
    launch();
    EXPECT_EQ(app->settings().appearance, Appearance::Dark);
    EXPECT_EQ(app->settings().palette, "retro-olive");
    EXPECT_FALSE(app->settings().gradient);
}

TEST_F(SettingsChanges, EachChangeIsStoredAndRenderedAtOnce) {
    launchSettled();
    struct Case {
        const char* what;
        std::function<void(App&)> change;
        QString key;
        QJsonValue stored;
    };
    // The rows run in order on one app and add up. A toggle's expected value therefore depends on
    // the default it starts from, and of the two appearance rows the later one, "auto", is what
    // the last request shows.
    const Case cases[] = {
        {"palette", [](App& a) { a.choosePalette("ocean"); }, "palette", "ocean"},
        {"appearance", [](App& a) { a.chooseAppearance(Appearance::Colorful); }, "appearance", "colorful"},
        {"automatic appearance", [](App& a) { a.chooseAppearance(AppearanceChoice::followingDesktop()); },
         "appearance", "auto"},
        {"highlight", [](App& a) { a.chooseHighlight(Highlight::Outline); }, "highlight", "outline"},
        {"gradient", [](App& a) { a.toggleGradient(); }, "gradient", false},
        {"grain", [](App& a) { a.toggleGrain(); }, "grainEnabled", false},
        {"readable text", [](App& a) { a.toggleReadableText(); }, "readableText", true},
        {"fourth column", [](App& a) { a.chooseFourthContent("both"); }, "fourthColumnContent", "both"},
        {"custom text", [](App& a) { a.setCustomText("Tabs\tand\nbreaks, and far too long"); }, "customText",
         "Tabs and breaks, and far "},
        {"language", [](App& a) { a.chooseLanguage("pl"); }, "languageMode", "pl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype renders = renderer.requests.size();
        const int builds = menuBuilds;
        c.change(*app);
        // A missing key must fail too: for a switch the substitute is the opposite of the expected
        // value, for a text it is the empty string, which no row expects.
        EXPECT_EQ(c.stored.isBool() ? QJsonValue(store.boolean(c.key).value_or(!c.stored.toBool()))
                                    : QJsonValue(store.text(c.key).value_or(QString())),
                  c.stored);
        // No scheduler step comes between the change and these checks, so the menu and both
        // requests must be made within the call itself.
        EXPECT_EQ(menuBuilds, builds + 1);
        EXPECT_EQ(renderer.requests.size(), renders + 2);
    }
    const WallpaperRequest& last = renderer.requests.back();
    EXPECT_EQ(last.palette, "ocean");
    EXPECT_EQ(last.appearance, Appearance::Light); // automatic, and the desktop prefers nothing
    EXPECT_EQ(last.highlight, Highlight::Outline);
    EXPECT_FALSE(last.gradient);
    EXPECT_FALSE(last.grainEnabled);
    EXPECT_TRUE(last.contrastHelp);
    EXPECT_EQ(last.fourthContent, FourthColumnContent::both);
    // Tab and line break become spaces, then the text is cut to 25 characters. The cut falls just
    // after "far ", and the space at the end is kept.
    EXPECT_EQ(last.customText, "Tabs and breaks, and far ");
    EXPECT_EQ(last.language, "pl");
}

TEST_F(SettingsChanges, InvalidChoicesChangeNothing) {
    launchSettled();
    const int writes = store.writes;
    const int builds = menuBuilds;
    app->chooseLanguage(QStringLiteral("es"));
    // "pl" is accepted above, "PL" is not.
    app->chooseLanguage(QStringLiteral("PL"));
    app->chooseFourthContent(QStringLiteral("Calendar"));
    EXPECT_EQ(store.writes, writes);
    EXPECT_EQ(menuBuilds, builds);
    // The two requests are those of the settled launch.
    EXPECT_EQ(renderer.requests.size(), 2);
    EXPECT_EQ(app->settings().languageMode, "system");
}

TEST_F(SettingsChanges, MenuBarTextOnlyRebuildsTheMenu) {
    launchSettled();
    const int builds = menuBuilds;
    app->toggleTextInMenuBar();
    EXPECT_EQ(store.boolean("showTextInMenuBar"), std::optional(false));
    EXPECT_EQ(menuBuilds, builds + 1);
    // Lets a delayed render come due; without this wait the next check could pass too early.
    scheduler.advance(60s);
    EXPECT_EQ(renderer.requests.size(), 2);
}

// High contrast asked for by the desktop turns readable text on, without touching the setting; a
// change of the wish is a change of the picture, drawn once.
TEST_F(SettingsChanges, TheDesktopsWishForContrastTurnsReadableTextOn) {
    launchSettled();
    EXPECT_FALSE(renderer.requests.back().contrastHelp);

    qsizetype renders = renderer.requests.size();
    // The second value is the wish for high contrast.
    systemEvents.setDesktopStyle({ColorScheme::noPreference, true});
    EXPECT_GT(renderer.requests.size(), renders);
    EXPECT_TRUE(renderer.requests.back().contrastHelp);
    renders = renderer.requests.size();
    // The wish already counts as drawn, so an update finds nothing new to render.
    app->update(false);
    EXPECT_EQ(renderer.requests.size(), renders);
    EXPECT_FALSE(app->settings().readableText);
    // The key is still absent, so the wish was not saved as if the user had chosen it.
    EXPECT_EQ(store.boolean("readableText"), std::nullopt);

    // Chosen by the user, it stays on when the desktop no longer asks.
    app->toggleReadableText();
    systemEvents.setDesktopStyle({ColorScheme::noPreference, false});
    // The picture gets contrast help if either the setting or the desktop asks for it; here only
    // the setting does.
    EXPECT_TRUE(renderer.requests.back().contrastHelp);
}

// A change that cannot be written holds for this run; the menu says that it will not be kept, whoever
// wrote it, until a write succeeds again.
TEST_F(SettingsChanges, AFailedWriteKeepsTheChangeForThisRunAndSaysSo) {
    launchSettled();
    EXPECT_EQ(app->settingsErrorText(), std::nullopt);
    store.failWrites = true;
    app->choosePalette(QStringLiteral("sand"));
    EXPECT_EQ(app->settings().palette, "sand");
    EXPECT_EQ(renderer.requests.back().palette, "sand");
    EXPECT_TRUE(log.lines.contains("Pallimar: settings not saved: write refused by the test"));
    EXPECT_EQ(app->settingsErrorText(),
              QStringLiteral("Changes last only until the app quits, because the settings file cannot be "
                             "written. write refused by the test"));

    // Runs what the failed write left due, so that the count taken next covers only the successful
    // write.
    scheduler.runDue();
    store.failWrites = false;
    int builds = menuBuilds;
    // Written to the store directly, past the App, which must still notice the outcome.
    ASSERT_TRUE(store.setBoolean(QStringLiteral("loginAsked"), true)); // the login question, say
    EXPECT_EQ(app->settingsErrorText(), std::nullopt);
    // The error text clears at once, but the menu is rebuilt only when the scheduler runs.
    scheduler.runDue();
    EXPECT_EQ(menuBuilds, builds + 1);

    store.failWrites = true;
    builds = menuBuilds;
    // The same in the other direction: a failure outside the App brings the message back and
    // rebuilds the menu once.
    EXPECT_FALSE(store.setBoolean(QStringLiteral("loginAsked"), false));
    EXPECT_NE(app->settingsErrorText(), std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(menuBuilds, builds + 1);
}

} // namespace
} // namespace pallimar
