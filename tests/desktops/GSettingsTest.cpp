/*
 * Runs GSettingsDesktopPictures against real desktop keys and checks the result from two sides:
 * the gsettings program reads what was stored, and the object's own picture and shownPicture say
 * what it believes is shown. With one screen the picture file itself goes into the key; with two,
 * a composite spanning both does, which is opened and sampled by colour. The keys and the session
 * folder outlive a single test, so each test sets the state it relies on first. The file ends with
 * an App driven by fake time and events, and with the shared contract tests for three flavours.
 */
#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"
#include "support/FakeClock.h"
#include "support/FakeRenderer.h"
#include "support/FakeScheduler.h"
#include "support/FakeScreenSource.h"
#include "support/FakeSystemEvents.h"
#include "support/MemorySettingsStore.h"

#include "app/App.h"
#include "app/linux/GSettingsDesktopPictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Against real GSettings: dconf on a private session bus, with the Cinnamon and MATE schemas
// compiled in when the machine lacks them.
namespace pallimar {
namespace {

using Flavour = GSettingsDesktopPictures::Flavour;
using fakes::run;
using fakes::showsQuadrants;
using fakes::writeQuadrants;

struct FlavourCase {
    Flavour flavour;
    const char* schema;
    const char* key;
    bool uri;
};
const FlavourCase flavours[] = {
    {Flavour::Gnome, "org.gnome.desktop.background", "picture-uri", true},
    {Flavour::Cinnamon, "org.cinnamon.desktop.background", "picture-uri", true},
    {Flavour::Mate, "org.mate.background", "picture-filename", false},
};

// The value as gsettings prints it, so a string keeps its single quotes: 'zoom' and not zoom. A
// failed call gives an empty string, which then fails the caller's comparison.
QString gsettings(const char* schema, const char* key) {
    return run(QStringLiteral("gsettings"),
               {QStringLiteral("get"), QString::fromLatin1(schema), QString::fromLatin1(key)})
        .value_or(QString())
        .trimmed();
}

// `value` must already be in the form gsettings parses, with strings in quotes. A failed ASSERT
// leaves only this helper; the calling test is marked as failed but goes on.
void setGsettings(const char* schema, const char* key, const QString& value) {
    ASSERT_TRUE(run(QStringLiteral("gsettings"),
                    {QStringLiteral("set"), QString::fromLatin1(schema), QString::fromLatin1(key), value}));
}

// Nothing is escaped, so the text must not contain a single quote itself.
QString quoted(const QString& text) {
    return u'\'' + text + u'\'';
}

QString shownFile(const FlavourCase& c) {
    QString value = gsettings(c.schema, c.key);
    value = value.mid(1, value.size() - 2);
    return c.uri ? QUrl(value).toLocalFile() : value;
}

// The two sets differ in every quadrant by far more than the tolerance of showsQuadrants, so a
// picture in the wrong place or for the wrong style cannot pass. Even the last pair, yellow and
// white, is 250 apart in blue.
const QList<QColor> left = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250), QColor(250, 250, 0)};
const QList<QColor> right = {QColor(0, 250, 250), QColor(250, 0, 250), QColor(120, 60, 0),
                             QColor(250, 250, 250)};

// `session` has to stay the first member, as both paths are built from it. The desktop objects
// work with `screens` itself, so a test changes the monitor layout under a living object by
// assigning screens.list.
class GSettingsTest : public ::testing::Test {
protected:
    QDir session{fakes::sessionFolder()};
    QString pictures = session.filePath(QStringLiteral("pictures"));
    QString composites = session.filePath(QStringLiteral("pictures/spanned"));
    fakes::FakeScreenSource screens;
};

TEST_F(GSettingsTest, OneScreenShowsItsOwnFileZoomed) {
    screens.list = {fakes::makeScreen(QStringLiteral("screen"), 1600, 1000, 1, 0)};
    // The space in the name is deliberate: it has to be encoded in the two URI keys and stay as it
    // is in MATE's path.
    const QString file = writeQuadrants(pictures, QStringLiteral("ekran one.png"), QSize(1600, 1000), left);
    for (const FlavourCase& c : flavours) {
        SCOPED_TRACE(c.schema);
        GSettingsDesktopPictures desktop(c.flavour, screens, composites);
        ASSERT_TRUE(desktop.setPicture(screens.list[0], file));
        EXPECT_EQ(shownFile(c), file);
        EXPECT_EQ(gsettings(c.schema, "picture-options"), QStringLiteral("'zoom'"));
        EXPECT_EQ(desktop.picture(screens.list[0]), file);
    }
    // Dark-style users see the other key.
    EXPECT_EQ(gsettings("org.gnome.desktop.background", "picture-uri-dark"),
              quoted(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)));
}

