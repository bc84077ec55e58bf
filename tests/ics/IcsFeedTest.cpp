#include "ics/IcsFeed.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(PALLIMAR_ICS_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

CalendarDay dayIn(QDate date, const char* zone) {
    const QTimeZone timeZone{QByteArray(zone)};
    return CalendarDay(QDateTime(date, QTime(12, 0), timeZone), timeZone);
}

// An event as the wallpaper would read it in the day's zone: "Title 01-04 10:00–01-04 10:30".
QStringList shown(const QList<AgendaEvent>& events, const CalendarDay& day) {
    QStringList out;
    for (const AgendaEvent& event : sortedAgenda(events)) {
        const auto at = [&](const QDateTime& t) {
            return t.toTimeZone(day.timeZone()).toString("MM-dd HH:mm");
        };
        out << (event.allDay ? event.title + QStringLiteral(" all-day ") + at(event.start).left(5) + u'–' +
                                   at(event.end).left(5)
                             : event.title + u' ' + at(event.start) + u'–' + at(event.end));
    }
    return out;
}

// Each fixture shows one rule of reading a feed, on the days where the rule shows.
TEST(IcsFeed, FixturesGiveTheDaysEvents) {
    struct Case {
        const char* fixture;
        QDate date;
        const char* zone;
        QStringList expected;
    };
    const QDate jan4(2027, 1, 4);
    const QDate jan5(2027, 1, 5);
    const Case cases[] = {
        {"google.ics",
         jan4,
         "Europe/Warsaw",
         {"Team sync 01-04 10:00–01-04 10:30", "Dentist 01-04 14:00–01-04 15:00"}},
        // A Windows zone name and no VTIMEZONE: Outlook's habit.
        {"outlook.ics", jan4, "UTC", {"Budget review 01-04 08:00–01-04 09:00"}},
        {"icloud.ics", jan4, "UTC", {"Birthday all-day 01-04–01-05", "Piano lesson 01-04 17:00–01-04 18:00"}},
        {"icloud.ics", QDate(2028, 1, 4), "UTC", {"Birthday all-day 01-04–01-05"}},
        {"exdate-today.ics", jan4, "UTC", {}},
        {"exdate-today.ics", jan5, "UTC", {"Standup 01-05 09:00–01-05 09:15"}},
        // UNTIL in UTC ends a series written in Warsaw time: today's noon instance is its last.
        {"count-until.ics",
         jan4,
         "UTC",
         {"Third fortnightly 01-04 07:00–01-04 07:30", "Three mornings 01-04 08:00–01-04 09:00",
          "Until noon today 01-04 11:00–01-04 12:00"}},
        {"count-until.ics", jan5, "UTC", {}},
        {"recurrence-id.ics", jan4, "UTC", {"Daily moved in 01-04 17:00–01-04 18:00"}},
        {"recurrence-id.ics",
         jan5,
         "UTC",
         {"Daily 01-05 09:00–01-05 10:00", "Daily moved out 01-05 15:00–01-05 16:00"}},
        {"recurrence-id.ics", QDate(2027, 1, 6), "UTC", {}},
        {"cancelled.ics", jan4, "Europe/Warsaw", {}},
        {"cancelled.ics", jan5, "Europe/Warsaw", {"Gym 01-05 07:00–01-05 08:00"}},
        // An all-day date is the same date wherever the user is.
        {"all-day.ics", jan4, "Pacific/Honolulu", {"Holiday all-day 01-04–01-05"}},
        {"all-day.ics", jan4, "Pacific/Kiritimati", {"Holiday all-day 01-04–01-05"}},
        {"all-day.ics", QDate(2027, 1, 3), "Pacific/Honolulu", {}},
        {"all-day.ics", jan5, "Pacific/Kiritimati", {}},
        {"midnight.ics", jan4, "UTC", {"Night shift 01-04 22:00–01-05 02:00"}},
        {"midnight.ics", jan5, "UTC", {"Night shift 01-04 22:00–01-05 02:00"}},
        {"dst-warsaw.ics",
         QDate(2027, 3, 28),
         "Europe/Warsaw",
         {"Short night 03-28 01:00–03-28 04:00", "Breakfast 03-28 09:00–03-28 09:30"}},
        {"dst-newyork.ics", QDate(2027, 3, 14), "America/New_York", {"Sunday call 03-14 09:00–03-14 10:00"}},
        {"dst-newyork.ics", QDate(2027, 3, 14), "UTC", {"Sunday call 03-14 13:00–03-14 14:00"}},
        {"dst-newyork.ics", QDate(2027, 3, 7), "UTC", {"Sunday call 03-07 14:00–03-07 15:00"}},
        {"duration.ics",
         jan4,
         "UTC",
         {"Trip all-day 01-03–01-05", "Talk 01-04 10:00–01-04 11:30", "Reminder 01-04 12:00–01-04 12:00"}},
        {"floating.ics", jan4, "Asia/Tokyo", {"Floating 01-04 09:00–01-04 10:00"}},
        {"floating.ics", jan4, "America/New_York", {"Floating 01-04 09:00–01-04 10:00"}},
        {"crlf-folded.ics",
         jan4,
         "UTC",
         {"A title that is folded across two lines, with breaks 01-04 08:00–01-04 09:00"}},
        {"bom.ics", jan4, "UTC", {"After a BOM 01-04 08:00–01-04 09:00"}},
        {"non-utf8.ics", jan4, "UTC", {QStringLiteral("Caf\uFFFD bell 01-04 08:00–01-04 09:00")}},
        // A feed cut before its end still gives the events it held whole.
        {"no-end.ics", jan4, "UTC", {"No end 01-04 08:00–01-04 09:00"}},
        // A folded line is part of the line before it, whatever it starts with.
        {"folded-component-lines.ics",
         jan4,
         "UTC",
         {"Pasted invitation 01-04 08:00–01-04 09:00", "After it 01-04 10:00–01-04 11:00"}},
        // A time the clocks skip is read with the offset before the gap; a time they repeat is the
        // first of the two.
        {"dst-gap.ics", QDate(2027, 3, 28), "Europe/Warsaw", {"Night train 03-28 03:30–03-28 04:30"}},
        {"dst-gap.ics", QDate(2027, 3, 29), "Europe/Warsaw", {"Night train 03-29 02:30–03-29 03:30"}},
        {"dst-gap.ics", QDate(2027, 3, 14), "America/New_York", {"Gap call 03-14 03:15–03-14 04:15"}},
        {"dst-gap.ics", QDate(2027, 11, 7), "UTC", {"Repeated hour 11-07 05:30–11-07 07:00"}},
        // An EXDATE or RECURRENCE-ID without a zone names an instance by its series' own clock,
        // wherever the user is.
        {"floating-exceptions.ics", jan4, "UTC", {"Lesson moved 01-04 14:00–01-04 15:00"}},
        {"floating-exceptions.ics", jan5, "UTC", {}},
        {"floating-exceptions.ics", QDate(2027, 1, 6), "UTC", {"Lesson 01-06 09:00–01-06 10:00"}},
        // A COUNT too big to count out is a series without end, looked for near the day alone.
        {"huge-count.ics", jan4, "UTC", {"Counted past reckoning 01-04 09:00–01-04 09:15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " on " + c.date.toString(Qt::ISODate).toStdString() + " in " +
                     c.zone);
        const Result<IcsFeed> feed = IcsFeed::parse(fixture(c.fixture));
        ASSERT_TRUE(feed.has_value());
        const CalendarDay day = dayIn(c.date, c.zone);
        EXPECT_EQ(shown(feed->eventsOn(day), day), c.expected)
            << shown(feed->eventsOn(day), day).join("; ").toStdString();
    }
}

TEST(IcsFeed, EventsCarryTheirUidAndAKeyPerInstance) {
    const Result<IcsFeed> feed = IcsFeed::parse(fixture("recurrence-id.ics"));
    ASSERT_TRUE(feed.has_value());
    const QList<AgendaEvent> events = feed->eventsOn(dayIn(QDate(2027, 1, 5), "UTC"));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].uid, "daily");
    EXPECT_EQ(events[1].uid, "daily");
    EXPECT_NE(events[0].key, events[1].key);
}

