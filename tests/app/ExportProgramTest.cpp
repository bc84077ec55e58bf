// The real program, run the way a user runs it: no display, no platform chosen, a private home.
#include "app/ExportCommand.h"

#include "ExportFiles.h"

#include "FakeGoogleServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pallimar;
using fakes::contents;
using fakes::put;

namespace {

struct Exit {
    int status;
    QString errors;
    QByteArray output;
};

Exit run(const QString& program, const QStringList& arguments, const QString& language,
         const QStringList& extraEnvironment = {}, const QString& folder = QString()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                             "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), language);
    for (const QString& variable : extraEnvironment)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The test's own servers answer from this event loop while the program runs.
    if (!fakes::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::minutes(2)))
        return {-1, QStringLiteral("did not finish"), {}};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()), process.readAllStandardOutput()};
}

QString fixture(const char* name) {
    return QStringLiteral(PALLIMAR_TEST_FIXTURES "/") + QLatin1String(name);
}

// The user "nobody", for what root may do and an ordinary user may not.
constexpr uid_t nobody = 65534;

Exit runPallimar(const QStringList& arguments, const QString& language = QStringLiteral("en_US.UTF-8"),
                 const QStringList& extraEnvironment = {}) {
    return run(QStringLiteral(PALLIMAR_PROGRAM), arguments, language, extraEnvironment);
}

} // namespace

// As root or from su, without a runtime folder: nothing is left in the temporary folder.
TEST(ExportProgram, WritesA2560x1600WallpaperWithoutADisplay) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    const QDir temporary(QDir(home.path()).filePath(QStringLiteral("tmp")));
    ASSERT_TRUE(temporary.mkpath(QStringLiteral(".")));
    const Exit exit =
        runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16"), out},
                    QStringLiteral("en_US.UTF-8"), {QStringLiteral("TMPDIR=") + temporary.path()});
    EXPECT_EQ(exit.status, 0) << exit.errors.toStdString();
    EXPECT_EQ(exit.errors, "");
    const QImage image(out);
    EXPECT_EQ(image.size(), QSize(2560, 1600));
    EXPECT_EQ(temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The export is the renderer alone: the libraries only the tray program needs (widgets, the keyring, the
// desktops' settings) and the tray program's own module stay unloaded, and so do the calendar format's
// and the network's until an export asks for events.
TEST(ExportProgram, LoadsNothingOnlyTheTrayProgramNeeds) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    const Exit exit = runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16"), out},
                                  QStringLiteral("en_US.UTF-8"), {QStringLiteral("LD_DEBUG=files")});
    EXPECT_EQ(exit.status, 0) << exit.errors.toStdString();
    EXPECT_TRUE(exit.errors.contains(QStringLiteral("file=libQt6Gui.so"))) << "the loader's log is missing";
    // Libraries by their name, modules by their path.
    const auto loaded = [](const Exit& run, const QString& library) {
        return QRegularExpression(QStringLiteral("file=(\\S*/)?") + QRegularExpression::escape(library))
            .match(run.errors)
            .hasMatch();
    };
    const QStringList trayOnly{"libQt6Widgets", "libqt6keychain", "pallimar-tray"};
    const QStringList calendarsOnly{"pallimar-calendars", "libical", "libQt6Network", "libecal",
                                    "libgio-2.0"};
    for (const QString& library : trayOnly + calendarsOnly)
        EXPECT_FALSE(loaded(exit, library)) << library.toStdString() << " was loaded";

    // Calendars bring their own libraries, still none of the tray program's.
    const Exit withEvents = runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16"), out,
                                         QStringLiteral("--calendar"), fixture("export-day.ics")},
                                        QStringLiteral("en_US.UTF-8"), {QStringLiteral("LD_DEBUG=files")});
    EXPECT_EQ(withEvents.status, 0) << withEvents.errors.toStdString();
    for (const QString& library : calendarsOnly)
        EXPECT_TRUE(loaded(withEvents, library)) << library.toStdString() << " was not loaded";
    for (const QString& library : trayOnly)
        EXPECT_FALSE(loaded(withEvents, library)) << library.toStdString() << " was loaded";
}