TEST_F(GSettingsTest, TwoScreensShareOneSpannedCompositeOfTheirOwnPictures) {
    // The last argument is the screen's left edge: the second monitor begins at 1280, where the
    // first one ends.
    const Screen a = fakes::makeScreen(QStringLiteral("DUMMY0"), 1280, 1024, 1, 0);
    const Screen b = fakes::makeScreen(QStringLiteral("DUMMY1"), 1024, 768, 1, 1280);
    screens.list = {a, b};
    // Both files are larger than their monitors but have the same aspect: 1600x1280 shrinks to
    // 1280x1024 and 1600x1200 to 1024x768. Nothing is cropped, so the quadrants keep their places
    // in the composite.
    const QString fileA = writeQuadrants(pictures, QStringLiteral("ekran-a.png"), QSize(1600, 1280), left);
    const QString fileB = writeQuadrants(pictures, QStringLiteral("ekran-b.png"), QSize(1600, 1200), right);

    for (const FlavourCase& c : flavours) {
        SCOPED_TRACE(c.schema);
        GSettingsDesktopPictures desktop(c.flavour, screens, composites);
        ASSERT_TRUE(desktop.setPicture(a, fileA));
        ASSERT_TRUE(desktop.setPicture(b, fileB));
        EXPECT_EQ(gsettings(c.schema, "picture-options"), QStringLiteral("'spanned'"));
        const QString shown = shownFile(c);
        EXPECT_EQ(QFileInfo(shown).absolutePath(), composites);
        // Each screen reports its own file while the composite built from it is shown.
        EXPECT_EQ(desktop.picture(a), fileA);
        EXPECT_EQ(desktop.picture(b), fileB);

        const QImage composite(shown);
        // The box around both monitors: 1280 + 1024 = 2304 wide, and as high as the taller one,
        // 1024.
        ASSERT_EQ(composite.size(), QSize(2304, 1024));
        EXPECT_TRUE(showsQuadrants(composite, QRect(0, 0, 1280, 1024), left));
        EXPECT_TRUE(showsQuadrants(composite, QRect(1280, 0, 1024, 768), right));
        // x 1500 lies within the second monitor's columns, but its picture ends at y 768, so this
        // spot belongs to no screen.
        EXPECT_EQ(composite.pixelColor(1500, 900), QColor(Qt::black)); // below the smaller monitor

        // A new picture for one screen: a new composite, and only that one is kept.
        const QString newerA =
            writeQuadrants(pictures, QStringLiteral("ekran-a2.png"), QSize(1600, 1280), right);
        ASSERT_TRUE(desktop.setPicture(a, newerA));
        // The folder is shared by all flavours in this loop, so a composite left by the previous
        // one must be gone as well.
        EXPECT_EQ(QDir(composites).entryList(QDir::Files), QStringList{QFileInfo(shownFile(c)).fileName()});
        EXPECT_EQ(desktop.picture(a), newerA);
        EXPECT_EQ(desktop.picture(b), fileB);

        // A picture set by someone else (in both styles, as the desktop's settings do) is what every
        // screen reports.
        const QString foreign = quoted(c.uri ? QStringLiteral("file:///usr/share/foreign.png")
                                             : QStringLiteral("/usr/share/foreign.png"));
        setGsettings(c.schema, c.key, foreign);
        if (c.flavour == Flavour::Gnome)
            setGsettings(c.schema, "picture-uri-dark", foreign);
        // Neither screen may go on reporting the file it was last given: the answer has to come
        // from the key, not from memory.
        EXPECT_EQ(desktop.picture(a), QStringLiteral("/usr/share/foreign.png"));
        EXPECT_EQ(desktop.picture(b), QStringLiteral("/usr/share/foreign.png"));
    }
}

