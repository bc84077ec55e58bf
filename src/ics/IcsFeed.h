#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "core/AppError.h"
#include "ics/IcsError.h"

#include <QByteArrayView>
#include <QList>

#include <memory>

namespace pallimar {

// One iCalendar (ICS) feed, parsed once when it arrives and asked for a day's events as often as needed.
//
//   Result<IcsFeed> feed = IcsFeed::parse(bytes);   // refuses a malformed, oversized or crowded feed
//   QList<AgendaEvent> today = feed->eventsOn(CalendarDay::today(clock));
//
// Recurrences (RRULE, RDATE, EXDATE, EXRULE) are expanded by libical; an instance moved or changed
// (RECURRENCE-ID) replaces the one it overrides, matched by UID; cancelled events and instances are left
// out. All-day dates and floating times are read in the day's zone; TZIDs resolve as IANA names, as
// Windows names (the CLDR mapping Qt carries) or through the feed's own VTIMEZONE. An event is returned on
// every day it overlaps, as the other sources do. Text from the feed is untrusted: control characters
// are removed and titles bounded. A copy is cheap (the parsed feed is shared and never changed).
class IcsFeed {
public:
    static constexpr qsizetype maxBytes = 20 * 1024 * 1024;
    static constexpr int maxComponents = 100000;

    // Errors are IcsErrorCode's tooLarge, tooManyComponents and malformed.
    static Result<IcsFeed> parse(QByteArrayView bytes);

    // The events overlapping `day`, each with the feed's UID, in no particular order (the agenda sorts).
    QList<AgendaEvent> eventsOn(const CalendarDay& day) const;

    // Events defined in the feed, recurring ones counted once.
    qsizetype eventCount() const;

    struct Data;

private:
    explicit IcsFeed(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> data_;
};

} // namespace pallimar