// The export reads Inter's folder alone unless the user chose a fontconfig configuration; either way the
// picture is the same, byte for byte.
TEST(ExportProgram, DrawsTheSamePictureWithTheSystemsWholeFontConfiguration) {
    fakes::TempHome home;
    const QDir dir(home.path());
    const auto exportTo = [&](const QString& name, const QStringList& environment) {
        const Exit exit =
            runPallimar({QStringLiteral("--export"), QStringLiteral("2026-02-14"), dir.filePath(name)},
                        QStringLiteral("pl_PL.UTF-8"), environment);
        EXPECT_EQ(exit.status, 0) << exit.errors.toStdString();
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray narrowed = exportTo(QStringLiteral("narrowed.png"), {});
    const QByteArray whole =
        exportTo(QStringLiteral("whole.png"), {QStringLiteral("FONTCONFIG_FILE=/etc/fonts/fonts.conf")});
    ASSERT_FALSE(narrowed.isEmpty());
    EXPECT_TRUE(narrowed == whole);
}

// The invalid-date message follows "languageMode", else the system's language; nothing is written.
TEST(ExportProgram, InvalidDateSpeaksTheResolvedLanguageAndExitsWithOne) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    const QStringList arguments{QStringLiteral("--export"), QStringLiteral("2025-02-29"), out};
    Exit exit = runPallimar(arguments, QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, "Ungültiges Datum\n");

    ASSERT_TRUE(QDir().mkpath(home.configHome() + QStringLiteral("/pallimar")));
    QFile settings(home.configHome() + QStringLiteral("/pallimar/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"languageMode": "fr"})");
    settings.close();
    exit = runPallimar(arguments, QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, "Date non valide\n");
    EXPECT_FALSE(QFile::exists(out));
}

// Whatever form TZ takes, the day is drawn as in the zone the C library reads from it, never as a blank
// calendar; a day the zone skipped entirely is drawn too.
TEST(ExportProgram, DrawsTheDayInEveryFormOfTheZone) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    const auto exportIn = [&](const char* zone, const QString& date) {
        QFile::remove(out);
        const Exit exit = runPallimar({QStringLiteral("--export"), date, out}, QStringLiteral("en_US.UTF-8"),
                                      {QStringLiteral("TZ=") + QLatin1String(zone)});
        EXPECT_EQ(exit.status, 0) << zone << ": " << exit.errors.toStdString();
        return QImage(out);
    };
    const QString day = QStringLiteral("2026-12-16");
    const QImage berlin = exportIn("Europe/Berlin", day);
    ASSERT_FALSE(berlin.isNull());
    EXPECT_TRUE(exportIn(":/usr/share/zoneinfo/Europe/Berlin", day) == berlin);
    EXPECT_TRUE(exportIn("/usr/share/zoneinfo/Asia/Tokyo", day) == exportIn("Asia/Tokyo", day));
    EXPECT_TRUE(exportIn("Mars/Olympus", day) == exportIn("UTC", day));
    for (auto [zone, skipped] :
         {std::pair{"Pacific/Apia", "2011-12-30"}, std::pair{"Pacific/Kiritimati", "1994-12-31"}})
        EXPECT_TRUE(exportIn(zone, QString::fromLatin1(skipped)) ==
                    exportIn("UTC", QString::fromLatin1(skipped)))
            << zone;
}

// Without a display the tray program cannot start: one clear line and status 2, never Qt's abort.
TEST(ExportProgram, HelpAndTheTrayProgramWithoutADisplay) {
    fakes::TempHome home;
    Exit exit = runPallimar({QStringLiteral("--help")});
    EXPECT_EQ(exit.status, 0);
    exit = runPallimar({});
    EXPECT_EQ(exit.status, 2);
    EXPECT_TRUE(exit.errors.startsWith("pallimar: no desktop session")) << exit.errors.toStdString();

    // A display that is named but not there: no X server listens on it, no compositor on the socket.
    int number = 4000;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    QStringList session{QStringLiteral("DISPLAY=") + display};
    exit = runPallimar({}, QStringLiteral("en_US.UTF-8"), session);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.errors,
              "pallimar: cannot start in this desktop session: cannot open the X display " + display + '\n');

    session << QStringLiteral("WAYLAND_DISPLAY=wayland-none")
            << QStringLiteral("XDG_RUNTIME_DIR=") + home.path();
    exit = runPallimar({}, QStringLiteral("en_US.UTF-8"), session);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.errors,
              "pallimar: cannot start in this desktop session: cannot connect to the Wayland display "
              "wayland-none; cannot open the X display " +
                  display + '\n');
    // In the user's language, as the export speaks it.
    exit = runPallimar({}, QStringLiteral("de_DE.UTF-8"), session);
    EXPECT_EQ(exit.errors, "pallimar: Start in dieser Desktop-Sitzung nicht möglich: keine Verbindung zum "
                           "Wayland-Display wayland-none; das X-Display " +
                               display + " lässt sich nicht öffnen\n");
    EXPECT_FALSE(QFile::exists(home.configHome() + QStringLiteral("/pallimar/settings.json")));
}