// Anything reset behind our back leaves our picture not shown as set, so the next pass sets it again.
TEST_F(GSettingsTest, APictureChangedInAnyKeyIsNoLongerOurs) {
    const Screen a = fakes::makeScreen(QStringLiteral("DUMMY0"), 1280, 1024, 1, 0);
    const Screen b = fakes::makeScreen(QStringLiteral("DUMMY1"), 1024, 768, 1, 1280);
    const QString fileA = writeQuadrants(pictures, QStringLiteral("ekran-r1.png"), QSize(1600, 1280), left);
    const QString fileB = writeQuadrants(pictures, QStringLiteral("ekran-r2.png"), QSize(1600, 1200), right);
    const char* gnome = "org.gnome.desktop.background";
    // One key changed from outside, and what shownPicture must then say about the first screen.
    // With the option changed, our file is reported as not shown the way it was set; with the dark
    // key changed, it is reported together with the foreign dark file.
    struct Reset {
        const char* key;
        QString value;
        ShownPicture shown;
    };
    const Reset resets[] = {
        {"picture-options", QStringLiteral("'centered'"), ShownPicture::of(fileA, false)},
        {"picture-uri-dark", QStringLiteral("'file:///usr/share/backgrounds/dark.png'"),
         ShownPicture::of(fileA, true, QStringLiteral("/usr/share/backgrounds/dark.png"))},
    };
    // The same resets are tried with the file set directly and with a composite, since the object
    // has to find its way back to fileA differently in each.
    for (const QList<Screen>& layout : {QList<Screen>{a}, QList<Screen>{a, b}}) {
        screens.list = layout;
        GSettingsDesktopPictures desktop(Flavour::Gnome, screens, composites);
        for (const Reset& reset : resets) {
            SCOPED_TRACE(testing::Message() << layout.size() << " screens, " << reset.key);
            // Each round starts from a complete set on all screens, so the previous reset cannot
            // influence this one.
            for (const Screen& screen : layout)
                ASSERT_TRUE(desktop.setPicture(screen, screen == a ? fileA : fileB));
            ASSERT_EQ(desktop.picture(a), fileA);
            setGsettings(gnome, reset.key, reset.value);
            // Still our file: shown another way, to be set again, and never deleted meanwhile.
            EXPECT_EQ(desktop.shownPicture(a), reset.shown);
            // picture answers only when everything is as we set it, so a caller comparing it with
            // the expected file sees a difference and sets it again. shownPicture keeps naming the
            // file, so it still counts as in use.
            EXPECT_EQ(desktop.picture(a), std::nullopt);
            ASSERT_TRUE(desktop.setPicture(a, fileA)); // what the next pass does
            EXPECT_EQ(desktop.picture(a), fileA);
        }
    }
}

