#include "ui/GoogleCalendarFeature.h"

#include "FakeCalendarClient.h"
#include "TrayFixture.h"
#include "core/Resources.h"
#include "google/GoogleCalendarController.h"
#include "system/LoginItem.h"
#include "ui/GoogleCalendarWindow.h"
#include "ui/Tray.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace pallimar {
namespace {

using State = GoogleCalendarController::State;

// The program on fakes: the application, its tray and the calendar, with a scripted Google.
class FeatureTest : public fakes::TrayFixture {
protected:
    // The controller for a scripted Google; none configures it for good.
    std::unique_ptr<GoogleCalendarController>
    scriptedController(std::optional<GoogleOAuthConfiguration> configuration) {
        // Stays null without a complete desktop configuration. google then keeps its earlier
        // value, which is null in a fresh test.
        std::unique_ptr<fakes::FakeCalendarClient> client;
        if (configuration && configuration->hasDesktopConfiguration()) {
            client = std::make_unique<fakes::FakeCalendarClient>();
            // Taken before the client is moved into the controller below, since the local pointer
            // is empty after that.
            google = client.get();
        }
        // Counts factory calls, so a test can tell a replaced controller from a reused one.
        ++controllersMade;
        // The sign-in factory hands out a null pointer, so tests on this fixture must not start a
        // sign-in.
        return std::make_unique<GoogleCalendarController>(
            std::move(configuration), std::move(client), [] { return std::unique_ptr<GoogleSignIn>(); },
            GoogleCalendarController::Parts{store, clock, scheduler});
    }

    void start(GoogleCalendarFeature::ControllerFactory makeController = {}) {
        if (!makeController)
            makeController = [this] {
                return scriptedController(GoogleOAuthConfiguration{"1234-a.apps.googleusercontent.com", "s"});
            };
        store.setText(QStringLiteral("fourthColumnContent"), QStringLiteral("calendar"));
        makeAppAndTray();
        feature = std::make_unique<GoogleCalendarFeature>(*app, std::move(makeController));
        feature->install(*tray);
        app->launch();
        // The first display update and its cleanup; the restore is waiting for the keyring.
        scheduler.advance(5s);
    }

    // Compares the exact title and returns null when no entry has it. Look the item up again for
    // each use instead of keeping the pointer, because this asks for the menu that is current at
    // that moment.
    QAction* menuItem(const QString& title) const {
        for (QAction* item : tray->currentMenu()->actions())
            if (item->text() == title)
                return item;
        return nullptr;
    }

    // Declared after tray and so destroyed before it; app is inherited from the base class and
    // outlives both.
    std::unique_ptr<GoogleCalendarFeature> feature;
    // Not owned, and valid only while the controller that holds this client is alive. It is not
    // cleared when that controller goes.
    fakes::FakeCalendarClient* google = nullptr;
    int controllersMade = 0;
};

TEST_F(FeatureTest, EventsReachTheWallpaperAndTheWindowFollowsTheController) {
    start();
    EXPECT_EQ(controllersMade, 1);
    // The answers have to come in this order, because each one leads to the next request:
    // connected, then the calendar list, then the events.
    fakes::FakeCalendarClient::next(google->connectionChecks)(true);
    fakes::FakeCalendarClient::next(google->calendarRequests)(
        QList{GoogleCalendarEntry{"me", "Me", true, std::nullopt, std::nullopt}});
    // Starts at the fake clock's present time and lasts 1800 seconds, so the event is still
    // running when the wallpaper is drawn.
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
    // The box comes from the list answered at startup; the request made by opening the window is
    // still waiting at this point.
    EXPECT_EQ(window->boxes().size(), 1);
    fakes::FakeCalendarClient::next(google->calendarRequests)(
        QList{GoogleCalendarEntry{"me", "Me", true, std::nullopt, std::nullopt}});

    // Waking ticks with force: a fetch starts although the two minutes have not passed.
    emit systemEvents.wake();
    // next() removes a request from the queue, so a size of one counts just the fetch that the
    // wake started.
    EXPECT_EQ(google->eventRequests.size(), 1u);
    fakes::FakeCalendarClient::next(google->eventRequests).done(today);
    scheduler.advance(3s); // the display update that follows a wake

    // While connected this same button disconnects the account.
    window->connectButton()->click();
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("Google account disconnected."));
    EXPECT_TRUE(window->boxes().isEmpty());
    EXPECT_TRUE(renderer.requests.last().events.isEmpty()) << "the events leave the wallpaper at once";
    item = menuItem(QStringLiteral("Google Calendar…"));
    item->trigger();
    EXPECT_EQ(feature->window(), window) << "one window for the whole run";
    EXPECT_EQ(controllersMade, 1);
}