// An output name whose bytes are not UTF-8 cannot be written under those bytes: refused, and nothing is
// written under another name. (The shell passes the bytes; QProcess would pass text.)
TEST(ExportProgram, RefusesANameThatIsNotText) {
    fakes::TempHome home;
    const Exit exit = run(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("exec \"$0\" --export 2026-12-16 \"$(printf 'out-\\377.png')\""),
                           QStringLiteral(PALLIMAR_PROGRAM)},
                          QStringLiteral("fr_FR.UTF-8"), {}, home.path());
    EXPECT_EQ(exit.status, 1);
    EXPECT_TRUE(exit.errors.endsWith(QStringLiteral(" : le nom n’est pas de l’UTF-8 valide.\n")))
        << exit.errors.toStdString();
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("out-*")}, QDir::AllEntries | QDir::System),
              QStringList());
}

// "-" is standard output, as for most tools, never a file of that name.
TEST(ExportProgram, ADashWritesToStandardOutput) {
    fakes::TempHome home;
    const QString program = QStringLiteral(PALLIMAR_PROGRAM);
    const QString language = QStringLiteral("en_US.UTF-8");
    Exit exit = run(program, {QStringLiteral("--export"), QStringLiteral("2026-12-16"), QStringLiteral("-")},
                    language, {}, home.path());
    EXPECT_EQ(exit.status, 0) << exit.errors.toStdString();
    EXPECT_EQ(QImage::fromData(exit.output, "PNG").size(), QSize(2560, 1600));
    EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("-"))));

    exit =
        run(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --export 2026-12-16 - >/dev/full"), program},
            language, {}, home.path());
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, "Could not write standard output: No space left on device\n");
}

// A file the user may not write is refused with the system's reason, as a plain write refuses it, and
// stays as it was. Root may write any file, so root runs the export as "nobody".
TEST(ExportProgram, RefusesAFileTheUserMayNotWrite) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("wall.png"));
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's own picture");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0444), 0);
    QString program = QStringLiteral(PALLIMAR_PROGRAM);
    QStringList arguments{QStringLiteral("--export"), QStringLiteral("2026-12-16"), out};
    if (::geteuid() == 0) {
        const QStringList asNobody{QStringLiteral("--reuid=%1").arg(nobody),
                                   QStringLiteral("--regid=%1").arg(nobody),
                                   QStringLiteral("--clear-groups")};
        // A tree cloned into root's private home (/root) is out of reach for "nobody".
        const QString grain =
            QFileInfo(program).dir().filePath(QStringLiteral("../share/pallimar/textures/grain.png"));
        if (run(QStringLiteral("setpriv"),
                asNobody + QStringList{QStringLiteral("test"), QStringLiteral("-r"), grain},
                QStringLiteral("en_US.UTF-8"))
                .status != 0)
            GTEST_SKIP() << "\"nobody\" cannot read the build in " << program.toStdString();
        for (const QString& path : {home.path(), out})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        arguments = asNobody + QStringList{program} + arguments;
        program = QStringLiteral("setpriv");
    }
    const Exit exit = run(program, arguments, QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(exit.errors, QStringLiteral("Could not write %1: Permission denied\n").arg(out));
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the user's own picture");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wall.png"});
}

