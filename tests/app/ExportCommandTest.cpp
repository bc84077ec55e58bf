#include "app/ExportCommand.h"

#include "ExportFiles.h"

#include "support/MemorySettingsStore.h"
#include "support/TempHome.h"
#include "support/WriteProtectedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pallimar;
using fakes::contents;
using fakes::put;

namespace {

// Not a real picture: the bytes must reach the file unchanged, whatever they are. At 9 bytes it is
// shorter than the 44-byte text the tests put in existing files, so an export that did not cut the
// old content off would leave a tail and fail the comparison.
const QByteArray fakePng("PNG bytes");

// Runs the export against a renderer that records what it was asked for.
struct ExportRun {
    fakes::MemorySettingsStore settings;
    QStringList preferredLanguages{QStringLiteral("en-GB")};
    QTimeZone zone{"Europe/Warsaw"};
    std::optional<Result<QByteArray>> renderResult;
    std::vector<ExportRequest> requests;
    QString errors;
    ExportEvents events;
    std::vector<std::pair<QStringList, CalendarDay>> eventQueries;

    std::optional<int> operator()(const QStringList& arguments) {
        QTextStream stream(&errors);
        const ExportContext context{settings,
                                    preferredLanguages,
                                    zone,
                                    [this](const ExportRequest& request) -> Result<QByteArray> {
                                        requests.push_back(request);
                                        return renderResult.value_or(fakePng);
                                    },
                                    stream,
                                    [this](const QStringList& sources, const CalendarDay& day) {
                                        eventQueries.emplace_back(sources, day);
                                        return events;
                                    }};
        return exportWallpaper(arguments, context);
    }
};

// Puts the program path first, as in a real argument list, so command({"--export"}) has the option
// at index 1.
QStringList command(std::initializer_list<QString> rest) {
    QStringList arguments{QStringLiteral("/usr/bin/pallimar")};
    arguments.append(rest);
    return arguments;
}

} // namespace

TEST(ExportCommand, DoesNothingUnlessAskedWithEnoughArguments) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    // In turn: no arguments, the wrong letter case, a single dash, and the right option in second
    // place. The option counts only when spelled exactly and placed directly after the program
    // path.
    for (const QStringList& arguments :
         {command({}), command({"--Export", "2026-12-16", out}),
          command({"-export", "2026-12-16", out, "dark"}), command({"x", "--export", "2026-12-16", out})}) {
        ExportRun run;
        EXPECT_EQ(run(arguments), std::nullopt) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.requests.empty());
        EXPECT_TRUE(run.errors.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(out));
}

// A forgotten date or file is a usage error, not a request for the tray program.
TEST(ExportCommand, MissingDateOrFileShowsTheUsage) {
    for (const QStringList& arguments : {command({"--export"}), command({"--export", "2026-12-16"})}) {
        ExportRun run;
        EXPECT_EQ(run(arguments), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.requests.empty());
        EXPECT_TRUE(run.errors.startsWith("Usage: pallimar\n")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(
            "pallimar --export YYYY-MM-DD OUTPUT.png [APPEARANCE [PALETTE]] [OPTIONS]\n"));
        EXPECT_FALSE(run.errors.contains("\n\n"));
    }
}

// The help names every appearance and palette by the id the command takes, and the exit statuses.
TEST(ExportCommand, HelpListsEveryIdAndExitStatus) {
    const QStringList lines = commandLineHelp().split(u'\n');
    const auto listed = [&](const QString& id) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("  ") + id + QStringLiteral(" ")) ||
                   line == QStringLiteral("  ") + id;
        });
    };
    for (Appearance appearance : allAppearances)
        EXPECT_TRUE(listed(rawValue(appearance))) << rawValue(appearance).toStdString();
    for (const Palette& palette : palettes)
        EXPECT_TRUE(listed(QString::fromLatin1(palette.id))) << palette.id;
    for (const char* status : {"0", "1", "2"})
        EXPECT_TRUE(listed(QString::fromLatin1(status))) << status;
    for (const char* option : {"--size", "--text", "--calendar", "--language", "--highlight"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QLatin1String("  ") + option);
        })) << option;
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