TEST(IcsFeed, RefusesWhatIsNoCalendarOrTooBig) {
    struct Case {
        const char* name;
        QByteArray bytes;
        IcsErrorCode code;
    };
    const Case cases[] = {
        {"empty", "", IcsErrorCode::malformed},
        {"prose", "Hello, this is not a calendar.\n", IcsErrorCode::malformed},
        {"HTML", "<!doctype html><html><body>Sign in</body></html>", IcsErrorCode::malformed},
        {"over 20 MiB", QByteArray(IcsFeed::maxBytes + 1, 'x'), IcsErrorCode::tooLarge},
        {"too many components",
         "BEGIN:VCALENDAR\n" + QByteArray("BEGIN:VEVENT\nEND:VEVENT\n").repeated(IcsFeed::maxComponents) +
             "END:VCALENDAR\n",
         IcsErrorCode::tooManyComponents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<IcsFeed> feed = IcsFeed::parse(c.bytes);
        ASSERT_FALSE(feed.has_value());
        EXPECT_EQ(feed.error().domain, "ICS");
        EXPECT_EQ(feed.error().code, int(c.code));
    }
    EXPECT_TRUE(IcsFeed::parse("BEGIN:VCALENDAR\nEND:VCALENDAR\n").has_value());
}

} // namespace
