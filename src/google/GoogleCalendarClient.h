#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "google/GoogleCalendarError.h"
#include "google/GoogleCalendarPayloads.h"
#include "google/GoogleOAuth.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

namespace pallimar {

// One day's agenda of the selected calendars, and those of them that could not be read for it
// (deleted, or no longer shared with the user).
struct GoogleAgenda {
    // Implicit: an agenda every calendar of which was read.
    GoogleAgenda(QList<AgendaEvent> events = {}, QStringList unreadable = {})
        : events(std::move(events))
        , unreadable(std::move(unreadable)) {}

    QList<AgendaEvent> events;
    QStringList unreadable;

    friend bool operator==(const GoogleAgenda&, const GoogleAgenda&) = default;
};

// What the calendar controller asks of the Google client. Every completion runs later, on the main
// thread, and not at all once the client is gone.
class GoogleCalendarClient {
public:
    template <typename T> using Completion = std::function<void(GoogleResult<T>)>;

    virtual ~GoogleCalendarClient() = default;

    // Whether usable stored credentials exist.
    virtual void hasConnection(Completion<bool> done) = 0;
    // Exchanges a finished browser sign-in for tokens and stores them.
    virtual void authorize(const GoogleAuthorization& authorization, Completion<void> done) = 0;
    virtual void calendars(Completion<QList<GoogleCalendarEntry>> done) = 0;
    // A calendar that cannot be read is left out; only when none can is the whole call a failure.
    virtual void events(const QStringList& calendarIDs, const CalendarDay& day,
                        Completion<GoogleAgenda> done) = 0;
    // Forgets the stored credentials and revokes the grant where possible.
    virtual void disconnect(Completion<void> done) = 0;
};

} // namespace pallimar