TEST(ExportCommand, AppearanceAndPaletteFallBackSilently) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    struct Case {
        QStringList extra;
        Appearance appearance;
        QString palette;
    };
    // Ids match by exact case: "Dark" gives Vivid and "Ocean" gives seasonal. Each argument falls
    // back by itself, so "light" survives an unknown palette, and whatever follows the palette is
    // ignored. None of this changes the status or prints anything.
    for (const Case& c :
         {Case{{}, Appearance::Vivid, "seasonal"}, Case{{"dark"}, Appearance::Dark, "seasonal"},
          Case{{"Dark"}, Appearance::Vivid, "seasonal"},
          Case{{"light", "no-such-palette"}, Appearance::Light, "seasonal"},
          Case{{"colorful", "Ocean"}, Appearance::Colorful, "seasonal"},
          Case{{"vivid", "retro-petrol", "ignored", "too"}, Appearance::Vivid, "retro-petrol"}}) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        ExportRun run;
        EXPECT_EQ(run(command({"--export", "2026-12-16", out}) + c.extra), 0);
        ASSERT_EQ(run.requests.size(), 1u);
        EXPECT_EQ(run.requests[0].appearance, c.appearance);
        EXPECT_EQ(run.requests[0].palette, c.palette);
        EXPECT_EQ(run.requests[0].language, "en");
        // The day starts at midnight in the run's zone, not in UTC: Warsaw is an hour ahead in
        // December, so this instant is 23:00 UTC on the 15th.
        EXPECT_EQ(run.requests[0].date, QDateTime(QDate(2026, 12, 16), QTime(0, 0), run.zone));
        EXPECT_TRUE(run.errors.isEmpty());
        EXPECT_EQ(contents(out), fakePng);
    }
}

// Options follow positions 4 and 5, which stay the appearance and palette unless an option takes their
// place; words that are neither stay ignored.
TEST(ExportCommand, OptionsShapeTheWallpaper) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    const AgendaEvent standUp{QStringLiteral("a"), QStringLiteral("Stand-up"),
                              QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone("Europe/Warsaw")),
                              QDateTime(QDate(2026, 12, 16), QTime(9, 15), QTimeZone("Europe/Warsaw"))};
    struct Case {
        QStringList extra;
        Appearance appearance = Appearance::Vivid;
        QString palette = QStringLiteral("seasonal");
        QSize size{2560, 1600};
        Highlight highlight = Highlight::Filled;
        QString language = QStringLiteral("en");
        FourthColumnContent content = FourthColumnContent::text;
        QString text = {};
        QStringList sources = {};
    };
    for (const Case& c : {
             Case{.extra = {}},
             Case{.extra = {"--size", "3440x1440"}, .size = {3440, 1440}},
             Case{
                 .extra = {"dark", "--size=1600X1000"}, .appearance = Appearance::Dark, .size = {1600, 1000}},
             Case{.extra = {"--size", "8000x5000"}, .size = {8000, 5000}},
             Case{.extra = {"--size", "1600x25000"}, .size = {1600, 25000}},
             Case{.extra = {"dark", "ocean", "stray", "--highlight", "outline", "words"},
             .appearance = Appearance::Dark,
             .palette = "ocean",
             .highlight = Highlight::Outline},
             Case{.extra = {"--text", "Hello", "--language", "fr"}, .language = "fr", .text = "Hello"},
             Case{.extra = {"--text=", "--language=pl"}, .language = "pl"},
             Case{.extra = {"--calendar", "a.ics", "--calendar=https://example.org/c.ics"},
             .content = FourthColumnContent::calendar,
             .sources = {"a.ics", "https://example.org/c.ics"}},
             Case{.extra = {"light", "--calendar", "desktop", "--text", "--size"},
             .appearance = Appearance::Light,
             .content = FourthColumnContent::both,
             .text = "--size",
             .sources = {"desktop"}},
         }) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        ExportRun run;
        run.events = QList<AgendaEvent>{standUp};
        EXPECT_EQ(run(command({"--export", "2026-12-16", out}) + c.extra), 0) << run.errors.toStdString();
        ASSERT_EQ(run.requests.size(), 1u);
        const WallpaperRequest request = wallpaperRequest(run.requests[0]);
        EXPECT_EQ(request.appearance, c.appearance);
        EXPECT_EQ(request.palette, c.palette);
        EXPECT_EQ(QSize(request.width, request.height), c.size);
        EXPECT_EQ(request.highlight, c.highlight);
        EXPECT_EQ(request.language, c.language);
        EXPECT_EQ(request.fourthContent, c.content);
        EXPECT_EQ(request.customText, c.text);
        EXPECT_TRUE(request.gradient && request.grainEnabled);
        if (c.sources.isEmpty()) {
            EXPECT_TRUE(run.eventQueries.empty());
            EXPECT_TRUE(request.events.isEmpty());
        } else {
            ASSERT_EQ(run.eventQueries.size(), 1u);
            EXPECT_EQ(run.eventQueries[0].first, c.sources);
            EXPECT_EQ(run.eventQueries[0].second,
                      CalendarDay(QDateTime(QDate(2026, 12, 16), QTime(12, 0), run.zone), run.zone));
            EXPECT_EQ(request.events, QList<AgendaEvent>{standUp});
        }
    }
}