// --help and --version answer and end; any other option is a usage error, never a start of the tray
// program (which, given a display that is not there, would say so instead).
TEST(ExportProgram, HelpVersionAndUnknownOptions) {
    fakes::TempHome home;
    const QStringList noSuchDisplay{QStringLiteral("DISPLAY=:4999")};
    Exit exit = runPallimar({QStringLiteral("--version")}, QStringLiteral("en_US.UTF-8"), noSuchDisplay);
    EXPECT_EQ(exit.status, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Pallimar [0-9]+\\.[0-9]+\\.[0-9]+\n$"))
                    .match(QString::fromUtf8(exit.output))
                    .hasMatch())
        << exit.output.toStdString();
    EXPECT_EQ(exit.errors, "");

    exit = runPallimar({QStringLiteral("--help")}, QStringLiteral("en_US.UTF-8"), noSuchDisplay);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(QString::fromUtf8(exit.output), commandLineHelp());
    // Spelled as the menu spells it.
    EXPECT_TRUE(exit.output.contains("Premium: a multicolor gradient"));
    EXPECT_TRUE(exit.output.contains("       pallimar --version\n"));

    // Asked anywhere after --export, as an option and not as an option's value, they answer instead of
    // an export, whatever else is wrong there.
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    for (const QStringList& arguments :
         {QStringList{"--export", "--help"}, QStringList{"--export", "2026-12-16", out, "--help"},
          QStringList{"--export", "2026-12-16", out, "dark", "--frobnicate", "--version"},
          QStringList{"--export", "2026-12-16", out, "--size", "1x1", "--help"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        exit = runPallimar(arguments, QStringLiteral("en_US.UTF-8"), noSuchDisplay);
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(QString::fromUtf8(exit.output),
                  arguments.contains(QStringLiteral("--help")) ? commandLineHelp() : commandLineVersion());
        EXPECT_EQ(exit.errors, "");
        EXPECT_FALSE(QFile::exists(out));
    }
    exit = runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16"), out, QStringLiteral("--text"),
                        QStringLiteral("--help")});
    EXPECT_EQ(exit.status, 0) << exit.errors.toStdString();
    EXPECT_TRUE(QFile::exists(out)) << "the text --help was taken for a question";
    QFile::remove(out);

    for (const QStringList& arguments :
         {QStringList{"--frobnicate"}, QStringList{"-x"}, QStringList{"--Export", "2026-12-16", "x.png"},
          QStringList{"-platform", "xcb"}, QStringList{"now", "--export", "2026-12-16", "x.png"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        exit = run(QStringLiteral(PALLIMAR_PROGRAM), arguments, QStringLiteral("en_US.UTF-8"), noSuchDisplay,
                   home.path());
        EXPECT_EQ(exit.status, 2);
        const QString option = arguments[0] == QLatin1String("now") ? arguments[1] : arguments[0];
        EXPECT_EQ(exit.errors, "pallimar: unknown option " + option + ", see --help\n" + commandLineUsage());
        EXPECT_TRUE(exit.output.isEmpty());
    }
    exit = runPallimar({QStringLiteral("--frobnicate")}, QStringLiteral("de_DE.UTF-8"), noSuchDisplay);
    EXPECT_TRUE(exit.errors.startsWith("pallimar: unbekannte Option --frobnicate, siehe --help\nUsage: "));
    EXPECT_FALSE(QFile::exists(home.configHome() + QStringLiteral("/pallimar/settings.json")));
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("x.png"))));
}

