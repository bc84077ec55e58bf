/*
 * Checks KdeDesktopPictures over D-Bus against two fake shells, one that just evaluates scripts
 * and one that also offers setWallpaper and wallpaper. A test registers a fake under Plasma's
 * service name, calls setPicture, then compares what picture reads back with what the fake
 * recorded. The fakes search the script text for its first geometry and its image literal, so the
 * wording KdeDesktopPictures generates and the patterns here have to change together. The same
 * fakes then serve the shared contract suites at the end.
 */
#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"
#include "support/FakeScreenSource.h"

#include "app/linux/KdeDesktopPictures.h"
#include "l10n/ErrorText.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QUrl>
#include <atomic>

#include <gtest/gtest.h>

// Against a stand-in for Plasma's shell on a private session bus: it records every script, keeps
// the image a script writes, and prints it to a script that reads it.
namespace pallimar {
namespace {

// Decodes the JavaScript string literal that starts at `from`, as a JavaScript engine would.
QString decodeLiteral(const QString& script, qsizetype from) {
    QString text;
    for (qsizetype i = from + 1; i < script.size() && script[i] != u'"'; ++i) {
        if (script[i] == u'\\' && script.mid(i + 1, 1) == QStringLiteral("u")) {
            text += QChar(char16_t(script.mid(i + 2, 4).toUShort(nullptr, 16)));
            // Moves to the last hex digit, and the loop's own step goes past it: for a backslash
            // at 10 the digits are at 12 to 15, and reading resumes at 16.
            i += 5;
        } else if (script[i] == u'\\') {
            // Taking the next character here keeps an escaped quote from being seen as the end of
            // the literal.
            text += script[++i];
        } else {
            text += script[i];
        }
    }
    return text;
}

// The screen is the first geometry a script compares with.
const QRegularExpression screenGeometry(QStringLiteral("g\\.x == (-?\\d+) && g\\.y == (-?\\d+)"));

// Stores one image per screen, keyed by the text of the geometry comparison. The writing and the
// reading script must therefore put the same geometry first, or the read finds nothing. The mutex
// lets a test read the records from another thread than the one that runs the slot.
class FakePlasmaShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    QStringList scripts() const {
        QMutexLocker lock(&mutex_);
        return scripts_;
    }
    // Printed as the answer to a writing script; 0 plays a shell with no desktop on that screen.
    int desktopsOnScreen = 2; // one screen, two activities

public slots:
    QString evaluateScript(const QString& script) {
        QMutexLocker lock(&mutex_);
        scripts_.append(script);
        // The key is the whole match, such as "g.x == 1920 && g.y == 0", not the two captured
        // numbers.
        const QString screen = screenGeometry.match(script).captured(0);
        const qsizetype write = script.indexOf(QStringLiteral("writeConfig(\"Image\", "));
        if (write >= 0) {
            // The search text ends just before the literal, so adding its length lands on the
            // opening quote that decodeLiteral expects.
            images_[screen] = decodeLiteral(script, write + int(strlen("writeConfig(\"Image\", ")));
            return QString::number(desktopsOnScreen) + u'\n';
        }
        // A screen that was never written to prints an empty line.
        return images_.value(screen) + u'\n';
    }

private:
    mutable QMutex mutex_;
    QStringList scripts_;
    QHash<QString, QString> images_;
};

// Plasma 6's shell: its own wallpaper methods beside the scripting interface. A screen's number is
// given out by the geometry a script asks for; widgets can be locked, as a kiosk set-up does.
class FakePlasma6Shell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    // One accepted setWallpaper call, kept in order of arrival; a call refused while locked leaves
    // no entry.
    struct Set {
        QString plugin;
        QVariantMap parameters;
        uint screen;
    };
    QList<Set> sets() const {
        QMutexLocker lock(&mutex_);
        return sets_;
    }
    QStringList scripts() const {
        QMutexLocker lock(&mutex_);
        return scripts_;
    }
    // Atomic because setWallpaper reads it before it takes the mutex, while the test may be
    // switching it.
    std::atomic<bool> locked = false;

public slots:
    QString evaluateScript(const QString& script) {
        QMutexLocker lock(&mutex_);
        scripts_.append(script);
        // Any script that does not ask for a screen number is told that one desktop was handled.
        // Its image is not stored, so what wallpaper returns can have come through setWallpaper
        // alone.
        if (!script.contains(QStringLiteral("screenCount")))
            return QStringLiteral("1\n");
        const QString screen = screenGeometry.match(script).captured(0);
        // Numbers follow the order of first request: the first geometry gets 0, the next 1, and a
        // repeated one keeps its number.
        if (!numbers_.contains(screen))
            numbers_.insert(screen, uint(numbers_.size()));
        return QString::number(numbers_.value(screen)) + u'\n';
    }
    void setWallpaper(const QString& plugin, const QVariantMap& parameters, uint screen) {
        if (locked) {
            // Makes the D-Bus reply an error instead of the slot's normal return. Returning before
            // anything is stored leaves the earlier wallpaper readable.
            sendErrorReply(QDBusError::Failed,
                           QStringLiteral("Cannot change the wallpaper: widgets are locked"));
            return;
        }
        QMutexLocker lock(&mutex_);
        sets_.append({plugin, parameters, screen});
        // Replaces all earlier parameters of the screen, then adds the plugin, so that wallpaper
        // can answer with a single map.
        shown_[screen] = parameters;
        shown_[screen].insert(QStringLiteral("wallpaperPlugin"), plugin);
    }
    QVariantMap wallpaper(uint screen) {
        QMutexLocker lock(&mutex_);
        return shown_.value(screen);
    }

private:
    mutable QMutex mutex_;
    QList<Set> sets_;
    QStringList scripts_;
    QHash<QString, uint> numbers_;
    QHash<uint, QVariantMap> shown_;
};