// Wrong usage is one line saying why, in the interface language, status 2; nothing is drawn or written,
// and a file already there stays as it was.
TEST(ExportCommand, WrongUsageSaysWhyInOneLineAndWritesNothing) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    ASSERT_TRUE(put(out, "the picture from yesterday"));
    struct Case {
        QStringList extra;
        QString message = {}; // in English; only the first line of each kind is checked word for word
        const char* date = "2026-12-16";
    };
    const QString sizeRule =
        QStringLiteral(": give WIDTHxHEIGHT, at least 1600x1000 and at most 40 million pixels");
    for (const Case& c : {
             Case{{"--sise", "3440x1440"}, "unknown option --sise, see --help"},
             Case{{"dark", "--"}, "unknown option --, see --help"},
             Case{{"--verbose=yes"}, "unknown option --verbose, see --help"},
             Case{{"--bogus"}, "unknown option --bogus, see --help", "2026-02-30"},
             Case{{"--size", "100x100"}, "invalid size “100x100”" + sizeRule},
             Case{{"--size", "9000x9000"}, "invalid size “9000x9000”" + sizeRule},
             Case{{"--size", "1600x"}, "invalid size “1600x”" + sizeRule},
             Case{{"--size", "junk"}, "invalid size “junk”" + sizeRule},
             Case{{"--size", "1599x1000"}},
             Case{{"--size", "1600x999"}},
             Case{{"--size", "8001x5000"}},
             Case{{"--size", "-1600x1000"}},
             Case{{"--size", "1600x1000x2"}},
             Case{{"--size", "99999999999x99999999999"}},
             Case{{"--size", "1600 x 1000"}},
             Case{{"--size="}},
             Case{{"--text"}, "option --text needs a value"},
             Case{{"--size", "2000x1200", "--calendar"}, "option --calendar needs a value"},
             Case{{"--calendar="}, "option --calendar needs a value"},
             Case{{"--language", "es"}, "invalid value for --language: “es” (allowed: pl, en, de, fr)"},
             Case{{"--highlight", "Filled"},
                  "invalid value for --highlight: “Filled” (allowed: filled, outline)"},
         }) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        ExportRun run;
        EXPECT_EQ(run(command({"--export", QString::fromLatin1(c.date), out}) + c.extra), 2);
        EXPECT_TRUE(run.errors.startsWith("pallimar: ")) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count(u'\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.endsWith(u'\n'));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(run.errors, "pallimar: " + c.message + '\n');
        }
        EXPECT_TRUE(run.requests.empty());
        EXPECT_TRUE(run.eventQueries.empty());
    }
    EXPECT_EQ(contents(out), "the picture from yesterday");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.png"});

    ExportRun german;
    german.preferredLanguages = {QStringLiteral("de-DE")};
    EXPECT_EQ(german(command({"--export", "2026-12-16", out, "--size", "1600x"})), 2);
    EXPECT_EQ(german.errors,
              "pallimar: ungültige Größe „1600x“: BREITExHÖHE angeben, mindestens 1600x1000 und "
              "höchstens 40 Millionen Pixel\n");
    // The interface language, not the wallpaper's: --language chooses the words on the picture.
    ExportRun french;
    french.preferredLanguages = {QStringLiteral("fr-FR")};
    EXPECT_EQ(french(command({"--export", "2026-12-16", out, "--language", "pl", "--sise"})), 2);
    EXPECT_EQ(french.errors, "pallimar: option inconnue --sise, voir --help\n");
}

