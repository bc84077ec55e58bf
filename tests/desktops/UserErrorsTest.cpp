/*
 * Breaks the surroundings of the real backends, renderer and file helpers on purpose and checks
 * the text that each resulting error gives. `provokedFailures` gathers the errors as a labelled
 * list, and the first test puts each one through `describe` for every language code and through
 * `logText`. The second test launches a whole `App` on fakes around a real swaybg backend and
 * follows one error to the interface text and the log. Environment variables belong to the whole
 * process, so `ScopedVariable` guards the changes made to them here.
 */
#include "support/FakeClock.h"
#include "support/FakeDesktopPictures.h"
#include "support/FakeRenderer.h"
#include "support/FakeScheduler.h"
#include "support/FakeScreenSource.h"
#include "support/FakeSystemEvents.h"
#include "support/LogCapture.h"
#include "support/MemorySettingsStore.h"
#include "support/ShellScript.h"
#include "support/TempHome.h"

#include "app/App.h"
#include "app/Folders.h"
#include "app/NoDesktopPictures.h"
#include "app/linux/CosmicDesktopPictures.h"
#include "app/linux/DeepinDesktopPictures.h"
#include "app/linux/HyprlandDesktopPictures.h"
#include "app/linux/LxqtDesktopPictures.h"
#include "app/linux/SwayDesktopPictures.h"
#include "app/linux/SwaybgDesktopPictures.h"
#include "app/linux/X11RootDesktopPictures.h"
#include "core/FileSystem.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "render/GrainTexture.h"
#include "render/PngEncoder.h"
#include "render/Renderer.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// What the user reads when setting the wallpaper fails: the real backends' and renderer's errors in
// each of the four languages, and the way the program shows and logs them.
namespace pallimar {
namespace {

using namespace std::chrono_literals;

using fakes::writeScript;

// The third field, the output's name, is left out: the swaybg case needs a screen it cannot
// address by name.
Screen unnamedScreen() {
    return Screen{QRectF(0, 0, 1600, 1000), 1, std::nullopt, QStringLiteral("Monitor"), {}};
}

// An environment variable set (or removed) for one test, and restored afterwards.
class ScopedVariable {
public:
    // The old value is read in the initialiser list, before the body overwrites it. An empty
    // optional means the variable was not set, which is kept apart from set but empty.
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : name_(name)
        , saved_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* name_;
    std::optional<QByteArray> saved_;
};

// Drops the value and keeps the error, so that results of different types fit into one list of
// `Failure`.
template <typename T> Status statusOf(const Result<T>& result) {
    if (!result)
        return std::unexpected(result.error());
    return {};
}

struct Failure {
    // Names the case in the test's trace, since the loop over the failures is a single test.
    std::string what;
    Status status;
};

// The failures a user can meet without a desktop service running, each provoked through the real code.
std::vector<Failure> provokedFailures(const QString& folder) {
    const QDir dir(folder);
    const Screen screen = fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000);
    const auto tool = [&](const char* name, const QByteArray& body) {
        return writeScript(dir.filePath(QString::fromLatin1(name)), body);
    };
    // Taking an rvalue reference lets each case build its backend in place. These temporaries live
    // until the whole returned list is built, and are destroyed before the locals they were given.
    const auto onScreen = [&](DesktopPictures&& desktop, const Screen& on, const QString& file) {
        return desktop.setPicture(on, file);
    };
    const QString file = dir.filePath(QStringLiteral("ekran-DP-1-ab.png"));
    // A regular file where a folder would have to be: no path below it can be created, whatever
    // rights the user running the test has.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile(blocker).open(QIODevice::WriteOnly);
    // Plays a swaybg that keeps running until it is told to end. The sleep runs in the background
    // because a shell handles a trap only after its foreground command returns, while `wait` is
    // interrupted at once; the trap also ends the sleep, which would otherwise linger for up to
    // ten minutes.
    const QString alive = tool("swaybg", "sleep 600 &\ntrap 'kill $!; exit 0' TERM\nwait\n");
    const QString cosmicFolder = dir.filePath(QStringLiteral("cosmic"));
    QDir().mkpath(cosmicFolder);
    QFile list(QDir(cosmicFolder).filePath(QStringLiteral("backgrounds")));
    list.open(QIODevice::WriteOnly);
    // The COSMIC case needs a file that exists and can be read but whose content does not parse.
    list.write("not a list");
    list.close();
    // No socket exists at this address, so the connection fails and the Deepin case does not
    // depend on the bus of the machine running the test.
    const QDBusConnection noBus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    fakes::FakeScreenSource screens({screen});
    const QString lxqtSettings = dir.filePath(QStringLiteral("settings.conf"));
    fakes::FakeRenderer renderer;
    fakes::FakeDesktopPictures desktop;
    // 8000 by 6000 is 48 million pixels, a size `renderImage` is expected to turn down; the
    // request below it has a width of 0 and so no pixels at all.
    WallpaperRequest huge;
    huge.width = 8000;
    huge.height = 6000;
    WallpaperRequest empty;
    empty.width = 0;

