#include "AppFixture.h"

#include <QFile>
#include <QFileInfo>

namespace pallimar {
namespace {

using fakes::makeScreen;

class UpdateCycle : public fakes::AppFixture {};

TEST_F(UpdateCycle, StartsOneSecondAfterLaunchAndBeatsEveryTwentySeconds) {
    launch();
    scheduler.advance(999ms);
    EXPECT_TRUE(renderer.requests.isEmpty());
    EXPECT_EQ(passes, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(passes, 1);
    ASSERT_EQ(renderer.requests.size(), 2);
    EXPECT_EQ(renderer.rendersOfWidth(2880), 1);
    EXPECT_EQ(renderer.rendersOfWidth(1920), 1);
    EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
    EXPECT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));
    EXPECT_EQ(wallpaperFiles().size(), 2);

    scheduler.advance(18999ms);
    EXPECT_EQ(passes, 1);
    scheduler.advance(1ms);
    EXPECT_EQ(passes, 2);
    // Nothing changed: the heartbeat renders nothing and does not touch the desktop.
    const int reads = desktop.reads;
    scheduler.advance(60s);
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(renderer.requests.size(), 2);
    EXPECT_EQ(desktop.reads, reads);
    EXPECT_EQ(desktop.sets.size(), 2);
}

TEST_F(UpdateCycle, StartUpRunsItsStepsInOrder) {
    QStringList steps;
    ASSERT_TRUE(QDir().mkpath(wallpaperFolder()));
    QFile manifest(QDir(wallpaperFolder()).filePath(QStringLiteral("screensaver.json")));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.close();
    std::function<void()> calendarChanged;
    app = std::make_unique<App>(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer,
                                         wallpaperFolder(), home.dataHome(), [this] { return languages; }});
    app->hooks.createStatusItem = [&] { steps << "status item"; };
    app->hooks.rebuildMenu = [&] { steps << "menu"; };
    app->hooks.refreshLoginItem = [&] {
        steps << "login item";
        EXPECT_FALSE(store.contains(QStringLiteral("premiumIntroduced"))) << "before the migration";
    };
    app->hooks.askLaunchAtLoginOnce = [&] { steps << "login question"; };
    app->hooks.setCalendarOnChange = [&](std::function<void()> onChange) {
        steps << "calendar callback";
        EXPECT_FALSE(manifest.exists()) << "retired files go first";
        calendarChanged = std::move(onChange);
    };
    app->hooks.restoreCalendar = [&] { steps << "calendar restore"; };
    app->launch();
    EXPECT_EQ(steps, (QStringList{"status item", "menu", "login item", "calendar callback", "menu"}));
    EXPECT_TRUE(store.boolean(QStringLiteral("premiumIntroduced")).value_or(false));
    scheduler.runDue();
    EXPECT_EQ(steps.mid(5), (QStringList{"login question", "calendar restore"}));

    // A change of the calendar rebuilds the menu and runs an unforced pass: held back until the
    // first attempt is due, then the new events are in the key.
    steps.clear();
    calendarChanged();
    EXPECT_EQ(steps, QStringList{"menu"});
    EXPECT_TRUE(renderer.requests.isEmpty());
    scheduler.advance(1s);
    EXPECT_EQ(renderer.requests.size(), 2);
}

