#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pallimar {

// One calendar of the user's calendar list.
struct GoogleCalendarEntry {
    QString id;
    std::optional<QString> summary;
    std::optional<bool> primary;
    std::optional<QString> accessRole;
    std::optional<bool> deleted;

    // The summary, or the identifier when the summary is missing or empty.
    QString title() const;
    // Whether the user may read its events: not deleted, and owner, writer or reader (the default).
    bool canReadEvents() const;

    friend bool operator==(const GoogleCalendarEntry&, const GoogleCalendarEntry&) = default;
};

// One event of an events list, as Google sends it; every field may be absent.
struct GoogleEventPayload {
    struct When {
        std::optional<QString> date;     // "yyyy-MM-dd" of an all-day event
        std::optional<QString> dateTime; // RFC 3339 time stamp of a timed event
        std::optional<QString> timeZone;
    };
    struct Attendee {
        std::optional<bool> isCurrentUser;
        std::optional<QString> responseStatus;
    };

    std::optional<QString> id;
    std::optional<QString> iCalUID;
    std::optional<QString> summary;
    std::optional<QString> status;
    std::optional<QString> eventType;
    std::optional<When> start;
    std::optional<When> end;
    std::optional<QList<Attendee>> attendees;

    // The event as the wallpaper shows it on `day`, or nothing when it is cancelled, declined by the
    // user, a working location ("Home", "Office", which would start every workday's list), unreadable,
    // empty or outside the day. Every other kind, those Google adds later included, is shown. `calendarID` is
    // the identifier as selected.
    std::optional<AgendaEvent> event(const QString& calendarID, const CalendarDay& day) const;
};

// One page of a list.
template <typename Item> struct GooglePage {
    QList<Item> items;
    std::optional<QString> nextPageToken;
};

// A page is read whole or not at all: a wrong type anywhere, or an entry without "id", makes it
// unreadable. Absent and null optional keys are the same.
std::optional<GooglePage<GoogleCalendarEntry>> googleCalendarPage(const QByteArray& json);
std::optional<GooglePage<GoogleEventPayload>> googleEventPage(const QByteArray& json);

// The event identity's form of an instant: seconds since 1970 in the fewest digits that read back
// the same, whole seconds ending in ".0" ("1718056800.0", "1718056800.25").
QString googleInstantText(const QDateTime& instant);
// The title shown: white-space runs become one space, trimmed, cut to 180 user-perceived characters.
QString googleEventTitle(const QString& summary);

} // namespace pallimar
