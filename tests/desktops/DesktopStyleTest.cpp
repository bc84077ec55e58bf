#include "DesktopTesting.h"

#include "app/Settings.h"
#include "app/linux/DesktopStyleReader.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The desktop's light-or-dark preference from its real sources, in a private session: the real
// desktop portal with its GTK backend (which answers from GNOME's settings), GNOME's settings on
// dconf, and a kdeglobals file as Plasma writes it.
namespace pallimar {
namespace {

using Source = DesktopStyleReader::Source;
using fakes::run;

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

void setGsettings(const char* schema, const char* key, const char* value) {
    ASSERT_TRUE(run(QStringLiteral("gsettings"), {QStringLiteral("set"), QString::fromLatin1(schema),
                                                  QString::fromLatin1(key), QString::fromLatin1(value)}));
}

void preferGnome(const char* value) {
    ASSERT_TRUE(fakes::preferColorScheme(value));
}

void writeFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path); // replaced as a whole, as Plasma does
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    ASSERT_TRUE(file.commit());
}

// A portal that takes every call and never answers.
class SilentPortal final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

const QByteArray breezeLight = "[General]\nColorScheme=BreezeLight\n\n[Colors:Window]\n"
                               "BackgroundAlternate=227,229,231\nBackgroundNormal=239,240,241\n";
const QByteArray breezeDark =
    "[General]\nColorScheme=BreezeDark\n\n[Colors:View]\nBackgroundNormal=255,255,255\n"
    "\n[Colors:Window]\nBackgroundNormal=32,35,38\n";

TEST(DesktopStyleTest, ValuesAreReadAsTheDesktopsWriteThem) {
    EXPECT_EQ(portalColorScheme(0), ColorScheme::noPreference);
    EXPECT_EQ(portalColorScheme(1), ColorScheme::dark);
    EXPECT_EQ(portalColorScheme(2), ColorScheme::light);
    EXPECT_EQ(portalColorScheme(7), ColorScheme::noPreference);
    EXPECT_EQ(gnomeColorScheme(QStringLiteral("prefer-dark")), ColorScheme::dark);
    EXPECT_EQ(gnomeColorScheme(QStringLiteral("prefer-light")), ColorScheme::light);
    EXPECT_EQ(gnomeColorScheme(QStringLiteral("default")), ColorScheme::noPreference);
    EXPECT_EQ(kdeColorScheme(breezeLight), ColorScheme::light);
    EXPECT_EQ(kdeColorScheme(breezeDark), ColorScheme::dark); // the view's white is not the window's
    EXPECT_EQ(kdeColorScheme("[Colors:Window]\nBackgroundNormal=190,190,190\n"), ColorScheme::dark);
    EXPECT_EQ(kdeColorScheme("[General]\nColorScheme=BreezeLight\n"), ColorScheme::noPreference);
    EXPECT_EQ(kdeColorScheme("[Colors:Window]\nBackgroundNormal=lots\n"), ColorScheme::noPreference);
}

// Ordered: the silent portal holds the portal's name first, then lets the real one be started.
class DesktopStyleSession : public ::testing::Test {};