// KdeDesktopPictures is given nothing but the bus, so either fake has to answer at Plasma's own
// service name and object path.
template <typename Shell> struct RunningShell : fakes::RunningService<Shell> {
    RunningShell()
        : fakes::RunningService<Shell>(QStringLiteral("org.kde.plasmashell"),
                                       QStringLiteral("/PlasmaShell")) {}
};

class KdeTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs against a shell that is not on
    // the bus.
    void SetUp() override { ASSERT_TRUE(running.registered); }

    RunningShell<FakePlasmaShell> running;
    // Refers into `running`, which must stay declared above it.
    FakePlasmaShell& shell = running.object;
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
};

TEST_F(KdeTest, SetsEveryDesktopOfTheScreenAndReadsItBack) {
    // Logical 1280x720 at x 1920 with scale 1.5 is 1920x1080 at x 2880 in device pixels. The
    // script has to carry both forms.
    const Screen screen = fakes::makeScreen(QStringLiteral("HDMI-A-1"), 1280, 720, 1.5, 1920);
    const QString file = QStringLiteral("/home/u/.local/share/Orvelle/ekran-HDMI-A-1-ab.png");
    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(desktop.picture(screen), file);

    // The first script recorded is the one setPicture sent; the read came later.
    const QString script = shell.scripts().value(0);
    // Matched by geometry (logical or device pixels), never by name; zoomed and cropped.
    EXPECT_TRUE(
        script.contains(QStringLiteral("g.x == 1920 && g.y == 0 && g.width == 1280 && g.height == 720")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("g.x == 2880 && g.y == 0 && g.width == 1920 && g.height == 1080")));
    // The closing quote matters: the file path also contains HDMI-A-1, but followed by "-ab.png",
    // so searching for the bare name would find the path.
    EXPECT_FALSE(script.contains(QStringLiteral("HDMI-A-1\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("writeConfig(\"FillMode\", 2)")));
    EXPECT_TRUE(script.contains(QStringLiteral("desktops()")));
}

TEST_F(KdeTest, AnyFileNameStaysOneStringLiteral) {
    const Screen screen = fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 0);
    // The quote and parenthesis would end the call and start a print if they went in unescaped;
    // the rest covers a backslash, a newline, a JavaScript line separator and characters outside
    // ASCII.
    const QString nasty = QStringLiteral("/tmp/a\"); print(\"x\"); (\"\\b\nc\u2028d'\u00e9\U0001F600.png");
    ASSERT_TRUE(desktop.setPicture(screen, nasty));
    EXPECT_EQ(desktop.picture(screen), nasty);
    static const QRegularExpression oneLiteral(QStringLiteral(
        "writeConfig\\(\"Image\", \"(?:[\\x20\\x21\\x23-\\x5b\\x5d-\\x7e]|\\\\u[0-9a-f]{4})*\"\\);\n"));
    EXPECT_TRUE(oneLiteral.match(shell.scripts().value(0)).hasMatch())
        << shell.scripts().value(0).toStdString();

    EXPECT_EQ(javaScriptString(QStringLiteral("a\"b\\c\n\u2028\u00e9")),
              QStringLiteral("\"a\\u0022b\\u005cc\\u000a\\u2028\\u00e9\""));
}

