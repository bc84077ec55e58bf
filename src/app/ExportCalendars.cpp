/*
 * Fetches an export's calendar events through a module loaded on demand, and shortens source names
 * before they reach an error message.
 */
#include "app/ExportCalendars.h"

#include "app/PrivateModule.h"

#include <QUrl>

namespace pallimar {

ExportEvents loadExportEvents(const QStringList& sources, const CalendarDay& day) {
    const std::expected<void*, QString> entry =
        privateModuleEntry(PALLIMAR_CALENDARS_MODULE, exportEventsEntryName);
    // Nothing has been read yet, so the first source stands for all; value(0) gives an empty
    // string for an empty list.
    if (!entry)
        return std::unexpected(CalendarSourceError{
            shownSource(sources.value(0)),
            platformError(QStringLiteral("instalacja jest niekompletna: %1"), {entry.error()})});
    // The entry arrives untyped; the module's static_assert against ExportEventsEntry keeps its
    // signature matching this cast.
    auto* const eventsOf = reinterpret_cast<ExportEventsEntry*>(*entry);
    ExportEvents result;
    eventsOf(sources, day, result);
    if (!result)
        result.error().source = shownSource(result.error().source);
    return result;
}

QString shownSource(const QString& source) {
    // Read leniently: an address refused for a stray blank still has a secret path to leave out.
    const QUrl url(source, QUrl::TolerantMode);
    // A plain path or "desktop" has no host, so it falls through and is returned unchanged.
    if (url.isValid() && !url.host().isEmpty() && !url.isLocalFile())
        return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                            QUrl::RemoveFragment) +
               QStringLiteral("/…");
    return source;
}

} // namespace pallimar