TEST_F(DesktopStyleSession, WithoutAnAnsweringPortalGnomesKeyDecidesAtOnceAndIsFollowed) {
    QDBusConnection standIn =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"));
    SilentPortal portal;
    ASSERT_TRUE(standIn.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(standIn.registerService(portalName));
    preferGnome("prefer-dark");
    setGsettings("org.gnome.desktop.a11y.interface", "high-contrast", "true");

    QElapsedTimer started;
    started.start();
    DesktopStyleReader reader(QDBusConnection::sessionBus(), DesktopStyleReader::Fallback::gnomeSettings, {});
    EXPECT_LT(started.elapsed(), 500); // nothing waits for the portal
    EXPECT_EQ(reader.style(), (DesktopStyle{ColorScheme::dark, true}));
    EXPECT_EQ(reader.colorSchemeSource(), Source::gnomeSettings);

    QSignalSpy changes(&reader, &DesktopStyleReader::changed);
    preferGnome("prefer-light");
    ASSERT_TRUE(fakes::waitUntil([&] { return reader.style().colorScheme == ColorScheme::light; }));
    setGsettings("org.gnome.desktop.a11y.interface", "high-contrast", "false");
    preferGnome("default");
    ASSERT_TRUE(fakes::waitUntil([&] { return reader.style() == DesktopStyle{}; }));
    // The portal's time is up: still GNOME's key, and no change was reported twice.
    fakes::waitUntil([] { return false; },
                     std::chrono::milliseconds(DesktopStyleReader::portalTimeoutMs + 500));
    EXPECT_EQ(reader.colorSchemeSource(), Source::gnomeSettings);
    EXPECT_GE(changes.count(), 2); // two changes close together may be read as one
    EXPECT_LE(changes.count(), 3);
    // Nothing at all said: the automatic choice renders light.
    EXPECT_EQ(AppearanceChoice::followingDesktop().resolved(reader.style().colorScheme), Appearance::Light);

    standIn.unregisterService(portalName);
    standIn.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

TEST_F(DesktopStyleSession, PlasmasColourSchemeIsFollowedInKdeglobals) {
    const QString config = QDir(fakes::sessionFolder()).filePath(QStringLiteral("kde"));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString kdeglobals = QDir(config).filePath(QStringLiteral("kdeglobals"));
    // No portal on this connection: Plasma's file alone decides.
    const QDBusConnection none(QStringLiteral("no bus"));

    DesktopStyleReader reader(none, DesktopStyleReader::Fallback::kdeglobals, kdeglobals);
    EXPECT_EQ(reader.style().colorScheme, ColorScheme::noPreference); // no file yet
    writeFile(kdeglobals, breezeDark);
    ASSERT_TRUE(fakes::waitUntil([&] { return reader.style().colorScheme == ColorScheme::dark; }));
    EXPECT_EQ(reader.colorSchemeSource(), Source::kdeglobals);
    writeFile(kdeglobals, breezeLight);
    ASSERT_TRUE(fakes::waitUntil([&] { return reader.style().colorScheme == ColorScheme::light; }));
    writeFile(kdeglobals, breezeDark);
    ASSERT_TRUE(fakes::waitUntil([&] { return reader.style().colorScheme == ColorScheme::dark; }));
}

// The real xdg-desktop-portal, started by the bus on the first call, with its GTK backend.
TEST_F(DesktopStyleSession, TheRealPortalDecidesAndTellsOfChanges) {
    QDBusMessage environment = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> variables{{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")},
                                     {QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY")}};
    environment << QVariant::fromValue(variables);
    const QDBusMessage updated = QDBusConnection::sessionBus().call(environment);
    ASSERT_EQ(updated.type(), QDBusMessage::ReplyMessage) << updated.errorMessage().toStdString();

    // The first call starts the portal: this reader asked before the portal ran, and still hears it.
    preferGnome("default");
    DesktopStyleReader follower(QDBusConnection::sessionBus(), DesktopStyleReader::Fallback::kdeglobals,
                                QStringLiteral("/nonexistent/kdeglobals"));
    ASSERT_TRUE(fakes::waitUntil([&] { return follower.colorSchemeSource() == Source::portal; }))
        << "no answer from xdg-desktop-portal";

    struct Case {
        const char* gnome;
        ColorScheme scheme;
    };
    const Case cases[] = {{"prefer-dark", ColorScheme::dark},
                          {"prefer-light", ColorScheme::light},
                          {"default", ColorScheme::noPreference}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gnome);
        preferGnome(c.gnome);
        // The GTK backend tells of the change with SettingChanged.
        EXPECT_TRUE(fakes::waitUntil([&] { return follower.style().colorScheme == c.scheme; }));
        DesktopStyleReader reader(QDBusConnection::sessionBus(), DesktopStyleReader::Fallback::kdeglobals,
                                  QStringLiteral("/nonexistent/kdeglobals"));
        ASSERT_TRUE(fakes::waitUntil([&] { return reader.colorSchemeSource() == Source::portal; }));
        EXPECT_EQ(reader.style().colorScheme, c.scheme);
    }
}

} // namespace
} // namespace pallimar