    // Must stand before the list: the X11 case has to find no display, even when the tests run
    // inside a desktop session. The guard puts the variable back once the list is built.
    const ScopedVariable noDisplay("DISPLAY", std::nullopt);
    // The scripts differ in how they fail: `swaymsg` prints a message and exits with 1, `silent`
    // exits with 3 and prints nothing, and `true` reports success without changing any settings,
    // which must still count as a failure.
    return {
        {"unknown desktop", onScreen(NoDesktopPictures(QStringLiteral("Foo")), screen, file)},
        {"unnamed desktop", onScreen(NoDesktopPictures(std::nullopt), screen, file)},
        {"swaybg missing", onScreen(SwaybgDesktopPictures(folder, dir.filePath("none")), screen, file)},
        {"swaybg unnamed", onScreen(SwaybgDesktopPictures(folder, alive), unnamedScreen(), file)},
        {"swaybg ends", onScreen(SwaybgDesktopPictures(folder, tool("ends", "exit 1\n")), screen, file)},
        {"swaybg unrecorded", onScreen(SwaybgDesktopPictures(blocker + "/run", alive), screen, file)},
        {"sway refuses",
         onScreen(SwayDesktopPictures(tool("swaymsg", "echo 'Error: no' >&2\nexit 1\n")), screen, file)},
        {"sway fails", onScreen(SwayDesktopPictures(tool("silent", "exit 3\n")), screen, file)},
        {"sway missing", onScreen(SwayDesktopPictures(dir.filePath("none")), screen, file)},
        {"sway path", onScreen(SwayDesktopPictures(dir.filePath("none")), screen, "/tmp/a b.png")},
        {"hyprpaper output", onScreen(HyprlandDesktopPictures(nullptr, dir.filePath("none")),
                                      fakes::makeScreen("A,B", 800, 600), file)},
        {"hyprpaper path",
         onScreen(HyprlandDesktopPictures(nullptr, dir.filePath("none")), screen, "/a,b.png")},
        {"COSMIC list", onScreen(CosmicDesktopPictures(cosmicFolder), screen, file)},
        {"COSMIC path", onScreen(CosmicDesktopPictures(cosmicFolder), screen, "/tmp/a\nb.png")},
        {"COSMIC folder", onScreen(CosmicDesktopPictures(blocker + "/cosmic"), screen, file)},
        {"Deepin", onScreen(DeepinDesktopPictures(noBus), screen, file)},
        {"LXQt missing",
         onScreen(LxqtDesktopPictures(screens, folder, lxqtSettings, dir.filePath("none")), screen, file)},
        {"LXQt forgets",
         onScreen(LxqtDesktopPictures(screens, folder, lxqtSettings, tool("true", "exit 0\n")), screen,
                  file)},
        {"X11", onScreen(X11RootDesktopPictures(screens), screen, file)},
        {"no screens", Wallpapers(folder, renderer, desktop).apply({}, {}, {})},
        {"gigantic", statusOf(renderImage(huge, Resources(folder)))},
        {"no bitmap", statusOf(render(empty, Resources(folder)))},
        {"PNG", statusOf(encodePng(QImage()))},
        {"texture", statusOf(grainTexture(Resources(folder), QStringLiteral("grain")))},
        {"folder link", ensurePrivateFolder(blocker + "/folder")},
        {"file", writePrivateFile(blocker + "/x.png", "x")},
        {"read", statusOf(readRegularFile(dir.filePath("none"), 10, Links::follow))},
    };
}

// Every one is a sentence of the string table: Polish, English, German and French each have their own
// words for it, and no placeholder is left over.
TEST(UserErrors, EveryErrorSpeaksEachLanguage) {
    fakes::TempHome home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(folder));
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    for (const Failure& failure : provokedFailures(folder)) {
        SCOPED_TRACE(failure.what);
        // Stops the test here if a case unexpectedly succeeded, because a successful status has no
        // error to read below.
        ASSERT_FALSE(failure.status);
        const AppError& error = failure.status.error();
        // The description is the key of the string table, so a sentence missing from the table is
        // caught here.
        EXPECT_TRUE(translation(QStringLiteral("en")).strings.contains(error.description))
            << error.description.toStdString();
        QStringList texts;
        for (const QString& language : languageCodes()) {
            const QString text = describe(error, language);
            // Also catches an argument the error did not supply, since its marker would stay in
            // the text.
            EXPECT_FALSE(text.contains(placeholder)) << text.toStdString();
            texts.append(text);
        }
        // Equal texts fall together in the set: a German text left in English would give 3 instead
        // of 4.
        EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), 4) << texts.join(u'\n').toStdString();
        // The log speaks English, the second entry of `languageCodes()`; changing the order of
        // that list breaks this check.
        EXPECT_EQ(logText(error), texts[1]);
    }
}

