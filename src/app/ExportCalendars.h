#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "core/AppError.h"

#include <QList>
#include <QStringList>

#include <expected>

namespace pallimar {

// A --calendar source that gave no events, and why.
struct CalendarSourceError {
    QString source; // as it may be shown (see shownSource)
    AppError reason;
};
using ExportEvents = std::expected<QList<AgendaEvent>, CalendarSourceError>;

// The day's events of the export's calendar sources (an .ics file, an http, https or webcal address, or
// "desktop"), merged as the tray program merges its sources; the first source that cannot be read ends
// the search with its error, naming the source as given. The entry of the private calendars module,
// through `result`.
using ExportEventsEntry = void(const QStringList& sources, const CalendarDay& day, ExportEvents& result);
inline constexpr const char* exportEventsEntryName = "pallimar_export_events";

// Asks the calendars module installed beside this program. Calendar formats, the network and the
// desktop's calendar service cost an export a good part of its start, so only an export with --calendar
// loads their libraries.
ExportEvents loadExportEvents(const QStringList& sources, const CalendarDay& day);

// A source as a message may show it: an address by its scheme, host and port alone, since whoever has the
// whole address (its path and query) reads the calendar; a file by its path.
QString shownSource(const QString& source);

} // namespace pallimar