TEST_F(FeatureTest, AClientFileChosenInTheWindowConfiguresGoogleWithoutRestart) {
    // The program's lookup: the user's folder first, then resources that hold no client file.
    const QString resources = QDir(home.path()).filePath(QStringLiteral("share/pallimar"));
    // Looks the file up at every call, so a second call can find what the window has installed
    // meanwhile. The path is captured by copy because the feature keeps the factory until after
    // this test body has ended.
    start([this, resources] {
        return scriptedController(
            GoogleOAuthConfiguration::find(GoogleOAuthConfiguration::userFolder(), Resources(resources)));
    });
    feature->openWindow();
    GoogleCalendarWindow* window = feature->window();
    ASSERT_EQ(feature->controller().state(), State::unconfigured);
    EXPECT_FALSE(window->clientFileButton()->isHidden());
    EXPECT_EQ(window->clientFileButton()->text(), QStringLiteral("Choose client file…"));
    EXPECT_FALSE(window->connectButton()->isEnabled());

    const QString downloads = QDir(home.path()).filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    // Returns the full path. The file is closed when the lambda ends, so its content is on disk
    // before the caller uses the path.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(QDir(downloads).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // An empty value stands for a cancelled dialog. The picker below holds a reference, so each
    // assignment decides what the next click chooses.
    std::optional<QString> chosen;
    window->pickClientFile = [&chosen] { return chosen; };
    const QString installed = QDir(GoogleOAuthConfiguration::userFolder()).filePath("GoogleOAuth.json");

    // Cancelling the dialog and choosing a file without a secret both leave Google as it was.
    window->clientFileButton()->click();
    chosen = write(QStringLiteral("no-secret.json"), R"({"client_id":"2345-b.apps.googleusercontent.com"})");
    window->clientFileButton()->click();
    EXPECT_EQ(window->statusLabel()->text(),
              "no-secret.json is not the client file of a Google desktop app. Nothing was changed.");
    // A refused file is not copied, and the factory is not called again.
    EXPECT_FALSE(QFileInfo::exists(installed));
    EXPECT_EQ(controllersMade, 1);
    EXPECT_FALSE(window->clientFileButton()->isHidden());

    // A link to the file Google gave out is read through; the window moves on to "Connect".
    const QString original = write(QStringLiteral("client_secret_2345-b.json"),
                                   R"({"installed":{"client_id":"2345-b.apps.googleusercontent.com",)"
                                   R"("client_secret":"s2"}})");
    chosen = QDir(downloads).filePath(QStringLiteral("client.json"));
    ASSERT_TRUE(QFile::link(original, *chosen));
    window->clientFileButton()->click();
    // The second factory call shows that the controller was replaced while the application and the
    // window stayed.
    EXPECT_EQ(controllersMade, 2);
    // isFile() follows links and would also accept a link to a file, so the next check is needed
    // to prove that a real copy was installed.
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_FALSE(QFileInfo(installed).isSymLink());
    // Masks out reading and writing for the owner and requires that nothing is left. Mode 0600
    // gives zero and passes; 0640 would leave the group's read bit and fail.
    EXPECT_EQ(QFileInfo(installed).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    // The keyring's answer reaches the window through the app's change callback, now the new one's.
    ASSERT_NE(google, nullptr);
    // The first controller had no client, so this check can only come from the new one. The answer
    // false means that no account is stored.
    fakes::FakeCalendarClient::next(google->connectionChecks)(false);
    EXPECT_EQ(feature->controller().state(), State::disconnected);
    EXPECT_TRUE(window->clientFileButton()->isHidden());
    EXPECT_TRUE(window->connectButton()->isEnabled());
    EXPECT_EQ(window->connectButton()->text(), QStringLiteral("Connect to Google"));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("No Google account connected."));
}

} // namespace
} // namespace pallimar
