#pragma once

#include "calendar/CalendarDay.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace pallimar {

using GoogleQuery = QList<std::pair<QString, QString>>;

// The name Google is told the day's zone by: a tzdata name as it stands (without the "posix/" or
// "right/" folder some systems put in front), a fixed whole-hour offset as "UTC" or "Etc/GMT±N", and
// nothing for anything else (a POSIX rule with daylight saving, an odd offset), since Google refuses
// names that are not IANA names. `zoneinfo` is the tzdata folder the names are checked against.
std::optional<QString> googleTimeZoneName(const QTimeZone& zone, const QDateTime& at,
                                          const QString& zoneinfo = QStringLiteral("/usr/share/zoneinfo"));

// The events.list query of `day`'s first page; later pages add "pageToken".
GoogleQuery googleEventsQuery(const CalendarDay& day);

} // namespace pallimar
