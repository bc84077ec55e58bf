#include "app/ExportCommand.h"

#include "CommandLineHelp.h" // generated

#include "app/ExportOptions.h"
#include "calendar/SystemClock.h"
#include "core/FileSystem.h"
#include "core/Resources.h"
#include "core/SettingsStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "render/FontSetup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallimar {
namespace {

constexpr int exported = 0;
constexpr int failed = 1;
constexpr int misused = 2;

// Written as a plain write writes: through links into their target, into a file that must stay the same
// file where it is, and never into a file the user may not write. Otherwise the picture is written beside
// the file and renamed over it, so a failure never leaves a partial picture.
Status writeFile(const QString& path, const QByteArray& bytes) {
    const bool standardOutput = path == QLatin1String("-");
    const auto reported = [&](Status written) -> Status {
        if (written)
            return {};
        const int error = written.error().code;
        if (standardOutput)
            return failure(platformDomain, error,
                           QStringLiteral("Nie udało się zapisać na standardowe wyjście: %1"),
                           {systemErrorText(error)});
        return systemFailure(QStringLiteral("Nie udało się zapisać pliku %1: %2"), path, error);
    };
    if (standardOutput)
        return reported(writeToDescriptor(STDOUT_FILENO, bytes, path));

    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    if (::stat(name.constData(), &target) != 0)
        return reported(writeFileThroughLinks(path, bytes, 0666));
    // A pipe or a device (/dev/stdout, a FIFO) is written to: renaming a new file over it would replace
    // the device rather than write to it.
    if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
        return reported(writeFileInPlace(path, bytes));
    if (S_ISREG(target.st_mode)) {
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
            return reported(failure(platformDomain, errno, {}));
        // A file with other names (hard links) or of another owner stays that file: a new one renamed
        // over it would part it from its other names, or take it from its owner.
        if (target.st_nlink > 1 || target.st_uid != ::geteuid())
            return reported(writeFileInPlace(path, bytes));
    }
    Status written = writeFileThroughLinks(path, bytes, 0666);
    // A folder that takes no new names may still hold a file the user can write: written where it is.
    if (!written && S_ISREG(target.st_mode) &&
        (written.error().code == EACCES || written.error().code == EPERM))
        written = writeFileInPlace(path, bytes);
    return reported(written);
}

} // namespace

WallpaperRequest wallpaperRequest(const ExportRequest& request) {
    WallpaperRequest wallpaper;
    wallpaper.date = request.date;
    wallpaper.width = request.size.width();
    wallpaper.height = request.size.height();
    wallpaper.gradient = true;
    wallpaper.palette = request.palette;
    wallpaper.appearance = request.appearance;
    wallpaper.texture = QStringLiteral("grain");
    wallpaper.grainEnabled = true;
    wallpaper.highlight = request.highlight;
    wallpaper.customText = request.customText;
    wallpaper.language = request.language;
    wallpaper.fourthContent = request.fourthContent;
    wallpaper.events = request.events;
    wallpaper.timeZone = request.date.timeZone();
    return wallpaper;
}

std::optional<QDateTime> parseExportDate(const QString& text, const QTimeZone& zone) {
    // QDate::fromString alone would take one-digit months and days.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    // Where the clocks skip midnight, the day starts at its first instant, as the calendar's day does.
    if (const QDateTime start = day.startOfDay(zone); start.isValid())
        return start;
    // A day the zone skipped entirely (Samoa's 2011-12-30) has no instant there: it is drawn as the
    // calendar day it is, in UTC.
    return day.startOfDay(QTimeZone::utc());
}

QString commandLineHelp() {
    return QString::fromUtf8(commandLineHelpText);
}

QString commandLineUsage() {
    const QString help = commandLineHelp();
    return help.left(help.indexOf(QLatin1String("\n\n")) + 1);
}

QString commandLineVersion() {
    return QStringLiteral("Pallimar %1\n").arg(QLatin1String(programVersion));
}