// No swaybg on PATH: the window and the menu say so in the interface language, the log in English,
// and a change of language changes the text without a second log line.
TEST(UserErrors, AMissingSwaybgIsToldInTheInterfaceLanguage) {
    fakes::TempHome home;
    // With the temporary home as the only folder on PATH, a swaybg installed on the machine is not
    // found.
    const ScopedVariable path("PATH", home.path().toLocal8Bit());
    fakes::LogCapture log;
    fakes::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc())};
    fakes::FakeScheduler scheduler{clock};
    fakes::MemorySettingsStore store;
    fakes::FakeScreenSource screens{{fakes::makeScreen(QStringLiteral("DP-1"), 1600, 1000)}};
    fakes::FakeSystemEvents systemEvents;
    fakes::FakeRenderer renderer;
    SwaybgDesktopPictures desktop(QDir(home.path()).filePath(QStringLiteral("run")));
    // The parts are declared before the app and so outlive it. The last one stands for the
    // system's language list: `de-DE` has to lead to the German texts, although the program's own
    // codes carry no region.
    App app(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer,
                     QDir(home.dataHome()).filePath(QStringLiteral("Orvelle")), home.dataHome(),
                     [] { return QStringList{QStringLiteral("de-DE")}; }});
    app.launch();
    // Runs what is due within the first second on the fake clock, without really waiting.
    scheduler.advance(1s);

    EXPECT_EQ(app.errorText(),
              QStringLiteral("swaybg, das in dieser Wayland-Sitzung den Hintergrund anzeigt, "
                             "wurde nicht gefunden. Installiere das Paket swaybg."));
    const QStringList english{QStringLiteral("Pallimar: swaybg, which shows the wallpaper in this Wayland "
                                             "session, was not found. Install the swaybg package.")};
    // Comparing the whole list also proves that the error was logged once and that nothing else
    // was.
    EXPECT_EQ(log.lines, english);

    app.chooseLanguage(QStringLiteral("fr"));
    // No new attempt is provoked in between: the error already held has to be worded afresh in
    // French.
    EXPECT_EQ(app.errorText(),
              QStringLiteral("swaybg, qui affiche le fond d’écran dans cette session Wayland, "
                             "est introuvable. Installez le paquet swaybg."));
    EXPECT_EQ(log.lines, english);
}

} // namespace
} // namespace pallimar