// A calendar that cannot be read is wrong usage too: said in one line naming it, and nothing is drawn.
TEST(ExportCommand, ACalendarThatCannotBeReadWritesNothing) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    for (const auto& [language, expected] :
         {std::pair("en-GB", "pallimar: cannot read the calendar https://example.org/…: Could not read "
                             "/srv/c.ics: No such file or directory\n"),
          std::pair("pl-PL", "pallimar: nie można odczytać kalendarza https://example.org/…: Nie udało się "
                             "odczytać pliku /srv/c.ics: No such file or directory\n")}) {
        ExportRun run;
        run.preferredLanguages = {QString::fromLatin1(language)};
        run.events = std::unexpected(CalendarSourceError{
            QStringLiteral("https://example.org/…"),
            platformError(QStringLiteral("Nie udało się odczytać pliku %1: %2"),
                          {QStringLiteral("/srv/c.ics"), QStringLiteral("No such file or directory")})});
        EXPECT_EQ(run(command({"--export", "2026-12-16", out, "--calendar", "https://example.org/c.ics"})),
                  2);
        EXPECT_EQ(run.errors, QString::fromUtf8(expected));
        EXPECT_TRUE(run.requests.empty());
    }
    EXPECT_FALSE(QFile::exists(out));
}

// Whoever has a feed's whole address reads the calendar: a message names its scheme and host alone.
TEST(ExportCommand, MessagesShowAnAddressWithoutItsSecret) {
    for (const auto& [source, shown] : {
             std::pair{"https://calendar.example.com/private-a1b2/basic.ics?token=c3",
                       "https://calendar.example.com/…"},
             std::pair{"webcal://user:secret@example.org:8443/feed#x", "webcal://example.org:8443/…"},
             std::pair{"HTTP://example.org", "http://example.org/…"},
             // Refused for the blank pasted into it, but its path is as secret.
             std::pair{"https://example.org/private a1b2/basic.ics", "https://example.org/…"},
             std::pair{"ftp://example.org/pub/c.ics", "ftp://example.org/…"},
             std::pair{"file:///home/me/c.ics", "file:///home/me/c.ics"},
             std::pair{"/home/me/calendars/team.ics", "/home/me/calendars/team.ics"},
             std::pair{"team.ics", "team.ics"},
             std::pair{"desktop", "desktop"},
         })
        EXPECT_EQ(shownSource(QString::fromLatin1(source)), QString::fromUtf8(shown)) << source;
}

