/*
 * Turns a calendar day into the query of an events list: its bounds as UTC instants and, where one
 * can be found, a name for its time zone. The zone's own identifier is used if the tzdata folder
 * holds a file for it, else an Etc name for a fixed offset of whole hours.
 */
#include "google/GoogleEventsQuery.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdlib>

namespace pallimar {

namespace {

// Etc/GMT-14 (UTC+14) to Etc/GMT+12 (UTC−12) are the fixed zones tzdata has.
constexpr int easternmostHours = 14;
constexpr int westernmostHours = 12;

// A zone file of the tzdata folder; a POSIX rule such as "UTC0" or "EST5" is not one.
bool isTzdataName(const QString& name, const QString& zoneinfo) {
    // Keeps ".." and a leading slash out before the name becomes part of a file path.
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z][A-Za-z0-9_+-]*)*$"));
    if (!shape.match(name).hasMatch())
        return false;
    QFile file(QDir(zoneinfo).filePath(name));
    // Compiled zone files begin with these four bytes; other files in the folder do not count.
    return file.open(QIODevice::ReadOnly) && file.read(4) == "TZif";
}

QString utcText(const QDateTime& instant) {
    return instant.toUTC().toString(Qt::ISODate);
}

} // namespace

std::optional<QString> googleTimeZoneName(const QTimeZone& zone, const QDateTime& at,
                                          const QString& zoneinfo) {
    QString id = QString::fromUtf8(zone.id());
    for (const QLatin1StringView folder : {QLatin1StringView("posix/"), QLatin1StringView("right/")})
        if (id.startsWith(folder)) {
            id = id.sliced(folder.size());
            break;
        }
    if (isTzdataName(id, zoneinfo))
        return id;
    // A fixed offset cannot stand for a zone that changes its clocks.
    if (!zone.isValid() || zone.hasDaylightTime())
        return std::nullopt;
    const int offset = zone.offsetFromUtc(at);
    if (offset == 0)
        return QStringLiteral("UTC");
    const int hours = offset / 3600;
    // UTC+5:30 is 19,800 seconds, which leaves 1,800 over, so it gets no name.
    if (offset % 3600 != 0 || hours > easternmostHours || hours < -westernmostHours)
        return std::nullopt;
    // tzdata's Etc names count the other way round: UTC+3 is Etc/GMT-3.
    return QStringLiteral("Etc/GMT%1%2")
        .arg(hours > 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(hours));
}

GoogleQuery googleEventsQuery(const CalendarDay& day) {
    GoogleQuery query{
        {QStringLiteral("timeMin"), utcText(day.start())},
        {QStringLiteral("timeMax"), utcText(day.end())},
    };
    // Left out when there is no name; the bounds hold all the same, being in UTC.
    if (const auto zone = googleTimeZoneName(day.timeZone(), day.start()))
        query.append({QStringLiteral("timeZone"), *zone});
    // Ordering by start time is accepted only with recurring events expanded, so singleEvents must
    // stay "true".
    query.append({
        {QStringLiteral("singleEvents"), QStringLiteral("true")},
        {QStringLiteral("orderBy"), QStringLiteral("startTime")},
        {QStringLiteral("showDeleted"), QStringLiteral("false")},
        {QStringLiteral("maxResults"), QStringLiteral("250")},
        {QStringLiteral("maxAttendees"), QStringLiteral("1")},
        {QStringLiteral("fields"), QStringLiteral("nextPageToken,items(id,iCalUID,summary,status,eventType,"
                                                  "start,end,attendees(self,responseStatus))")},
    });
    return query;
}

} // namespace pallimar
