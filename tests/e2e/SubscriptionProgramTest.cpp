// A subscribed calendar through the real program on the XFCE desktop of scripts/desktop-session: the
// address in the session's own gnome-keyring, the feed on 127.0.0.1, the events read back from the
// wallpaper by OCR, first online and then after a restart with the server gone.
#include "DbusMenu.h"
#include "FakeGoogleServer.h"
#include "core/BundleIdentifier.h"
#include "core/QtScheduler.h"
#include "subscriptions/IcsAddressKeyring.h"
#include "support/SessionKeyring.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pallimar;
using namespace std::chrono_literals;
using fakes::waitUntil;

namespace {

const QString subscriptionId = QStringLiteral("0123456789abcdef");

// Today's events, one in the zone Outlook names, one of a daily series begun weeks ago.
QByteArray feed() {
    const QByteArray today = QDate::currentDate().toString("yyyyMMdd").toLatin1();
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:practice@club\r\nDTSTART;TZID=W. Europe "
           "Standard "
           "Time:" +
           today + "T100000\r\nDTEND;TZID=W. Europe Standard Time:" + today +
           "T113000\r\nSUMMARY:Tennis practice\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:match@club\r\nDTSTART:"
           "20261201T160000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Evening match\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
}

QString wallpaperFolder() {
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))).filePath(QStringLiteral("Orvelle"));
}

QString wallpaper() {
    const QStringList found = QDir(wallpaperFolder()).entryList({QStringLiteral("ekran-*.png")}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(wallpaperFolder()).filePath(found.first());
}

// The fourth column's words as OCR reads them: light text on a dark ground, cropped, grey,
// negated and doubled.
QString fourthColumnText(const QString& png, const QString& scratch) {
    QImage image(png);
    const QRect column(image.width() * 69 / 100, image.height() * 18 / 100, image.width() * 22 / 100,
                       image.height() * 25 / 100);
    QImage prepared = image.copy(column).convertToFormat(QImage::Format_Grayscale8);
    prepared.invertPixels();
    prepared = prepared.scaled(prepared.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString page = QDir(scratch).filePath(QStringLiteral("column.png"));
    prepared.save(page);
    QProcess ocr;
    ocr.start(QStringLiteral("tesseract"), {page, QStringLiteral("-")});
    ocr.waitForFinished(60000);
    return QString::fromUtf8(ocr.readAllStandardOutput());
}

// Runs the program until it has put a wallpaper up and `alsoWhile` holds (asked as the program runs),
// then ends it.
QString runProgramUntilWallpaper(const std::function<bool()>& alsoWhile = [] { return true; }) {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(PALLIMAR_PROGRAM), {});
    const bool drawn = waitUntil([] { return !wallpaper().isEmpty(); }, 60s);
    // The wallpaper is written once the events are in; give a late feed one more cycle.
    waitUntil([] { return false; }, 3s);
    const bool held = alsoWhile();
    program.terminate();
    program.waitForFinished(10000);
    return drawn && held ? wallpaper() : QString();
}

// Whether the tray menu, as the panel reads it, comes to have an item labelled `label` or not, as
// `shown` says.
bool menuHas(const QString& label, bool shown) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return waitUntil(
        [&] {
            const std::optional<QString> item = e2e::registeredItem(bus);
            const std::optional<e2e::MenuNode> menu = item ? e2e::menuLayout(bus, *item) : std::nullopt;
            return menu && (menu->find(label) != nullptr) == shown;
        },
        20s);
}

TEST(SubscriptionProgram, TodaysEventsOfAFeedAreOnTheWallpaperOnlineAndAfterARestartOffline) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        GTEST_SKIP() << "tesseract is not installed";
    fakes::SessionKeyring sessionKeyring;
    ASSERT_TRUE(sessionKeyring.ready([](const std::function<bool()>& done) { return waitUntil(done); }));
    auto server = std::make_unique<fakes::FakeGoogleServer>();
    fakes::FakeAnswer answer;
    answer.body = feed();
    server->scriptAlways("/secret-token/club.ics", answer);
    const QUrl address = server->url("secret-token/club.ics");

    // What adding it in the window leaves behind: the address in the keyring, the name in the settings.
    QtScheduler scheduler;
    IcsAddressKeyring keyring(bundleIdentifier(), scheduler);
    std::optional<Status> stored;
    keyring.save(subscriptionId, QString::fromUtf8(address.toEncoded()), [&](Status s) { stored = s; });
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }, 30s));
    ASSERT_TRUE(stored->has_value());
    const QString config = QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath("pallimar");
    ASSERT_TRUE(QDir().mkpath(config));
    QFile settings(QDir(config).filePath("settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The desktop's own calendars are hidden: the feed is the only source in use.
    settings.write(R"({"calendarSubscriptions":[")" + subscriptionId.toLatin1() +
                   R"(:Club"],"fourthColumnContent":"calendar","launchAtLoginAsked":true,)"
                   R"("hiddenDesktopCalendars":["system-calendar","birthdays"]})");
    settings.close();

    QTemporaryDir scratch;
    const QString fetchError = QStringLiteral("Error — events could not be fetched");
    const QString online = runProgramUntilWallpaper([&] { return menuHas(fetchError, false); });
    ASSERT_FALSE(online.isEmpty());
    EXPECT_EQ(server->requestsTo("/secret-token/club.ics").size(), 1);
    const QString onlineText = fourthColumnText(online, scratch.path());
    EXPECT_TRUE(onlineText.contains("Tennis")) << onlineText.toStdString();
    EXPECT_TRUE(onlineText.contains("Evening")) << onlineText.toStdString();

    // Offline, with nothing drawn yet: only the kept copy can give the events, and the menu says that
    // the only source in use fails.
    server.reset();
    for (const QString& drawn :
         QDir(wallpaperFolder()).entryList({"ekran-*.png", "desktop-pictures.json"}, QDir::Files))
        QFile::remove(QDir(wallpaperFolder()).filePath(drawn));
    const QString offline = runProgramUntilWallpaper([&] { return menuHas(fetchError, true); });
    ASSERT_FALSE(offline.isEmpty());
    const QString offlineText = fourthColumnText(offline, scratch.path());
    EXPECT_TRUE(offlineText.contains("Tennis")) << offlineText.toStdString();

    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    settings.close();
    EXPECT_FALSE(written.contains("secret-token"));

    // The desktop's personal calendar shown again: set up and working with nothing today, it keeps
    // the feed's failure out of the menu.
    QJsonObject shownAgain = QJsonDocument::fromJson(written).object();
    shownAgain.remove(QStringLiteral("hiddenDesktopCalendars"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QJsonDocument(shownAgain).toJson());
    settings.close();
    EXPECT_FALSE(runProgramUntilWallpaper([&] { return menuHas(fetchError, false); }).isEmpty());
}

} // namespace
