#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "google/GoogleCalendarError.h"
#include "google/GoogleCalendarPayloads.h"
#include "google/GoogleOAuth.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace pallimar {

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
    virtual void events(const QStringList& calendarIDs, const CalendarDay& day,
                        Completion<QList<AgendaEvent>> done) = 0;
    // Forgets the stored credentials and revokes the grant where possible.
    virtual void disconnect(Completion<void> done) = 0;
};

} // namespace pallimar
