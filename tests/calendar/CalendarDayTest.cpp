/*
 * Checks how an instant and a zone become a civil day with a start and an end, how such days
 * compare, and how date text and weekdays are read. Instants are often given in UTC or close to
 * midnight, so a result computed in the wrong zone lands on the wrong date. Days with a clock
 * change are included because there neither a 24-hour length nor a start at 00:00 can be assumed.
 */
#include "calendar/CalendarDay.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

const QTimeZone warsaw("Europe/Warsaw");
// Its clocks jumped from 00:00 to 01:00 on 2018-11-04, so that day had no midnight.
const QTimeZone saoPaulo("America/Sao_Paulo");

// The time defaults to midnight. For São Paulo's 2018-11-04, which has none, the expected values
// pass hour 1 instead.
QDateTime local(const QTimeZone& zone, int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

} // namespace

TEST(CalendarDay, SpansOneCalendarDayWhateverItsLength) {
    struct Case {
        QTimeZone zone;
        QDateTime now;
        QDateTime start;
        int hours;
    };
    // The hours follow the clock changes: Warsaw skips an hour on 30 March 2025 (23) and repeats
    // one on 26 October (25). 22:30 UTC on 1 June is 00:30 on 2 June in Warsaw, at UTC+2.
    const Case cases[] = {
        {warsaw, local(warsaw, 2025, 3, 30, 12), local(warsaw, 2025, 3, 30), 23},
        {warsaw, local(warsaw, 2025, 10, 26, 12), local(warsaw, 2025, 10, 26), 25},
        {warsaw, local(warsaw, 2025, 6, 1, 0, 0, 0), local(warsaw, 2025, 6, 1), 24},
        {warsaw, local(warsaw, 2025, 6, 1, 23, 59, 59), local(warsaw, 2025, 6, 1), 24},
        // The same instant is another civil day in another zone.
        {warsaw, local(QTimeZone::utc(), 2025, 6, 1, 22, 30), local(warsaw, 2025, 6, 2), 24},
        {saoPaulo, local(saoPaulo, 2018, 11, 4, 15), local(saoPaulo, 2018, 11, 4, 1), 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        const CalendarDay day(c.now, c.zone);
        EXPECT_EQ(day.start(), c.start);
        // secsTo counts elapsed time, so a 23-hour day gives 82800 seconds and end() must be the
        // start of the next day.
        EXPECT_EQ(day.start().secsTo(day.end()), c.hours * 3600);
        EXPECT_EQ(day.timeZone().id(), c.zone.id());
    }
}

TEST(CalendarDay, EqualOnlyForTheSameDayInTheSameZone) {
    const CalendarDay morning(local(warsaw, 2026, 12, 16, 0, 0, 0), warsaw);
    EXPECT_EQ(morning, CalendarDay(local(warsaw, 2026, 12, 16, 23, 59, 59), warsaw));
    // Midnight belongs to the day it opens, so the end of a day lies outside it.
    EXPECT_FALSE(morning == CalendarDay(local(warsaw, 2026, 12, 17), warsaw));
    // London and UTC share every instant of a winter day, but they are different zones.
    const QTimeZone london("Europe/London");
    EXPECT_FALSE(CalendarDay(local(london, 2026, 12, 16), london) ==
                 CalendarDay(local(london, 2026, 12, 16), QTimeZone("UTC")));
}

TEST(CalendarDay, TodayComesFromTheClockAndItsZone) {
    fakes::FakeClock clock(local(QTimeZone::utc(), 2026, 12, 16, 23, 30), warsaw);
    // 23:30 UTC is already 00:30 on the 17th in Warsaw, so taking the date from the UTC instant
    // would give the 16th.
    EXPECT_EQ(CalendarDay::today(clock), CalendarDay(local(warsaw, 2026, 12, 17, 12), warsaw));
}

TEST(CalendarDay, DateReadsOnlyStrictIsoDatesAsTheStartOfThatDayInItsZone) {
    // This day lends only its zone: the dates read below lie in other months and years.
    const CalendarDay day(local(warsaw, 2026, 12, 16), warsaw);
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2025-02-28", local(warsaw, 2025, 2, 28)},
        {"2024-02-29", local(warsaw, 2024, 2, 29)},
        {"2025-03-30", local(warsaw, 2025, 3, 30)},
        {"2025-02-29", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"29.02.2024", std::nullopt},
        {"2026-1-5", std::nullopt},
        {"26-01-05", std::nullopt},
        {"2026-01-05x", std::nullopt},
        {"2026-01-05\n", std::nullopt},
        {" 2026-01-05", std::nullopt},
        {"2026-01-05T00:00:00", std::nullopt},
        {"٢٠٢٦-٠١-٠٥", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(day.date(QString::fromUtf8(c.text)), c.expected);
    }
    const CalendarDay brazil(local(saoPaulo, 2018, 11, 1), saoPaulo);
    // The start of a day without midnight is its first existing time, 01:00.
    EXPECT_EQ(brazil.date(u"2018-11-04"), local(saoPaulo, 2018, 11, 4, 1));
}

TEST(CalendarNow, SplitsInstantsInTheClocksZoneWithSundayAsWeekdayOne) {
    const fakes::FakeClock clock(local(QTimeZone::utc(), 2026, 12, 16), warsaw);
    const Calendar calendar = calendarNow(clock);
    EXPECT_EQ(calendar.timeZone.id(), warsaw.id());
    // 23:30 UTC on the 19th is 00:30 on the 20th in Warsaw.
    EXPECT_EQ(calendar.date(local(QTimeZone::utc(), 2026, 12, 19, 23, 30)), QDate(2026, 12, 20));
    EXPECT_EQ(Calendar::firstWeekday, 2);
    // QDate::dayOfWeek counts Monday as 1 and Sunday as 7, so its result can't be used here
    // unconverted. In this numbering a firstWeekday of 2 is Monday.
    EXPECT_EQ(Calendar::weekday(QDate(2026, 12, 20)), 1); // Sunday
    EXPECT_EQ(Calendar::weekday(QDate(2026, 12, 21)), 2); // Monday
    EXPECT_EQ(Calendar::weekday(QDate(2026, 12, 26)), 7); // Saturday
}