// Display events come in bursts: one re-application after the last, setting what a screen lost (a
// desktop that reset its background, say).
TEST_F(UpdateCycle, DisplayEventsAreCoalescedAndReapplyWithoutRendering) {
    struct Case {
        const char* what;
        std::function<void(fakes::FakeSystemEvents&)> burst;
        milliseconds settle;
    };
    const Case cases[] = {
        {"space", [](auto& e) { emit e.spaceChanged(); }, 500ms},
        {"screen", [](auto& e) { emit e.screenChanged(); }, 1500ms},
        {"wake", [](auto& e) { emit e.wake(); }, 2s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launchSettled();
        scheduler.advance(5s); // clear of any heartbeat: t = 10 s
        desktop.shown.remove("DP-1");
        const qsizetype sets = desktop.sets.size();
        for (int i = 0; i < 3; ++i) {
            c.burst(systemEvents);
            scheduler.advance(200ms);
        }
        // The last event came 200 ms ago.
        scheduler.advance(c.settle - 200ms - 1ms);
        EXPECT_EQ(desktop.sets.size(), sets);
        scheduler.advance(1ms);
        ASSERT_EQ(desktop.sets.size(), sets + 1);
        EXPECT_EQ(desktop.sets.back().screen, QStringLiteral("DP-1"));
        EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
        EXPECT_EQ(renderer.requests.size(), 2);
        scheduler.advance(5s);
        EXPECT_EQ(desktop.sets.size(), sets + 1);
        app.reset();
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        renderer.requests.clear();
        desktop = {};
    }
}

TEST_F(UpdateCycle, WakeTicksTheCalendarWithForce) {
    launchSettled();
    emit systemEvents.wake();
    EXPECT_EQ(forcedTicks, QList<bool>{false});
    app->chooseFourthContent(QStringLiteral("both"));
    emit systemEvents.wake();
    EXPECT_EQ(forcedTicks, (QList<bool>{false, true}));
}

TEST_F(UpdateCycle, NoScreensIsAnErrorRetriedAfterFiveMinutesAndLoggedOnce) {
    screens.list.clear();
    launch();
    scheduler.advance(1s);
    EXPECT_EQ(app->errorText(), std::optional(QStringLiteral("Displays are not ready yet.")));
    EXPECT_EQ(log.lines, QStringList{"Pallimar: Displays are not ready yet."});
    EXPECT_EQ(menuBuilds, 3); // launch, end of start-up, the error item

    // The monitor comes back; its display event does not cut the wait short, the heartbeat retries.
    scheduler.advance(99s);
    screens.list = {makeScreen(QStringLiteral("DP-1"), 1600, 1000)};
    emit systemEvents.screenChanged();
    waitFor([&] { return !renderer.requests.isEmpty(); }, 400s, 1s);
    EXPECT_GE(scheduler.elapsed(), 1s + 300s);
    EXPECT_LE(scheduler.elapsed(), 1s + 320s);
    EXPECT_EQ(app->errorText(), std::nullopt);
    EXPECT_EQ(menuBuilds, 4);

    // Gone again, and still gone at every retry: logged and shown once.
    screens.list.clear();
    emit systemEvents.screenChanged();
    scheduler.advance(2s);
    EXPECT_EQ(log.lines.size(), 2);
    EXPECT_EQ(menuBuilds, 5);
    scheduler.advance(1000s);
    EXPECT_EQ(log.lines.size(), 2);
    EXPECT_EQ(menuBuilds, 5);
}

TEST_F(UpdateCycle, ASettingChangeRetriesAtOnce) {
    renderer.failWhen = [](const WallpaperRequest&) {
        return AppError{QStringLiteral("Orvelle"), 3, QStringLiteral("Texture file missing.")};
    };
    launch();
    scheduler.advance(1s);
    ASSERT_EQ(app->errorText(), std::optional(QStringLiteral("Texture file missing.")));
    renderer.failWhen = nullptr;
    scheduler.advance(20s);
    EXPECT_NE(app->errorText(), std::nullopt);
    app->toggleGradient();
    EXPECT_EQ(app->errorText(), std::nullopt);
    EXPECT_EQ(desktop.sets.size(), 2);
}

TEST_F(UpdateCycle, NewDayIsRenderedWithinOneHeartbeatAndYesterdaysFileGoes) {
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 0), QTimeZone::utc()));
    screens.list.removeLast();
    launchSettled();
    const QString yesterday = preparedFile("DP-1");
    scheduler.advance(55s); // 00:00:00
    const milliseconds waited = waitFor([&] { return renderer.requests.size() == 2; }, 30s, 100ms);
    EXPECT_LE(waited, 20s);
    EXPECT_EQ(renderer.requests.back().date.date(), QDate(2026, 12, 17));
    const QString today = preparedFile("DP-1");
    EXPECT_NE(today, yesterday);
    EXPECT_EQ(wallpaperFiles().size(), 2);
    scheduler.advance(1900ms);
    EXPECT_EQ(wallpaperFiles().size(), 2);
    scheduler.advance(100ms);
    EXPECT_EQ(wallpaperFiles(), QStringList{QFileInfo(today).fileName()});
}