TEST(ExportCommand, DatesAreStrictRealDays) {
    const QTimeZone zone("America/Sao_Paulo");
    // Besides impossible days and other layouts, the list holds near misses a lenient parser would
    // take: a one-digit month, a space before or after, and a last digit that is a full-width six,
    // which is why the strings are read as UTF-8.
    for (const char* bad :
         {"2025-02-29", "29.02.2024", "2026-2-16", "2026-12-16 ", " 2026-12-16", "2026-13-01", "2026-12-32",
          "26-12-16", "2026/12/16", "", "20261216", "2026-12-1６"})
        EXPECT_EQ(parseExportDate(QString::fromUtf8(bad), zone), std::nullopt) << bad;
    EXPECT_EQ(parseExportDate(QStringLiteral("2024-02-29"), zone),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0), zone));
    const auto date = parseExportDate(QStringLiteral("2026-12-16"), zone);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->toTimeZone(zone).time(), QTime(0, 0));

    // Where the clocks skip midnight, the day starts when they resume.
    for (auto [zoneName, day] :
         {std::pair{"Asia/Beirut", "2026-03-29"}, std::pair{"America/Havana", "2026-03-08"}}) {
        const QTimeZone gap{QByteArray(zoneName)};
        const auto first = parseExportDate(QString::fromLatin1(day), gap);
        ASSERT_TRUE(first) << zoneName;
        EXPECT_TRUE(first->isValid()) << zoneName;
        // Local times from 00:00 up to 01:00 do not exist on these days, so 01:00 is the first
        // moment of the day; the comparison with startOfDay then pins the exact instant, not just
        // the clock reading.
        EXPECT_EQ(first->toTimeZone(gap).time(), QTime(1, 0)) << zoneName;
        EXPECT_EQ(*first, QDate::fromString(QString::fromLatin1(day), Qt::ISODate).startOfDay(gap))
            << zoneName;
    }

    // A day the zone skipped entirely is still the day drawn.
    for (auto [zoneName, day] :
         {std::pair{"Pacific/Apia", "2011-12-30"}, std::pair{"Pacific/Kiritimati", "1994-12-31"}}) {
        const auto skipped = parseExportDate(QString::fromLatin1(day), QTimeZone(QByteArray(zoneName)));
        ASSERT_TRUE(skipped) << zoneName;
        // No instant in such a zone falls on the skipped date, so the instant alone cannot carry
        // the day. The request brings its own time zone, and the date must be read in that one: 30
        // December 2011 for Apia, though clocks there went from the 29th to the 31st.
        const WallpaperRequest request =
            wallpaperRequest({*skipped, Appearance::Vivid, QStringLiteral("seasonal"), QStringLiteral("en")});
        EXPECT_EQ(request.date.toTimeZone(request.timeZone).date(), QDate::fromString(day, Qt::ISODate))
            << zoneName;
    }
}