std::optional<int> exportWallpaper(const QStringList& arguments, const ExportContext& context) {
    if (arguments.size() < 2 || arguments[1] != QLatin1String("--export"))
        return std::nullopt;
    if (arguments.size() < 4) {
        context.errors << commandLineUsage();
        context.errors.flush();
        return misused;
    }
    const QString language = preferredAppLanguage(context.settings, context.preferredLanguages);
    const auto say = [&](const QString& line) {
        context.errors << line << '\n';
        context.errors.flush();
    };
    const Result<ExportOptions> options = parseExportOptions(arguments.mid(4));
    if (!options) {
        say(QStringLiteral("pallimar: ") + describe(options.error(), language));
        return misused;
    }
    const std::optional<QDateTime> date = parseExportDate(arguments[2], context.timeZone);
    if (!date) {
        say(tr(QStringLiteral("Nieprawidłowa data"), language));
        return failed;
    }
    ExportRequest request{.date = *date,
                          .appearance = options->appearance,
                          .palette = options->palette,
                          .language = options->language.value_or(language),
                          .size = options->size,
                          .highlight = options->highlight,
                          .customText = options->text.value_or(QString())};
    if (!options->calendars.isEmpty()) {
        request.fourthContent = options->text ? FourthColumnContent::both : FourthColumnContent::calendar;
        const ExportEvents events =
            context.loadEvents(options->calendars, CalendarDay(*date, date->timeZone()));
        if (!events) {
            say(QStringLiteral("pallimar: ") +
                tr(QStringLiteral("nie można odczytać kalendarza %1: %2"), language)
                    .arg(events.error().source, describe(events.error().reason, language)));
            return misused;
        }
        request.events = *events;
    }

    Status written;
    if (const Result<QByteArray> png = context.render(request))
        written = writeFile(arguments[3], *png);
    else
        written = std::unexpected(png.error());
    if (!written) {
        say(describe(written.error(), language));
        return failed;
    }
    return exported;
}

std::optional<int> exportWallpaperIfRequested(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--export") != 0)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    if (const std::optional<ExportQuestion> question = exportQuestion(arguments.mid(2))) {
        QTextStream(stdout) << (*question == ExportQuestion::help ? commandLineHelp() : commandLineVersion());
        return exported;
    }
    QTextStream errors(stderr);
    // Qt names files by text: a name whose bytes are not text would name another file.
    if (argc >= 4 && QFile::encodeName(arguments[3]) != QByteArrayView(argv[3])) {
        errors << tr(QStringLiteral(
                         "Nie udało się zapisać pliku %1: nazwa nie jest poprawnym tekstem UTF-8."),
                     storedAppLanguage())
                      .arg(arguments[3])
               << '\n';
        return failed;
    }
    // Fonts and painting need a GUI application, but an export shows nothing: it runs the same with or
    // without a display. Qt sees only the program name, so no argument is taken for one of its options.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks into the runtime folder while it starts and, where there is none (root, su, cron), makes
    // /tmp/runtime-$USER that stays behind. The export needs none: Qt gets a temporary one that goes
    // away with the export.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/pallimar-runtime-XXXXXX"));
        qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    }
    // Standard error carries only the export's own messages, so scripts can rely on it; Qt's notes about
    // the session are not the user's concern here.
    static QtMessageHandler qtHandler = nullptr;
    qtHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if ((type == QtCriticalMsg || type == QtFatalMsg) && qtHandler)
                qtHandler(type, context, text);
        });
    // Inter covers every text an export draws, so fontconfig needs nothing else.
    useOnlyTheWallpaperTypeface();
    const std::unique_ptr<JsonSettingsStore> settings =
        JsonSettingsStore::open(JsonSettingsStore::defaultPath());
    // The application only once there is something to fetch or draw: a usage error needs none.
    int qtArgc = 1;
    std::optional<QGuiApplication> app;
    const auto application = [&] {
        if (!app)
            app.emplace(qtArgc, argv);
    };
    const ExportContext context{*settings,
                                systemPreferredLanguages(),
                                systemTimeZone(),
                                [&](const ExportRequest& request) {
                                    application();
                                    return render(wallpaperRequest(request), Resources::forExecutable());
                                },
                                errors,
                                [&](const QStringList& sources, const CalendarDay& day) {
                                    application();
                                    return loadExportEvents(sources, day);
                                }};
    return exportWallpaper(arguments, context);
}

std::optional<int> answerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView word(argv[i]);
        if (word == "--help" || word == "-h") {
            QTextStream(stdout) << commandLineHelp();
            return exported;
        }
        if (word == "--version") {
            QTextStream(stdout) << commandLineVersion();
            return exported;
        }
        // A lone "-" is a name, as for most tools, not an option.
        if (word.startsWith('-') && word.size() > 1) {
            QTextStream(stderr) << QStringLiteral("pallimar: ")
                                << tr(QStringLiteral("nieznana opcja %1, zobacz --help"), storedAppLanguage())
                                       .arg(QFile::decodeName(argv[i]))
                                << '\n'
                                << commandLineUsage();
            return misused;
        }
    }
    return std::nullopt;
}

} // namespace pallimar
