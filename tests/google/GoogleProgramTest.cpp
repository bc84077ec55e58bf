// The calendar through the whole program on real components: the application with the XFCE
// desktop of scripts/desktop-session, the tray and the selection window, the keyring of an unlocked
// gnome-keyring on the session bus, the sign-in listener and the network client — with the fake
// Google on 127.0.0.1 in place of Google and a browser that consents at once.
#include "FakeGoogleServer.h"
#include "app/App.h"
#include "app/Folders.h"
#include "app/linux/LinuxDesktopPictures.h"
#include "app/linux/QtScreenSource.h"
#include "calendar/SystemClock.h"
#include "core/BundleIdentifier.h"
#include "core/QtScheduler.h"
#include "core/Resources.h"
#include "google/GoogleCalendarController.h"
#include "google/UrlOpener.h"
#include "render/Renderer.h"
#include "support/SessionKeyring.h"
#include "system/LoginItem.h"
#include "ui/GoogleCalendarFeature.h"
#include "ui/GoogleCalendarWindow.h"
#include "ui/Tray.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

using fakes::FakeAnswer;
using fakes::FakeGoogleServer;
using fakes::waitUntil;
using namespace std::chrono_literals;

const GoogleOAuthConfiguration client{QStringLiteral("1234-program.apps.googleusercontent.com"),
                                      QStringLiteral("program-secret")};

// The stored secret of our keyring item, or nothing when there is none.
std::optional<QByteArray> keyringItem() {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {"lookup", "server", bundleIdentifier() + ".google-calendar", "user", client.clientID});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

QString xfconf(const QString& property) {
    QProcess tool;
    tool.start(QStringLiteral("xfconf-query"), {"-c", "xfce4-desktop", "-p", property});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// A browser whose user consents at once: it calls the redirect of the consent URL with a code and
// the state it was given, as Google would send it.
class ConsentingBrowser final : public UrlOpener {
public:
    ConsentingBrowser() { network_.setProxy(QNetworkProxy::NoProxy); }
    bool open(const QUrl& url) override {
        const QUrlQuery consent(url);
        QUrl redirect(consent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("code"), QStringLiteral("program-code"));
        answer.addQueryItem(QStringLiteral("state"), consent.queryItemValue(QStringLiteral("state")));
        redirect.setQuery(answer);
        QNetworkReply* reply = network_.get(QNetworkRequest(redirect));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            pageStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
        });
        return true;
    }
    int pageStatus = 0;

private:
    QNetworkAccessManager network_;
};

// The real renderer, remembering what it was last asked to draw.
class RecordingRenderer final : public Renderer {
public:
    Result<QByteArray> renderPng(const WallpaperRequest& request) override {
        last = request;
        return real_.renderPng(request);
    }
    WallpaperRequest last;

private:
    WallpaperRenderer real_{Resources::forExecutable()};
};

// Whether the screen shows `picture` (of the screen's own size): a grid of samples across it, each
// within a small distance of the picture's pixel.
bool screenShows(const QImage& picture) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (shot.size() != picture.size())
        return false;
    for (int gy = 1; gy < 10; ++gy)
        for (int gx = 1; gx < 16; ++gx) {
            const QPoint at(gx * picture.width() / 16, gy * picture.height() / 10);
            const QColor want = picture.pixelColor(at), seen = shot.pixelColor(at);
            if (std::abs(want.red() - seen.red()) > 8 || std::abs(want.green() - seen.green()) > 8 ||
                std::abs(want.blue() - seen.blue()) > 8)
                return false;
        }
    return true;
}

QByteArray eventsPage(const QByteArray& items) {
    return R"({"items":[)" + items + "]}";
}

// The program as it is put together at start, with Google's endpoints where the test wants them.
struct Program {
    Program(SettingsStore& store, const GoogleEndpoints& endpoints)
        : desktop(desktopPicturesForSession(screens, wallpaperFolder()))
        , app(AppParts{store, clock, scheduler, screens, *desktop, systemEvents, renderer, wallpaperFolder(),
                       libraryFolder(), [] { return QStringList{QStringLiteral("en")}; }})
        , tray(app, store, LoginItem(launchAgentURL(), QStringLiteral("/usr/bin/pallimar"), false))
        , feature(app, [&store, endpoints, this] {
            return GoogleCalendarController::create(
                bundleIdentifier(), client, {store, clock, scheduler, &offlineAgenda}, browser, endpoints);
        }) {
        tray.dialogs.temporaryLocation = [] { return false; };
        tray.install();
        feature.install(tray);
        app.launch();
    }