TEST_F(KdeTest, AScreenPlasmaDoesNotHaveIsAnError) {
    // The fake now prints 0 for a write. The call itself succeeds, so setPicture has to make the
    // error from the count.
    shell.desktopsOnScreen = 0;
    const Status set = desktop.setPicture(fakes::makeScreen(QStringLiteral("DP-2"), 800, 600, 1, 0),
                                          QStringLiteral("/tmp/a.png"));
    ASSERT_FALSE(set);
    EXPECT_EQ(logText(set.error()), QStringLiteral("Plasma has no desktop on the monitor at 0,0."));
}

TEST(Plasma6Test, UsesTheShellsOwnMethodsForTheScreenOfThatGeometry) {
    RunningShell<FakePlasma6Shell> running;
    ASSERT_TRUE(running.registered);
    FakePlasma6Shell& shell = running.object;
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    const Screen left = fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 0);
    const Screen right = fakes::makeScreen(QStringLiteral("DP-2"), 1280, 720, 1.5, 1920);
    const QString leftFile = QStringLiteral("/home/u/.local/share/Orvelle/ekran-DP-1-ab.png");
    const QString rightFile = QStringLiteral("/home/u/.local/share/Orvelle/ekran-DP-2 ü-cd.png");
    ASSERT_TRUE(desktop.setPicture(left, leftFile));
    ASSERT_TRUE(desktop.setPicture(right, rightFile));
    EXPECT_EQ(desktop.picture(left), leftFile);
    EXPECT_EQ(desktop.picture(right), rightFile);

    const auto sets = shell.sets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[1].plugin, QStringLiteral("org.kde.image"));
    // The left screen was asked for first and got 0, which leaves 1 for the right one.
    EXPECT_EQ(sets[1].screen, 1u);
    // The shell is given an encoded file URL, in which the space becomes %20 and ü becomes %C3%BC,
    // while picture returned the plain path above: the conversion has to work both ways.
    EXPECT_EQ(sets[1].parameters.value(QStringLiteral("Image")),
              QUrl::fromLocalFile(rightFile).toString(QUrl::FullyEncoded));
    EXPECT_EQ(sets[1].parameters.value(QStringLiteral("FillMode")), 2);
    // The screen was looked up by its geometry; the other activities still get the script.
    EXPECT_TRUE(shell.scripts()
                    .filter(QStringLiteral("screenCount"))
                    .value(0)
                    .contains(QStringLiteral("g.x == 0 && g.y == 0 && g.width == 1920 && g.height == 1080")));
    EXPECT_FALSE(shell.scripts().filter(QStringLiteral("writeConfig(\"Image\"")).isEmpty());

    shell.locked = true;
    const Status refused = desktop.setPicture(left, QStringLiteral("/tmp/b.png"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(logText(refused.error()),
              QStringLiteral("The desktop did not take the wallpaper (Plasma: Cannot "
                             "change the wallpaper: widgets are locked)."));
    // The refused call must not change what is read back.
    EXPECT_EQ(desktop.picture(left), leftFile);
}

TEST(KdeWithoutPlasmaTest, FailsWithTheBusError) {
    // Needs a bus on which nothing owns org.kde.plasmashell, hence no RunningShell here.
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    const Screen screen = fakes::makeScreen(QStringLiteral("DP-1"), 1920, 1080, 1, 0);
    EXPECT_FALSE(desktop.setPicture(screen, QStringLiteral("/tmp/a.png")));
    // A shell that does not answer (restarting, say) cannot tell what it shows.
    EXPECT_EQ(desktop.shownPicture(screen), ShownPicture::unknown());
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;

// The folder and the fake are built when the lambda is called, not when the backend is listed, so
// each subject starts with an empty shell.
template <typename Shell> DesktopPicturesBackend plasma(const char* name) {
    return {name, [] {
                struct Environment {
                    QTemporaryDir folder;
                    RunningShell<Shell> shell;
                };
                // Handed to the subject as well, so that the folder and the fake shell outlive
                // this lambda.
                auto environment = std::make_shared<Environment>();
                return DesktopPicturesSubject{
                    std::make_unique<KdeDesktopPictures>(QDBusConnection::sessionBus()),
                    {fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000),
                     fakes::makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1600)},
                    environment->folder.path(),
                    true,
                    environment};
            }};
}

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(Fake, testing::Values(plasma<FakePlasmaShell>("Plasma5"),
                                                             plasma<FakePlasma6Shell>("Plasma6")));

} // namespace
} // namespace pallimar

#include "KdeTest.moc"
