#pragma once

#include "app/ExportCalendars.h"
#include "core/AppError.h"
#include "render/Renderer.h"
#include "render/WallpaperOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

class QTextStream;

namespace pallimar {

class SettingsStore;

// One wallpaper as `pallimar --export DATE OUTPUT [APPEARANCE] [PALETTE] [OPTION…]` asks for it.
struct ExportRequest {
    QDateTime date; // the first instant of the requested day
    Appearance appearance = Appearance::Vivid;
    QString palette;
    QString language;
    QSize size{2560, 1600};
    Highlight highlight = Highlight::Filled;
    FourthColumnContent fourthContent = FourthColumnContent::text;
    QString customText = {};
    QList<AgendaEvent> events = {}; // in display order
};

using ExportRenderer = std::function<Result<QByteArray>(const ExportRequest&)>;

struct ExportContext {
    const SettingsStore& settings; // read for "languageMode" only
    QStringList preferredLanguages;
    QTimeZone timeZone;
    ExportRenderer render;
    QTextStream& errors;
    // The day's events of the --calendar sources; asked only when there are some.
    std::function<ExportEvents(const QStringList& sources, const CalendarDay& day)> loadEvents = {};
};

// The renderer's arguments for an export: the request's size, highlight and fourth column, always the
// strong gradient and grain, in the zone of the request's date.
WallpaperRequest wallpaperRequest(const ExportRequest& request);

// A strictly parsed yyyy-MM-dd day as its first instant in `zone` (midnight, or the end of a
// daylight-saving gap at midnight; in UTC for a day `zone` skipped entirely); nothing for any other
// text or a day the calendar does not have.
std::optional<QDateTime> parseExportDate(const QString& text, const QTimeZone& zone);

// The text of `pallimar --help` (the man page says the same), and its first paragraph, the usage.
QString commandLineHelp();
QString commandLineUsage();

// The line `pallimar --version` prints.
QString commandLineVersion();

// Nothing when `arguments` (program path first) ask for no export. Otherwise renders, writes the file
// ("-" is standard output) and gives the exit status: 0 written, 1 failed, with the reason on
// `context.errors`; 2 with the usage when the date or the file is missing, and 2 with one line saying why
// for an unknown option, a value an option does not take or a calendar that cannot be read. The file is
// written as a plain write would, through links and never over a file the user may not write; atomically, so
// an error leaves no file behind, except where the file must stay the same file (other names, another owner,
// a folder that takes no new file): there it is overwritten only once the new picture's room is reserved.
std::optional<int> exportWallpaper(const QStringList& arguments, const ExportContext& context);

// The process-level export: nothing when the command line asks for none; otherwise the exit status of
// the finished export. Call it first in main(), before any application object exists: it sets up its
// own display-less one. An output name that is not valid UTF-8 is refused (status 1): it cannot be
// written under its own bytes.
std::optional<int> exportWallpaperIfRequested(int argc, char** argv);

// The command line of a program that is not exporting: the help or the version (status 0), or for any
// other option the usage (status 2); nothing when the tray program is to start.
std::optional<int> answerCommandLine(int argc, char** argv);

} // namespace pallimar