// The message is in the language of "languageMode", or the system's when that says "system" or is absent.
TEST(ExportCommand, InvalidDateIsReportedInTheResolvedLanguageAndWritesNothing) {
    fakes::TempHome home;
    const QString out = QDir(home.path()).filePath(QStringLiteral("x.png"));
    struct Case {
        const char* date;
        std::optional<QString> languageMode;
        QStringList preferred;
        QString message;
    };
    // The last two cases set a stored language against a different preferred one, and the stored
    // one wins; the second shows that "system" takes the first preferred language.
    for (const Case& c : {Case{"2025-02-29", std::nullopt, {"en-US"}, "Invalid date\n"},
                          Case{"29.02.2024", QString("system"), {"de-DE", "en-US"}, "Ungültiges Datum\n"},
                          Case{"2025-02-29", QString("pl"), {"fr-FR"}, "Nieprawidłowa data\n"},
                          Case{"2025-02-29", QString("fr"), {"de-DE"}, "Date non valide\n"}}) {
        ExportRun run;
        if (c.languageMode) {
            ASSERT_TRUE(run.settings.setText(QStringLiteral("languageMode"), *c.languageMode));
        }
        run.preferredLanguages = c.preferred;
        // Status 1, not 2: the arguments are complete and only the date's value is wrong. It is
        // rejected before the renderer is called.
        EXPECT_EQ(run(command({"--export", QString::fromLatin1(c.date), out})), 1);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_TRUE(run.requests.empty());
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(ExportCommand, WritesRelativePathsAndReplacesAnExistingFile) {
    fakes::TempHome home;
    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    QFile old(QStringLiteral("wall.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer picture than the new one");
    old.close();
    ExportRun run;
    EXPECT_EQ(run(command({"--export", "2026-12-16", "wall.png"})), 0);
    EXPECT_EQ(contents(QDir(home.path()).filePath(QStringLiteral("wall.png"))), fakePng);
    // Hidden files are listed too, so a temporary file left beside the picture would show up.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wall.png"});
    QDir::setCurrent(previous);
}

// As a plain write: a link leads to the file that gets the picture, and a file with several names keeps
// them all.
TEST(ExportCommand, WritesThroughLinksAndKeepsOtherNames) {
    fakes::TempHome home;
    const QDir dir(home.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("pictures")));
    const auto put = [&](const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older and longer picture than the new one");
    };
    // The target is stored as given, and the system resolves a relative one from the link's own
    // folder, not from the working directory.
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData()),
                  0);
    };
    // The inode number tells whether two names lead to the same file. The struct starts zeroed, so
    // a failed stat gives 0 instead of a random number.
    const auto inode = [&](const char* name) {
        struct stat info {};
        ::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), &info);
        return info.st_ino;
    };
    put("pictures/linked.png");
    link("pictures/linked.png", "relative.png");
    put("pictures/chained.png");
    link(QFile::encodeName(dir.filePath(QStringLiteral("pictures/chained.png"))).constData(), "absolute.png");
    // Two hops, chain.png to absolute.png to pictures/chained.png, so following just one link
    // would replace absolute.png. The next link's target does not exist yet, and the export has to
    // create it inside pictures.
    link("absolute.png", "chain.png");
    link("pictures/new.png", "dangling.png");
    put("pictures/named-twice.png");
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath(QStringLiteral("pictures/named-twice.png"))).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("other-name.png"))).constData()),
              0);
    const auto twice = inode("other-name.png");

    // Pairs the path given to the command with the file that must hold the bytes afterwards.
    const struct {
        const char* written;
        const char* target;
    } cases[] = {{"relative.png", "pictures/linked.png"},
                 {"chain.png", "pictures/chained.png"},
                 {"dangling.png", "pictures/new.png"},
                 {"other-name.png", "pictures/named-twice.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ExportRun run;
        EXPECT_EQ(run(command({"--export", "2026-12-16", dir.filePath(QString::fromLatin1(c.written))})), 0)
            << run.errors.toStdString();
        EXPECT_EQ(contents(dir.filePath(QString::fromLatin1(c.target))), fakePng);
    }
    for (const char* name : {"relative.png", "absolute.png", "chain.png", "dangling.png"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(name))).isSymLink()) << name;
    // Renaming a new file over other-name.png would give that name a new inode and leave the old
    // picture under named-twice.png. The unchanged number under both names shows the existing file
    // itself was written.
    EXPECT_EQ(inode("other-name.png"), twice);
    EXPECT_EQ(inode("pictures/named-twice.png"), twice);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("pictures"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"chained.png", "linked.png", "named-twice.png", "new.png"}));
}

// A pipe (like /dev/stdout) gets the picture written into it, and stays a pipe.
TEST(ExportCommand, WritesIntoAPipeInPlace) {
    fakes::TempHome home;
    const QString pipe = QDir(home.path()).filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opened without waiting for a writer; the picture is small enough to sit in the pipe's buffer.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ExportRun run;
    // Opening a pipe for writing normally waits for a reader; the descriptor opened above is that
    // reader, so the export does not block in this single thread.
    EXPECT_EQ(run(command({"--export", "2026-12-16", pipe})), 0) << run.errors.toStdString();
    char buffer[64] = {};
    const auto received = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // A failed read returns -1, which QByteArray would take as a request to measure the text
    // itself; clamping to 0 gives an empty array.
    EXPECT_EQ(QByteArray(buffer, std::max<int>(0, int(received))), fakePng);
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_TRUE(QFileInfo(pipe).exists());
}