TEST_F(UpdateCycle, TimeZoneAndEventsAreInTheKey) {
    launchSettled();
    clock.setTimeZone(QTimeZone("Pacific/Kiritimati")); // already 17 December there
    scheduler.advance(20s);
    ASSERT_EQ(renderer.requests.size(), 4);
    EXPECT_EQ(renderer.requests.back().date.toTimeZone(renderer.requests.back().timeZone).date(),
              QDate(2026, 12, 17));

    // Events count only while the fourth column shows them.
    events = {AgendaEvent{QStringLiteral("k1"), QStringLiteral("Stand-up"), clock.now(),
                          clock.now().addSecs(900), false}};
    scheduler.advance(20s);
    EXPECT_EQ(renderer.requests.size(), 4);
    app->chooseFourthContent(QStringLiteral("calendar"));
    EXPECT_EQ(renderer.requests.size(), 6);
    EXPECT_EQ(renderer.requests.back().events, events);
    events[0].title = QStringLiteral("Retro");
    scheduler.advance(20s);
    EXPECT_EQ(renderer.requests.size(), 8);
}

// A compositor too busy to answer at login gives the output's real pixels only later, with Qt's
// numbers unchanged: the next heartbeat renders them.
TEST_F(UpdateCycle, OutputPixelsToldLaterAreRenderedWithinAHeartbeat) {
    launchSettled();
    ASSERT_EQ(renderer.requests.size(), 2);
    screens.list[0].pixels = QSize(2560, 1600);
    scheduler.advance(20s);
    EXPECT_EQ(renderer.rendersOfWidth(2560), 1);
    EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
    scheduler.advance(20s);
    EXPECT_EQ(renderer.rendersOfWidth(2560), 1);
}

TEST_F(UpdateCycle, ADeletedFileIsRenderedAgainForItsScreenOnly) {
    launchSettled();
    ASSERT_TRUE(QFile::remove(preparedFile("HDMI-1")));
    emit systemEvents.spaceChanged();
    scheduler.advance(500ms);
    ASSERT_EQ(renderer.requests.size(), 3);
    EXPECT_EQ(renderer.requests.back().width, 1920);
    EXPECT_TRUE(QFile::exists(preparedFile("HDMI-1")));
    EXPECT_EQ(desktop.sets.size(), 2); // same bytes, same name: the screen already shows it
}

