#include "ui/GoogleCalendarFeature.h"

#include "FakeCalendarClient.h"
#include "app/AppFixture.h"
#include "google/GoogleCalendarController.h"
#include "system/LoginItem.h"
#include "ui/GoogleCalendarWindow.h"
#include "ui/Tray.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace pallimar {
namespace {

using State = GoogleCalendarController::State;

// The program on fakes: the application, its tray and the calendar, with a scripted Google.
class FeatureTest : public fakes::AppFixture {
protected:
    void start() {
        store.setBoolean(QStringLiteral("loginAsked"), true);
        store.setText(QStringLiteral("fourthColumnContent"), QStringLiteral("calendar"));
        app =
            std::make_unique<App>(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer,
                                           wallpaperFolder(), home.dataHome(), [this] { return languages; }});
        tray = std::make_unique<Tray>(
            *app, store, LoginItem(launchAgentURL(), QStringLiteral("/usr/bin/pallimar"), false));
        tray->dialogs.temporaryLocation = [] { return false; };
        tray->install();
        feature = std::make_unique<GoogleCalendarFeature>(*app, [this] {
            auto client = std::make_unique<fakes::FakeCalendarClient>();
            google = client.get();
            ++controllersMade;
            return std::make_unique<GoogleCalendarController>(
                GoogleOAuthConfiguration{"1-a.apps.googleusercontent.com", "s"}, std::move(client),
                [] { return std::unique_ptr<GoogleSignIn>(); },
                GoogleCalendarController::Parts{store, clock, scheduler});
        });
        feature->install(*tray);
        app->launch();
        // The first display update and its cleanup; the restore is waiting for the keyring.
        scheduler.advance(5s);
    }

    QAction* menuItem(const QString& title) const {
        for (QAction* item : tray->currentMenu()->actions())
            if (item->text() == title)
                return item;
        return nullptr;
    }

    std::unique_ptr<Tray> tray;
    std::unique_ptr<GoogleCalendarFeature> feature;
    fakes::FakeCalendarClient* google = nullptr;
    int controllersMade = 0;
};

TEST_F(FeatureTest, EventsReachTheWallpaperAndTheWindowFollowsTheController) {
    start();
    EXPECT_EQ(controllersMade, 1);
    fakes::FakeCalendarClient::next(google->connectionChecks)(true);
    fakes::FakeCalendarClient::next(google->calendarRequests)(
        QList{GoogleCalendarEntry{"me", "Me", true, std::nullopt, std::nullopt}});
    const QList<AgendaEvent> today{AgendaEvent{"k", "Review", clock.now(), clock.now().addSecs(1800), false}};
    fakes::FakeCalendarClient::next(google->eventRequests).done(today);
    // The change alone, without a heartbeat or a forced pass, puts the events on the wallpaper.
    ASSERT_FALSE(renderer.requests.isEmpty());
    EXPECT_EQ(renderer.requests.last().events, today);

    QAction* item = menuItem(QStringLiteral("Google Calendar…"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    GoogleCalendarWindow* window = feature->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->boxes().size(), 1);
    fakes::FakeCalendarClient::next(google->calendarRequests)(
        QList{GoogleCalendarEntry{"me", "Me", true, std::nullopt, std::nullopt}});

    // Waking ticks with force: a fetch starts although the two minutes have not passed.
    emit systemEvents.wake();
    EXPECT_EQ(google->eventRequests.size(), 1u);
    fakes::FakeCalendarClient::next(google->eventRequests).done(today);
    scheduler.advance(3s); // the display update that follows a wake

    window->connectButton()->click();
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("Google account disconnected."));
    EXPECT_TRUE(window->boxes().isEmpty());
    EXPECT_TRUE(renderer.requests.last().events.isEmpty()) << "the events leave the wallpaper at once";
    item = menuItem(QStringLiteral("Google Calendar…"));
    item->trigger();
    EXPECT_EQ(feature->window(), window) << "one window for the whole run";
    EXPECT_EQ(controllersMade, 1);
}

} // namespace
} // namespace pallimar