namespace {

// The words on a light-on-dark wallpaper as OCR reads them, one line each, without punctuation. The page
// tesseract reads is made here: dark text on white, every pixel lighter than 65 % grey turned black
// (ImageMagick 6 and 7 disagree on what a grey threshold means).
std::optional<QStringList> readText(const QString& png) {
    QImage page = QImage(png).convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull())
        return std::nullopt;
    for (int y = 0; y < page.height(); ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            line[x] = 255 - line[x] >= 255 * 35 / 100 ? 255 : 0;
    }
    const QString pagePath = png + QStringLiteral(".ocr.png");
    if (!page.save(pagePath))
        return std::nullopt;
    QProcess process;
    process.start(QStringLiteral("tesseract"), {pagePath, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    // Stray punctuation (tesseract 5.5 reads "15:00." where 5.3 reads "15:00") is no part of a word.
    QStringList lines;
    for (QString line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        for (QChar& c : line)
            if (!c.isLetterOrNumber() && c != u':')
                c = u' ';
        if (!(line = line.simplified()).isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

// The day's events of a file and of an address, merged (the meeting both list shows once), below the
// text, at a size of the user's choice: as the tray program draws them, and read back from the picture.
TEST(ExportProgram, DrawsTheTextAndTheDaysEventsOfEveryCalendar) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        GTEST_SKIP() << "tesseract is not installed (scripts/bootstrap --tests)";
    fakes::TempHome home;
    fakes::FakeGoogleServer server;
    fakes::FakeAnswer team;
    team.headers = {{"Content-Type", "text/calendar"}};
    team.body = contents(fixture("export-team.ics"));
    server.script(QStringLiteral("/team.ics"), team);
    const QString out = QDir(home.path()).filePath(QStringLiteral("wall.png"));
    const Exit exit = runPallimar(
        {QStringLiteral("--export"), QStringLiteral("2026-12-16"), out, QStringLiteral("--calendar"),
         fixture("export-day.ics"), QStringLiteral("--calendar"),
         server.url(QStringLiteral("team.ics")).toString(), QStringLiteral("--text"),
         QStringLiteral("Ship the release"), QStringLiteral("--size"), QStringLiteral("3440x1440")},
        QStringLiteral("en_US.UTF-8"), {QStringLiteral("TZ=Europe/Warsaw")});
    ASSERT_EQ(exit.status, 0) << exit.errors.toStdString();
    EXPECT_EQ(exit.errors, "");
    EXPECT_EQ(server.requestsTo(QStringLiteral("/team.ics")).size(), 1);
    EXPECT_EQ(QImage(out).size(), QSize(3440, 1440));

    const std::optional<QStringList> words = readText(out);
    ASSERT_TRUE(words) << "OCR failed";
    // Each event's row reads as one line: its time, then its title.
    for (const char* line : {"Ship the release", "December", "Wednesday", "All day Office closed",
                             "09:15 Standup meeting", "12:30 Lunch with Marta", "15:00 Budget review"})
        EXPECT_TRUE(words->contains(QString::fromLatin1(line)))
            << line << " in " << words->join('|').toStdString();
    EXPECT_EQ(words->join(u' ').count(QStringLiteral("Standup")), 1);
    EXPECT_FALSE(words->join(u' ').contains(QStringLiteral("Tomorrow")));
}

// Wrong usage on the real command line: status 2, one line, and the file already there untouched.
TEST(ExportProgram, WrongUsageLeavesTheFileAsItWas) {
    fakes::TempHome home;
    fakes::FakeGoogleServer server;
    const QDir dir(home.path());
    const QString out = dir.filePath(QStringLiteral("wall.png"));
    ASSERT_TRUE(put(out, "yesterday's picture"));
    const QString notACalendar = dir.filePath(QStringLiteral("notes.ics"));
    ASSERT_TRUE(put(notACalendar, "shopping: milk, bread\n"));
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QStringList& options : {
             QStringList{"--sise", "3440x1440"}, QStringList{"--size", "100x100"},
             QStringList{"--size", "9000x9000"}, QStringList{"--size", "1600x"},
             QStringList{"--size", "junk"}, QStringList{"--text"},
             QStringList{"--calendar", dir.filePath(QStringLiteral("missing.ics"))},
             QStringList{"--calendar", notACalendar},
             QStringList{"--calendar", server.url(QStringLiteral("gone.ics")).toString()},
             QStringList{"--calendar", "ftp://example.org/c.ics"},
             QStringList{"--calendar", "desktop"}, // no session bus, so no calendar service
         }) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const Exit exit =
            runPallimar(QStringList{QStringLiteral("--export"), QStringLiteral("2026-12-16"), out} + options);
        EXPECT_EQ(exit.status, 2);
        EXPECT_TRUE(exit.errors.startsWith(QStringLiteral("pallimar: "))) << exit.errors.toStdString();
        EXPECT_EQ(exit.errors.count(u'\n'), 1) << exit.errors.toStdString();
        EXPECT_EQ(contents(out), "yesterday's picture");
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
    // The address is named without the part that lets anyone read it.
    const Exit gone = runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16"), out,
                                   QStringLiteral("--calendar"),
                                   server.url(QStringLiteral("private-a1b2/gone.ics")).toString()});
    EXPECT_TRUE(
        gone.errors.startsWith(QStringLiteral("pallimar: cannot read the calendar http://127.0.0.1:%1/…: ")
                                   .arg(server.url().port())))
        << gone.errors.toStdString();
    EXPECT_FALSE(gone.errors.contains(QStringLiteral("a1b2")));
}

// A forgotten output file is a usage error (status 2), never a start of the tray program.
TEST(ExportProgram, AForgottenFileShowsTheUsage) {
    fakes::TempHome home;
    const Exit exit = runPallimar({QStringLiteral("--export"), QStringLiteral("2026-12-16")});
    EXPECT_EQ(exit.status, 2);
    EXPECT_TRUE(exit.errors.startsWith(QStringLiteral("Usage: pallimar\n"))) << exit.errors.toStdString();
}

TEST(ExportCommand, RendersTheFixedExportWallpaper) {
    const QDateTime midnight(QDate(2026, 12, 16), QTime(0, 0), QTimeZone("Europe/Warsaw"));
    const WallpaperRequest request =
        wallpaperRequest({midnight, Appearance::Dark, QStringLiteral("ocean"), QStringLiteral("de")});
    EXPECT_EQ(request.date, midnight);
    EXPECT_EQ(request.width, 2560);
    EXPECT_EQ(request.height, 1600);
    EXPECT_TRUE(request.gradient);
    EXPECT_EQ(request.palette, "ocean");
    EXPECT_EQ(request.appearance, Appearance::Dark);
    EXPECT_EQ(request.texture, "grain");
    EXPECT_TRUE(request.grainEnabled);
    EXPECT_EQ(request.highlight, Highlight::Filled);
    EXPECT_EQ(request.customText, "");
    EXPECT_EQ(request.language, "de");
    EXPECT_EQ(request.fourthContent, FourthColumnContent::text);
    EXPECT_TRUE(request.events.isEmpty());
    EXPECT_EQ(request.timeZone, QTimeZone("Europe/Warsaw"));
}