// GNOME Shell shows the dark-style key by itself: each screen's light and dark files go into the two
// keys, for one monitor directly and for two as two composites, both kept while they are set.
TEST_F(GSettingsTest, GnomeShellGetsTheLightAndTheDarkPicture) {
    const char* gnome = "org.gnome.desktop.background";
    const Screen a = fakes::makeScreen(QStringLiteral("DUMMY0"), 1280, 1024, 1, 0);
    const Screen b = fakes::makeScreen(QStringLiteral("DUMMY1"), 1024, 768, 1, 1280);
    const QString lightA = writeQuadrants(pictures, QStringLiteral("ekran-la.png"), QSize(1280, 1024), left);
    const QString darkA = writeQuadrants(pictures, QStringLiteral("ekran-da.png"), QSize(1280, 1024), right);
    const QString lightB = writeQuadrants(pictures, QStringLiteral("ekran-lb.png"), QSize(1024, 768), left);
    const QString darkB = writeQuadrants(pictures, QStringLiteral("ekran-db.png"), QSize(1024, 768), right);
    // The text gsettings should print for a file: its fully encoded address in quotes.
    const auto uri = [](const QString& file) {
        return quoted(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    };

    screens.list = {a};
    // The plain Gnome flavour takes a light and a dark file too, but has to put the light one into
    // both keys.
    GSettingsDesktopPictures plain(Flavour::Gnome, screens, composites);
    EXPECT_FALSE(plain.switchesWithStyle());
    ASSERT_TRUE(plain.setStyledPicture(a, lightA, darkA));
    EXPECT_EQ(gsettings(gnome, "picture-uri-dark"), uri(lightA)); // Budgie and the like show one key

    GSettingsDesktopPictures shell(Flavour::GnomeShell, screens, composites);
    ASSERT_TRUE(shell.switchesWithStyle());
    ASSERT_TRUE(shell.setStyledPicture(a, lightA, darkA));
    EXPECT_EQ(gsettings(gnome, "picture-uri"), uri(lightA));
    EXPECT_EQ(gsettings(gnome, "picture-uri-dark"), uri(darkA));
    EXPECT_EQ(shell.shownPicture(a), ShownPicture::of(lightA, true, darkA));

    // The same object now meets a second monitor, so it has to move from plain files to a
    // composite for each style.
    screens.list = {a, b};
    ASSERT_TRUE(shell.setStyledPicture(a, lightA, darkA));
    ASSERT_TRUE(shell.setStyledPicture(b, lightB, darkB));
    EXPECT_EQ(shell.shownPicture(a), ShownPicture::of(lightA, true, darkA));
    EXPECT_EQ(shell.shownPicture(b), ShownPicture::of(lightB, true, darkB));
    QString value = gsettings(gnome, "picture-uri-dark");
    // The dark key is not in the flavour table, so its quotes and address are taken apart here as
    // shownFile does for the light one.
    const QImage darkComposite(QUrl(value.mid(1, value.size() - 2)).toLocalFile());
    ASSERT_EQ(darkComposite.size(), QSize(2304, 1024));
    // The dark files were drawn with the `right` colours and the light ones with `left`, on both
    // monitors. The colours therefore tell the styles apart here, not the screens.
    EXPECT_TRUE(showsQuadrants(darkComposite, QRect(0, 0, 1280, 1024), right));
    EXPECT_TRUE(showsQuadrants(darkComposite, QRect(1280, 0, 1024, 768), right));
    EXPECT_TRUE(showsQuadrants(QImage(shownFile(flavours[0])), QRect(1280, 0, 1024, 768), left));
    // One composite for each key. Clearing away old ones must spare both, or one of the styles
    // would point to a deleted file.
    EXPECT_EQ(QDir(composites).entryList(QDir::Files).size(), 2);

    // One picture for both styles again: one composite, the dark one gone.
    ASSERT_TRUE(shell.setPicture(a, lightA));
    // Only after this second call does no screen have a dark file of its own, so the files are
    // counted after both.
    ASSERT_TRUE(shell.setPicture(b, lightB));
    EXPECT_EQ(gsettings(gnome, "picture-uri-dark"), gsettings(gnome, "picture-uri"));
    EXPECT_EQ(shell.picture(b), lightB);
    EXPECT_EQ(QDir(composites).entryList(QDir::Files).size(), 1);
}

// A composite must not outlive the layout it was made for: once the single screen shows its own
// file, nothing refers to the composite any more.
TEST_F(GSettingsTest, BackToOneScreenLeavesNoComposite) {
    const Screen a = fakes::makeScreen(QStringLiteral("DUMMY0"), 1280, 1024, 1, 0);
    screens.list = {a, fakes::makeScreen(QStringLiteral("DUMMY1"), 1024, 768, 1, 1280)};
    const QString file = writeQuadrants(pictures, QStringLiteral("ekran-c.png"), QSize(1600, 1280), left);
    GSettingsDesktopPictures desktop(Flavour::Gnome, screens, composites);
    ASSERT_TRUE(desktop.setPicture(a, file));
    // One screen's picture is enough for a composite, although the other screen has not been given
    // any yet.
    ASSERT_EQ(QDir(composites).entryList(QDir::Files).size(), 1);
    screens.list = {a};
    ASSERT_TRUE(desktop.setPicture(a, file));
    EXPECT_EQ(shownFile(flavours[0]), file);
    EXPECT_TRUE(QDir(composites).entryList(QDir::Files).isEmpty());
}

// The whole update cycle on real GSettings: our picture shown another way is put right at the next
// display event, while a picture the user set in the desktop's settings stays through display events
// until ours is asked back.
TEST_F(GSettingsTest, TheUpdateCycleRepairsOursAndKeepsTheUsersOwn) {
    const char* gnome = "org.gnome.desktop.background";
    // A single screen keeps the check simple: the key holds our file itself, and the right option
    // is 'zoom'.
    screens.list = {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000)};
    const QString folder = session.filePath(QStringLiteral("cycle/Orvelle"));
    GSettingsDesktopPictures desktop(Flavour::Gnome, screens,
                                     QDir(folder).filePath(QStringLiteral("spanned")));
    fakes::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc())};
    fakes::FakeScheduler scheduler{clock};
    fakes::MemorySettingsStore store;
    fakes::FakeSystemEvents systemEvents;
    fakes::FakeRenderer renderer;
    // The app works on these objects for as long as it lives, so they are declared before it and
    // destroyed after it.
    App app(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer, folder,
                     session.filePath(QStringLiteral("cycle")),
                     [] { return QStringList{QStringLiteral("en")}; }});
    app.launch();
    // Time is moved by hand, which lets the work scheduled at launch run without any real waiting.
    scheduler.advance(5s);
    ASSERT_EQ(app.errorText(), std::nullopt);
    // Taken from the app, as it picks the file name itself; the key must hold the same path before
    // anything is disturbed.
    const QString ours = app.wallpapers().preparedByScreen().value(QStringLiteral("DP-1"));
    ASSERT_EQ(shownFile(flavours[0]), ours);

    // The file stays ours and only the way it is shown changes, so the next display event has to
    // repair it.
    setGsettings(gnome, "picture-options", QStringLiteral("'centered'"));
    emit systemEvents.spaceChanged();
    scheduler.advance(1s);
    EXPECT_EQ(gsettings(gnome, "picture-options"), QStringLiteral("'zoom'"));

    // As the desktop's settings set a picture: both keys.
    const QString foreign = quoted(QStringLiteral("file:///usr/share/backgrounds/foreign.png"));
    setGsettings(gnome, "picture-uri", foreign);
    setGsettings(gnome, "picture-uri-dark", foreign);
    // Three different events, each given time to act, because every one of them could start a pass
    // that puts our picture back over the user's.
    emit systemEvents.spaceChanged();
    scheduler.advance(1s);
    emit systemEvents.wake();
    scheduler.advance(3s);
    emit systemEvents.screenChanged();
    scheduler.advance(3s);
    EXPECT_EQ(gsettings(gnome, "picture-uri"), foreign);
    // The screen must also be listed as left to the user: an unchanged key alone would not tell a
    // decision from a pass that never ran.
    EXPECT_EQ(app.wallpapers().leftToUser(), QStringList{QStringLiteral("DP-1")});

    // No time is advanced after this call, so our picture and its option have to be back when it
    // returns.
    app.showOurWallpaperAgain();
    EXPECT_EQ(shownFile(flavours[0]), ours);
    EXPECT_EQ(gsettings(gnome, "picture-options"), QStringLiteral("'zoom'"));
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;