// A writable file in a folder that takes no new names cannot be replaced; it is written in place.
TEST(ExportCommand, WritesInPlaceWhereTheFolderIsLocked) {
    fakes::TempHome home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = QDir(folder).filePath(QStringLiteral("wall.png"));
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer picture than the new one");
    old.close();
    if (!fakes::WriteProtectedFolder::supported(folder))
        GTEST_SKIP() << "cannot write-protect a folder on this file system";
    ExportRun run;
    {
        // The guard lives only around the export, so the checks after the block run once it is
        // gone.
        fakes::WriteProtectedFolder locked(folder);
        EXPECT_EQ(run(command({"--export", "2026-12-16", out})), 0) << run.errors.toStdString();
    }
    EXPECT_EQ(contents(out), fakePng);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"wall.png"});
}

// A full disk is reported with the system's own reason, in the interface language.
TEST(ExportCommand, AFullDeviceSaysSo) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // This device can be opened but fails every write for lack of space, so the error arises while
    // writing, not while opening. Only the sentence around the reason is translated; the system's
    // text is the same in both cases.
    for (const auto& [language, expected] :
         {std::pair("en-GB", "Could not write /dev/full: No space left on device\n"),
          std::pair("de-AT", "/dev/full konnte nicht geschrieben werden: No space left on device\n")}) {
        ExportRun run;
        run.preferredLanguages = {QString::fromLatin1(language)};
        EXPECT_EQ(run(command({"--export", "2026-12-16", "/dev/full"})), 1);
        EXPECT_EQ(run.errors, QString::fromUtf8(expected));
    }
}

// Render and write failures print the error's description and leave no file, not even a temporary one.
TEST(ExportCommand, FailuresPrintTheErrorAndLeaveNoFile) {
    fakes::TempHome home;
    const QDir dir(home.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.png")));
    const auto filesIn = [&] {
        return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = filesIn();

    // One path is already a folder and the other lies in a folder that does not exist, which the
    // export must not create. Rendering succeeds in both runs, so the failure comes from writing.
    for (const QString& out :
         {dir.filePath(QStringLiteral("folder.png")), dir.filePath(QStringLiteral("missing/x.png"))}) {
        ExportRun run;
        EXPECT_EQ(run(command({"--export", "2026-12-16", out})), 1);
        // Only the start is compared, since the reason after the path differs between the two
        // cases.
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Could not write ") + out))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.endsWith('\n'));
    }

    ExportRun texture;
    texture.preferredLanguages = {QStringLiteral("fr-FR")};
    // The error carries a Polish message, yet the French text is expected: the words are chosen by
    // the error's domain and code, and the message inside it is not printed as it stands.
    texture.renderResult = std::unexpected(
        AppError{"Orvelle", 3, "Brakuje pliku tekstury. Zainstaluj ponownie pełną paczkę aplikacji."});
    EXPECT_EQ(texture(command({"--export", "2026-12-16", dir.filePath(QStringLiteral("x.png"))})), 1);
    EXPECT_EQ(texture.errors,
              "Fichier de texture manquant. Réinstallez le paquet complet de l’application.\n");

    ExportRun encoding;
    // With no message of its own, this error gets the general sentence, which names its domain and
    // code: "PNG" and 2.
    encoding.renderResult = std::unexpected(AppError{"PNG", 2, {}});
    EXPECT_EQ(encoding(command({"--export", "2026-12-16", dir.filePath(QStringLiteral("x.png"))})), 1);
    EXPECT_EQ(encoding.errors, "The operation could not be completed. (PNG error 2.)\n");

    // One comparison covers all four failures: folder.png must still be the only entry, hidden
    // ones included.
    EXPECT_EQ(filesIn(), before);
}
