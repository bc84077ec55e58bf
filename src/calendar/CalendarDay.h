#pragma once

#include "core/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace pallimar {

// The civil day being shown: [start, end) in a zone fixed when the day was computed, so a later change
// of the system zone leaves an existing day alone. Equal days mean "the day has not changed".
class CalendarDay {
public:
    // The day that contains `now` in `timeZone`.
    CalendarDay(const QDateTime& now, const QTimeZone& timeZone);
    // Today in the clock's current zone.
    static CalendarDay today(const Clock& clock);

    const QDateTime& start() const { return start_; }
    // Next midnight by calendar arithmetic: 23 or 25 hours after `start` on daylight-saving days.
    const QDateTime& end() const { return end_; }
    const QTimeZone& timeZone() const { return timeZone_; }

    // The first instant of a strictly written "yyyy-MM-dd" date in this day's zone; nothing for any other
    // text or for an impossible date.
    std::optional<QDateTime> date(QStringView text) const;

    friend bool operator==(const CalendarDay& a, const CalendarDay& b) {
        return a.start_ == b.start_ && a.end_ == b.end_ && a.timeZone_ == b.timeZone_;
    }

private:
    QTimeZone timeZone_;
    QDateTime start_;
    QDateTime end_;
};

// The Gregorian calendar the wallpaper reads dates through: the user's zone, weeks starting on Monday.
struct Calendar {
    // Sunday counts as 1, so Monday is 2.
    static constexpr int firstWeekday = 2;

    QTimeZone timeZone;

    // The calendar date (year, month, day) of an instant in this calendar's zone.
    QDate date(const QDateTime& instant) const { return instant.toTimeZone(timeZone).date(); }
    // 1 = Sunday … 7 = Saturday, whatever the first weekday.
    static int weekday(QDate date) { return date.dayOfWeek() % 7 + 1; }
};

// The calendar in the zone the clock reports now; ask again after the zone may have changed.
Calendar calendarNow(const Clock& clock);

} // namespace pallimar