    GoogleCalendarController& calendar() { return feature.controller(); }

    // The picture the desktop shows on the first monitor.
    QString shownFile() const {
        const QString screen = screens.screens().value(0).displayNumber.value_or(QString());
        return xfconf(QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(screen));
    }
    // Whether the desktop comes to show the wallpaper last drawn, drawn with today's events.
    bool showsTodaysEvents() {
        return waitUntil([&] {
            return !calendar().events().isEmpty() && renderer.last.events == calendar().events() &&
                   !app.wallpapers().preparedByScreen().isEmpty() &&
                   shownFile() == app.wallpapers().preparedByScreen().first();
        });
    }

    SystemClock clock;
    QtScheduler scheduler;
    SystemEvents systemEvents;
    OfflineAgenda offlineAgenda = offlineAgendaBesideWallpapers();
    QtScreenSource screens;
    std::unique_ptr<DesktopPictures> desktop;
    RecordingRenderer renderer;
    App app;
    Tray tray;
    ConsentingBrowser browser;
    GoogleCalendarFeature feature;
};

// Google's endpoints with the token and API hosts out of reach, as when the network is gone.
GoogleEndpoints unreachable(const FakeGoogleServer& google) {
    QUrl gone;
    {
        FakeGoogleServer closed;
        gone = closed.url(QStringLiteral("calendar/v3/"));
    }
    return {google.url(QStringLiteral("auth")), gone, google.url(QStringLiteral("revoke")), gone};
}