// Describes one flavour to the contract tests: a name and a function that builds a fresh subject,
// with its own folder and screens, whenever it is called.
DesktopPicturesBackend spanning(const char* name, Flavour flavour) {
    return {
        name, [flavour] {
            struct Environment {
                QTemporaryDir folder;
                fakes::FakeScreenSource screens;
            };
            // On the heap and shared, because the desktop object keeps using these screens after
            // this function has returned. The subject carries the pointer along, so the screens
            // and the temporary folder live as long as it does.
            auto environment = std::make_shared<Environment>();
            // Two monitors side by side, the second starting at 1600 where the first ends, so the
            // contract is tested on the composite path and not with plain files.
            environment->screens.list = {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000),
                                         fakes::makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1600)};
            return DesktopPicturesSubject{
                std::make_unique<GSettingsDesktopPictures>(
                    flavour, environment->screens, environment->folder.filePath(QStringLiteral("spanned"))),
                environment->screens.list, environment->folder.path(), true, environment};
        }};
}

// GnomeShell is not among the flavours here; its pair of light and dark pictures has its own test
// above.
INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(Live, testing::Values(spanning("Gnome", Flavour::Gnome),
                                                             spanning("Cinnamon", Flavour::Cinnamon),
                                                             spanning("Mate", Flavour::Mate)));

} // namespace
} // namespace pallimar
