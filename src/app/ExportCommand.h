#pragma once

#include "core/AppError.h"
#include "render/Renderer.h"
#include "render/WallpaperOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

class QTextStream;

namespace pallimar {

class SettingsStore;

// One wallpaper as `pallimar --export DATE OUTPUT [APPEARANCE] [PALETTE]` asks for it.
struct ExportRequest {
    QDateTime date; // the first instant of the requested day
    Appearance appearance = Appearance::Vivid;
    QString palette;
    QString language;
};

using ExportRenderer = std::function<Result<QByteArray>(const ExportRequest&)>;

struct ExportContext {
    const SettingsStore& settings; // read for "languageMode" only
    QStringList preferredLanguages;
    QTimeZone timeZone;
    ExportRenderer render;
    QTextStream& errors;
};

// The renderer's arguments for an export: 2560 x 1600, strong gradient, grain, filled highlight, no
// custom text, the text column and no events, in the system's time zone.
WallpaperRequest wallpaperRequest(const ExportRequest& request);

// A strictly parsed yyyy-MM-dd day as its first instant in `zone` (midnight, or the end of a
// daylight-saving gap at midnight; in UTC for a day `zone` skipped entirely); nothing for any other
// text or a day the calendar does not have.
std::optional<QDateTime> parseExportDate(const QString& text, const QTimeZone& zone);

// The text of `pallimar --help` (the man page says the same), and its first paragraph, the usage.
QString commandLineHelp();
QString commandLineUsage();

// Nothing when `arguments` (program path first) ask for no export. Otherwise renders, writes the file
// ("-" is standard output) and gives the exit status: 0 written, 1 failed, with the reason on
// `context.errors`; 2 with the usage when the date or the file is missing. The file is written as a plain
// write would, through links and never over a file the user may not write; atomically, so an error
// leaves no file behind, except where the file must stay the same file (other names, another owner, a
// folder that takes no new file): there it is overwritten only once the new picture's room is reserved.
std::optional<int> exportWallpaper(const QStringList& arguments, const ExportContext& context);

// The process-level export: nothing when the command line asks for none; otherwise the exit status of
// the finished export. Call it first in main(), before any application object exists: it sets up its
// own display-less one. An output name that is not valid UTF-8 is refused (status 1): it cannot be
// written under its own bytes.
std::optional<int> exportWallpaperIfRequested(int argc, char** argv);

} // namespace pallimar
