#include "app/ExportCalendars.h"

#include "app/PrivateModule.h"

#include <QUrl>

namespace pallimar {

ExportEvents loadExportEvents(const QStringList& sources, const CalendarDay& day) {
    const std::expected<void*, QString> entry =
        privateModuleEntry(PALLIMAR_CALENDARS_MODULE, exportEventsEntryName);
    if (!entry)
        return std::unexpected(CalendarSourceError{
            shownSource(sources.value(0)),
            platformError(QStringLiteral("instalacja jest niekompletna: %1"), {entry.error()})});
    ExportEvents result;
    reinterpret_cast<ExportEventsEntry*> (*entry)(sources, day, result);
    return result;
}

QString shownSource(const QString& source) {
    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("webcal")))
        return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                            QUrl::RemoveFragment) +
               QStringLiteral("/…");
    return source;
}

} // namespace pallimar