TEST(GoogleProgram, ConnectChooseShowAndDisconnect) {
    fakes::SessionKeyring keyring;
    ASSERT_TRUE(keyring.ready([](const std::function<bool()>& done) { return waitUntil(done); }));
    ASSERT_EQ(keyringItem(), std::nullopt);

    const QDate today = QDate::currentDate();
    const QByteArray day = today.toString(Qt::ISODate).toUtf8();
    FakeGoogleServer google;
    google.script(
        QStringLiteral("/token"),
        FakeAnswer::json(200, R"({"token_type":"Bearer","access_token":"program-access","expires_in":3600,)"
                              R"("refresh_token":"program-refresh","scope":)"
                              R"("https://www.googleapis.com/auth/calendar.events.readonly )"
                              R"(https://www.googleapis.com/auth/calendar.calendarlist.readonly"})"));
    google.scriptAlways(QStringLiteral("/calendar/v3/users/me/calendarList"),
                        FakeAnswer::json(200, R"({"items":[{"id":"me","summary":"Anna","primary":true},)"
                                              R"({"id":"team","summary":"Team"}]})"));
    google.scriptAlways(QStringLiteral("/calendar/v3/calendars/me/events"),
                        FakeAnswer::json(200, eventsPage(R"({"id":"e1","summary":"Design review",)"
                                                         R"("start":{"dateTime":")" +
                                                         day + R"(T10:00:00Z"},"end":{"dateTime":")" + day +
                                                         R"(T11:00:00Z"}})")));
    google.scriptAlways(
        QStringLiteral("/calendar/v3/calendars/team/events"),
        FakeAnswer::json(200, eventsPage(R"({"id":"e2","summary":"Team offsite","start":{"date":")" + day +
                                         R"("},"end":{"date":")" +
                                         today.addDays(1).toString(Qt::ISODate).toUtf8() + R"("}})")));
    google.scriptAlways(QStringLiteral("/revoke"), FakeAnswer::json(200, "{}"));
    const GoogleEndpoints endpoints{google.url(QStringLiteral("auth")), google.url(QStringLiteral("token")),
                                    google.url(QStringLiteral("revoke")),
                                    google.url(QStringLiteral("calendar/v3/"))};

    const auto store = JsonSettingsStore::open(JsonSettingsStore::defaultPath());
    store->setBoolean(QStringLiteral("loginAsked"), true);
    store->setText(QStringLiteral("fourthColumnContent"), QStringLiteral("calendar"));
    const QString offlineFile = QDir(wallpaperFolder()).filePath(QStringLiteral("agenda.json"));
    {
        Program program(*store, endpoints);
        GoogleCalendarController& calendar = program.calendar();
        ASSERT_TRUE(
            waitUntil([&] { return calendar.state() == GoogleCalendarController::State::disconnected; }));

        // Connect from the window opened through the menu.
        QAction* item = nullptr;
        for (QAction* candidate : program.tray.currentMenu()->actions())
            if (candidate->text() == QStringLiteral("Google Calendar…"))
                item = candidate;
        ASSERT_NE(item, nullptr);
        item->trigger();
        GoogleCalendarWindow* window = program.feature.window();
        ASSERT_NE(window, nullptr);
        window->connectButton()->click();
        ASSERT_TRUE(waitUntil([&] { return calendar.connected() && !calendar.loadingCalendars(); }))
            << calendar.messageKey().toStdString();
        EXPECT_EQ(program.browser.pageStatus, 200) << "the browser was told the sign-in is complete";
        const std::optional<QByteArray> stored = keyringItem();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->contains("program-refresh"));
        ASSERT_EQ(window->boxes().size(), 2);
        EXPECT_TRUE(window->boxes()[0]->isChecked()) << "the primary calendar is chosen by default";

        // Both calendars: their events reach the wallpaper the desktop shows.
        window->boxes()[1]->setChecked(true);
        window->saveButton()->click();
        EXPECT_EQ(store->stringList(QStringLiteral("googleCalendarSelection")), (QStringList{"me", "team"}));
        ASSERT_TRUE(waitUntil([&] { return calendar.events().size() == 2; }))
            << calendar.messageKey().toStdString();
        ASSERT_TRUE(program.showsTodaysEvents())
            << program.app.errorText().value_or(QString()).toStdString() << " | shown "
            << program.shownFile().toStdString() << " | prepared "
            << program.app.wallpapers().preparedByScreen().values().join(u',').toStdString();
        const WallpaperRequest& drawn = program.renderer.last;
        QFile shown(program.shownFile());
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
        const QByteArray shownBytes = shown.readAll();
        EXPECT_EQ(render(drawn, Resources::forExecutable()), shownBytes)
            << "the desktop shows a render of the same events";
        const QImage picture = QImage::fromData(shownBytes);
        ASSERT_TRUE(waitUntil([&] { return screenShows(picture); })) << "xfdesktop draws the picture";
        if (const QString folder = qEnvironmentVariable("PALLIMAR_SCREENSHOTS"); !folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                folder + QStringLiteral("/wallpaper-with-events.png"));
        WallpaperRequest withoutEvents = drawn;
        withoutEvents.events.clear();
        EXPECT_NE(render(withoutEvents, Resources::forExecutable()), shownBytes) << "the events are drawn";

        // The day's agenda is kept for a start without network, for the user's eyes only.
        ASSERT_TRUE(QFile::exists(offlineFile));
        EXPECT_EQ(QFile::permissions(offlineFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // The network is gone and the program starts again: the wallpaper still shows the day's events.
    Program program(*store, unreachable(google));
    GoogleCalendarController& calendar = program.calendar();
    ASSERT_TRUE(program.showsTodaysEvents()) << calendar.messageKey().toStdString();
    EXPECT_EQ(calendar.events().size(), 2);
    ASSERT_TRUE(waitUntil([&] {
        return calendar.messageKey() == GoogleCalendarError(GoogleCalendarError::network).messageKey();
    })) << calendar.messageKey().toStdString();
    EXPECT_TRUE(calendar.connected());

    // The fourth column shows only the custom text: the titles leave the disk too.
    program.app.chooseFourthContent(QStringLiteral("text"));
    EXPECT_FALSE(QFile::exists(offlineFile));
    program.app.chooseFourthContent(QStringLiteral("calendar"));
    program.feature.openWindow();
    GoogleCalendarWindow* window = program.feature.window();
    ASSERT_NE(window, nullptr);

    // Disconnect: the grant is revoked, and the keyring item and the kept agenda go.
    window->connectButton()->click();
    EXPECT_EQ(calendar.state(), GoogleCalendarController::State::disconnected);
    ASSERT_TRUE(waitUntil([&] { return google.requestsTo(QStringLiteral("/revoke")).size() == 1; }));
    EXPECT_TRUE(google.requestsTo(QStringLiteral("/revoke")).first().body.contains("program-refresh"));
    EXPECT_EQ(keyringItem(), std::nullopt);
    EXPECT_EQ(calendar.messageKey(), QStringLiteral("Konto Google zostało odłączone."));
    EXPECT_FALSE(QFile::exists(offlineFile));
}

} // namespace
} // namespace pallimar