// A file is trusted by more than its name: one cut short is rendered and written again, and a link at
// a wallpaper's name is replaced, never written through.
TEST_F(UpdateCycle, ADamagedOrLinkedFileIsReplaced) {
    launchSettled();
    const QString dp = preparedFile("DP-1");
    const QString hdmi = preparedFile("HDMI-1");
    QFile file(dp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray picture = file.readAll();
    file.close();
    ASSERT_TRUE(file.resize(3));
    emit systemEvents.spaceChanged();
    scheduler.advance(500ms);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
    file.close();

    ASSERT_TRUE(file.resize(0));
    const QString outside = QDir(home.path()).filePath(QStringLiteral("planted.png"));
    ASSERT_TRUE(QFile::remove(hdmi));
    ASSERT_TRUE(QFile::link(outside, hdmi));
    app->toggleGradient();
    app->toggleGradient(); // the same key again, so the same names, with nothing prepared for them
    EXPECT_EQ(QFileInfo(dp).size(), picture.size());
    EXPECT_FALSE(QFileInfo(hdmi).isSymLink());
    EXPECT_TRUE(QFileInfo(hdmi).isFile());
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(app->errorText(), std::nullopt);
}

// An error without a text of its own still says something in the menu and in the log.
TEST_F(UpdateCycle, AnErrorIsNeverShownWithoutText) {
    renderer.failWhen = [](const WallpaperRequest&) -> std::optional<AppError> {
        return AppError{QStringLiteral("Renderer"), 1, {}};
    };
    launch();
    scheduler.advance(1s);
    const QString expected = QStringLiteral("The operation could not be completed. (Renderer error 1.)");
    EXPECT_EQ(app->errorText(), std::optional(expected));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Pallimar: ") + expected))
        << log.lines.join(u'\n').toStdString();
}

TEST_F(UpdateCycle, AFailingScreenLeavesEveryPictureAsItWas) {
    renderer.failWhen = [](const WallpaperRequest& r) -> std::optional<AppError> {
        if (r.width == 1920)
            return AppError{QStringLiteral("Renderer"), 1,
                            QStringLiteral("The bitmap could not be created.")};
        return std::nullopt;
    };
    launch();
    scheduler.advance(1s);
    EXPECT_EQ(app->errorText(), std::optional(QStringLiteral("The bitmap could not be created.")));
    EXPECT_TRUE(desktop.sets.isEmpty());
    ASSERT_EQ(wallpaperFiles().size(), 1);
    EXPECT_EQ(app->wallpapers().preparedByScreen().keys(), QStringList{"DP-1"});
    EXPECT_TRUE(QFile::exists(preparedFile("DP-1")));

    // The retry renders only what is missing.
    renderer.failWhen = nullptr;
    scheduler.advance(320s);
    EXPECT_EQ(renderer.rendersOfWidth(2880), 1);
    EXPECT_EQ(renderer.rendersOfWidth(1920), 2);
    EXPECT_EQ(desktop.sets.size(), 2);
}

TEST_F(UpdateCycle, CleanupWaitsUntilEveryScreenShowsItsFile) {
    launch();
    scheduler.advance(1s);
    QFile stale(QDir(wallpaperFolder()).filePath(QStringLiteral("ekran-DP-1-old.png")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    desktop.shown.remove("HDMI-1");
    scheduler.advance(2s);
    EXPECT_TRUE(stale.exists());
    // ...and asked for the prepared picture again a second later; the next cleanup removes the file.
    scheduler.advance(1s);
    EXPECT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));
    scheduler.advance(2s);
    EXPECT_FALSE(stale.exists());

    // A monitor attached since the last success: not a set of screens to clean up for.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    screens.list.append(makeScreen(QStringLiteral("DP-2"), 1600, 1000, 1, 3360));
    app->pruneOldWallpapers();
    EXPECT_TRUE(stale.exists());
}

TEST_F(UpdateCycle, NoPictureSetWhenTheDesktopRefusesIsShownAsTheError) {
    desktop.failAll = true;
    launch();
    scheduler.advance(1s);
    EXPECT_EQ(app->errorText(), std::optional(QStringLiteral("the desktop refused the picture")));
    EXPECT_EQ(wallpaperFiles().size(), 2); // the files are there for when the desktop comes round
}

TEST_F(UpdateCycle, ARefusingDesktopKeepsTodaysFilesAndWhatItStillShows) {
    launchSettled();
    const QString stillShown = preparedFile("DP-1");
    desktop.shown.remove("HDMI-1"); // shows nothing of ours any more
    desktop.failAll = true;
    for (int day = 1; day <= 30; ++day) {
        scheduler.advance(24h);
        ASSERT_NE(app->errorText(), std::nullopt);
        ASSERT_EQ(renderer.requests.back().date.date(), QDate(2026, 12, 16).addDays(day));
        // Today's files for both screens, and the one a screen still shows.
        ASSERT_EQ(wallpaperFiles().size(), 3) << day;
    }
    EXPECT_TRUE(QFile::exists(stillShown));
    EXPECT_TRUE(QFile::exists(preparedFile("DP-1")));
    EXPECT_TRUE(QFile::exists(preparedFile("HDMI-1")));
}

// A desktop that can say neither what it shows nor take a picture, as while Plasma restarts: the
// files we gave it are what it may still show. They survive a restart of ours and every new day, and
// the folder still stays small.
TEST_F(UpdateCycle, AnUnknownPictureKeepsWhatTheDesktopWasGivenAcrossARestartAndNewDays) {
    launchSettled();
    const QStringList given = desktop.shown.values();
    desktop.answers = false;
    desktop.failAll = true;
    app.reset();
    launch();
    for (int day = 1; day <= 30; ++day) {
        scheduler.advance(24h);
        ASSERT_NE(app->errorText(), std::nullopt);
        ASSERT_EQ(renderer.requests.back().date.date(), QDate(2026, 12, 16).addDays(day));
        for (const QString& file : given)
            ASSERT_TRUE(QFile::exists(file)) << day;
        ASSERT_EQ(wallpaperFiles().size(), 4) << day; // and today's two
    }

    // The desktop is back: today's pictures, and the old ones go.
    desktop.answers = true;
    desktop.failAll = false;
    scheduler.advance(App::retryAfter + App::heartbeat + App::cleanupAfter);
    EXPECT_EQ(app->errorText(), std::nullopt);
    EXPECT_EQ(wallpaperFiles(), (QStringList{QFileInfo(preparedFile("DP-1")).fileName(),
                                             QFileInfo(preparedFile("HDMI-1")).fileName()}));
}

// Wallpapers nobody recorded (from an earlier version, or beside a record that cannot be read) may be
// on screen: while the desktop cannot say what it shows, none of them goes.
TEST_F(UpdateCycle, WithoutAReadableRecordAnUnknownPictureKeepsEveryWallpaper) {
    for (const QByteArray& record : {QByteArray(), QByteArray("{\"screens\": [")}) {
        SCOPED_TRACE(record.toStdString());
        ASSERT_TRUE(QDir(wallpaperFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(wallpaperFolder()));
        QFile old(QDir(wallpaperFolder()).filePath(QStringLiteral("ekran-DP-1-old.png")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("png");
        old.close();
        if (!record.isEmpty()) {
            QFile file(QDir(wallpaperFolder()).filePath(QStringLiteral("desktop-pictures.json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(record);
        }
        desktop = {};
        desktop.answers = false;
        desktop.failAll = true;
        launch();
        scheduler.advance(2 * 24h);
        EXPECT_NE(app->errorText(), std::nullopt);
        EXPECT_TRUE(old.exists());
        app.reset();
    }
}

// A picture the user puts on a screen after ours was shown stays: display events, a new day and a
// restart leave it alone, the menu says so, and ours comes back only when asked for.
TEST_F(UpdateCycle, APictureTheUserChoseStaysUntilOursIsAskedBack) {
    // Before ours was ever shown, the desktop's own picture is what we came to replace.
    desktop.shown["HDMI-1"] = QStringLiteral("/usr/share/backgrounds/default.png");
    launchSettled();
    ASSERT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));

    const QString holiday = QDir(home.path()).filePath(QStringLiteral("holiday.jpg"));
    desktop.shown["HDMI-1"] = holiday;
    const qsizetype sets = desktop.sets.size();
    const int builds = menuBuilds;
    emit systemEvents.spaceChanged();
    scheduler.advance(1s);
    EXPECT_EQ(app->wallpapers().leftToUser(), QStringList{"HDMI-1"});
    EXPECT_EQ(menuBuilds, builds + 1);
    emit systemEvents.wake();
    scheduler.advance(3s);
    emit systemEvents.screenChanged();
    scheduler.advance(3s);
    EXPECT_EQ(desktop.shown.value("HDMI-1"), holiday);
    EXPECT_EQ(desktop.sets.size(), sets);
    EXPECT_EQ(menuBuilds, builds + 1);

    // A new day changes the other screen only; the cleanup does not wait on the user's screen.
    scheduler.advance(24h);
    EXPECT_EQ(desktop.shown.value("DP-1"), preparedFile("DP-1"));
    EXPECT_EQ(desktop.shown.value("HDMI-1"), holiday);
    EXPECT_EQ(wallpaperFiles().size(), 2);

    // The next start remembers.
    app.reset();
    launchSettled();
    EXPECT_EQ(desktop.shown.value("HDMI-1"), holiday);
    EXPECT_EQ(app->wallpapers().leftToUser(), QStringList{"HDMI-1"});

    app->showOurWallpaperAgain();
    EXPECT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));
    EXPECT_TRUE(app->wallpapers().leftToUser().isEmpty());
    emit systemEvents.spaceChanged();
    scheduler.advance(5s);
    EXPECT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));
}

TEST_F(UpdateCycle, LanguageFollowsTheSystemOnlyInSystemMode) {
    launchSettled();
    const int builds = menuBuilds;
    languages = {QStringLiteral("de-DE")};
    emit systemEvents.systemLocaleChanged();
    EXPECT_EQ(app->settings().language, QStringLiteral("de"));
    EXPECT_EQ(menuBuilds, builds + 1);
    ASSERT_EQ(renderer.requests.size(), 4);
    EXPECT_EQ(renderer.requests.back().language, QStringLiteral("de"));

    app->chooseLanguage(QStringLiteral("fr"));
    languages = {QStringLiteral("pl-PL")};
    const qsizetype renders = renderer.requests.size();
    emit systemEvents.systemLocaleChanged();
    scheduler.advance(20s);
    EXPECT_EQ(app->settings().language, QStringLiteral("fr"));
    EXPECT_EQ(renderer.requests.size(), renders);
}

} // namespace
} // namespace pallimar
