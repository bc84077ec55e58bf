/*
 * Tests the path from a Google Calendar response body to the events shown for one day. A body is
 * first read into a page of calendar entries or event payloads, and one badly typed item rejects
 * the whole page. A payload is then converted against a calendar id and a CalendarDay, which
 * either drops it or yields an event with start, end, title, uid and key. Most tests share the
 * same Warsaw day, whose two-hour offset from UTC exposes any mix-up between local dates and
 * instants. The last test runs damaged bodies through both steps.
 */
#include "google/GoogleCalendarPayloads.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

// 10 June 2024 in Warsaw: from 2024-06-09T22:00:00Z to 2024-06-10T22:00:00Z.
CalendarDay warsawDay() {
    // Noon lies well away from both midnights, so the day picked is 10 June whether the instant is
    // read in Warsaw or in UTC.
    const QTimeZone zone("Europe/Warsaw");
    return CalendarDay(QDateTime(QDate(2024, 6, 10), QTime(12, 0), zone), zone);
}

// Accepts fractional seconds, which the .250Z cases need, and normalises to UTC so that expected
// values read as plain instants.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The fields of When are date, dateTime and timeZone, in that order; filling only the second makes
// a timed boundary.
GoogleEventPayload::When at(const char* dateTime) {
    return {std::nullopt, QString::fromLatin1(dateTime), std::nullopt};
}

// Filling only the date makes an all-day boundary, which gets its instant from the day's zone
// during conversion.
GoogleEventPayload::When on(const char* date) {
    return {QString::fromLatin1(date), std::nullopt, std::nullopt};
}

// Leaves iCalUID, status, eventType and attendees unset, so a test built on this starts from an
// event that is kept and whose key falls back to the calendar and event ids.
GoogleEventPayload timed(const char* from, const char* to) {
    GoogleEventPayload event;
    event.id = "e1";
    event.summary = "Standup";
    event.start = at(from);
    event.end = at(to);
    return event;
}

TEST(GoogleCalendarEntry, TitleAndReadability) {
    GoogleCalendarEntry entry{"work@example.com", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(entry.title(), "work@example.com");
    entry.summary = "";
    EXPECT_EQ(entry.title(), "work@example.com");
    entry.summary = "Work";
    EXPECT_EQ(entry.title(), "Work");

    // A missing role counts as readable, but an unknown one does not, and the match is
    // case-sensitive: "reader" passes and "Reader" fails. Deletion overrides even an owner role.
    struct Case {
        std::optional<QString> role;
        std::optional<bool> deleted;
        bool readable;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},      {"owner", std::nullopt, true},   {"writer", false, true},
        {"reader", std::nullopt, true},          {"owner", true, false},          {std::nullopt, true, false},
        {"freeBusyReader", std::nullopt, false}, {"Reader", std::nullopt, false}, {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.value_or("(none)").toStdString());
        entry.accessRole = c.role;
        entry.deleted = c.deleted;
        EXPECT_EQ(entry.canReadEvents(), c.readable);
    }
}

TEST(GoogleEventConversion, DropsWhatTheDayDoesNotShow) {
    const CalendarDay day = warsawDay();
    struct Case {
        const char* name;
        std::function<void(GoogleEventPayload&)> change;
        bool kept;
    };
    using A = GoogleEventPayload::Attendee;
    // Each row makes one change to an event that would otherwise be kept. The day is half-open: an
    // event ending exactly at 22:00:00Z on 9 June is dropped, while one ending at 00:00:01+02:00,
    // which is 22:00:01Z, is kept. Only "cancelled" and "workingLocation" exclude by value, so
    // event types not known yet still show. Dates and times must be strict ISO text, hence the
    // drops for a space instead of T and for a one-digit month.
    const Case cases[] = {
        {"plain", [](auto&) {}, true},
        {"cancelled", [](auto& e) { e.status = "cancelled"; }, false},
        {"confirmed", [](auto& e) { e.status = "confirmed"; }, true},
        {"working location", [](auto& e) { e.eventType = "workingLocation"; }, false},
        {"out of office", [](auto& e) { e.eventType = "outOfOffice"; }, true},
        {"a kind Google adds later", [](auto& e) { e.eventType = "somethingNew"; }, true},
        {"no start", [](auto& e) { e.start.reset(); }, false},
        {"no end", [](auto& e) { e.end.reset(); }, false},
        {"declined by me",
         [](auto& e) {
             // The current user's entry is second, so looking at the first attendee alone would
             // miss the refusal.
             e.attendees = QList<A>{{false, "accepted"}, {true, "declined"}};
         },
         false},
        {"declined by another",
         [](auto& e) {
             // An attendee without the self flag is treated as somebody else, so neither refusal
             // here hides the event.
             e.attendees = QList<A>{{false, "declined"}, {std::nullopt, "declined"}};
         },
         true},
        {"tentative me",
         [](auto& e) {
             e.attendees = QList<A>{{true, "tentative"}};
         },
         true},
        {"unreadable start", [](auto& e) { e.start = at("2024-06-10 08:00:00Z"); }, false},
        {"no dateTime", [](auto& e) { e.end = GoogleEventPayload::When{}; }, false},
        {"end equals start", [](auto& e) { e.end = e.start; }, false},
        {"end before start", [](auto& e) { std::swap(e.start, e.end); }, false},
        {"ends at day start",
         [](auto& e) { e.start = at("2024-06-09T21:00:00Z"), e.end = at("2024-06-09T22:00:00Z"); }, false},
        {"starts at day end",
         [](auto& e) { e.start = at("2024-06-10T22:00:00Z"), e.end = at("2024-06-10T23:00:00Z"); }, false},
        {"one second into the day",
         [](auto& e) { e.start = at("2024-06-09T21:00:00Z"), e.end = at("2024-06-10T00:00:01+02:00"); },
         true},
        {"impossible date", [](auto& e) { e.start = at("2024-02-30T08:00:00Z"); }, false},
        {"all-day without end date",
         [](auto& e) { e.start = on("2024-06-10"), e.end = at("2024-06-11T00:00:00Z"); }, false},
        {"all-day of the day before", [](auto& e) { e.start = on("2024-06-09"), e.end = on("2024-06-10"); },
         false},
        {"all-day, bad date", [](auto& e) { e.start = on("2024-6-10"), e.end = on("2024-06-11"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row so that one change cannot leak into the next; 08:00Z to 09:00Z
        // is 10:00 to 11:00 in Warsaw, well inside the day.
        GoogleEventPayload event = timed("2024-06-10T08:00:00Z", "2024-06-10T09:00:00Z");
        c.change(event);
        EXPECT_EQ(event.event("cal", day).has_value(), c.kept);
    }
}

// The end date is exclusive: 2024-06-11 means the midnight that opens 11 June in Warsaw, 22:00Z on
// the 10th, so the event spans exactly one day. The payload has no id or summary, showing that
// iCalUID alone supplies both the uid and the first part of the key.
TEST(GoogleEventConversion, AllDayEventCoversTheDayInItsZone) {
    GoogleEventPayload event;
    event.iCalUID = "holiday";
    event.start = on("2024-06-10");
    event.end = on("2024-06-11");
    const auto converted = event.event("cal", warsawDay());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->start, utc("2024-06-09T22:00:00Z"));
    EXPECT_EQ(converted->end, utc("2024-06-10T22:00:00Z"));
    EXPECT_TRUE(converted->allDay);
    EXPECT_EQ(converted->key, "holiday|1717970400.0|1718056800.0|true");
    EXPECT_EQ(converted->uid, "holiday");
    EXPECT_EQ(converted->title, "");
}

TEST(GoogleEventConversion, TimedEventKeepsItsOwnTimesAndKey) {
    // Starts an hour before the day and ends an hour after it; not clipped.
    const auto converted =
        timed("2024-06-09T21:00:00.250Z", "2024-06-11T01:00:00+02:00").event("cal", warsawDay());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->start, utc("2024-06-09T21:00:00.250Z"));
    EXPECT_EQ(converted->end, utc("2024-06-10T23:00:00Z"));
    EXPECT_FALSE(converted->allDay);
    // The key joins identity, start, end and the all-day flag with bars. The end, 01:00+02:00 on
    // 11 June, is 23:00Z on 10 June, or 1718060400 seconds since the epoch.
    EXPECT_EQ(converted->key, "cal:e1|1717966800.25|1718060400.0|false");
    EXPECT_EQ(converted->uid, "") << "no iCalUID in the payload";
    EXPECT_EQ(converted->title, "Standup");
}

// One payload is changed step by step, so the order of the checks matters. Without an iCalUID the
// identity is the calendar plus the event id, or plus the start instant once the id is gone. With
// an iCalUID the calendar drops out, and the same meeting found in two calendars gets one key.
TEST(GoogleEventConversion, IdentityKeyNamesTheMeetingNotTheCalendar) {
    const CalendarDay day = warsawDay();
    GoogleEventPayload event = timed("2024-06-10T08:00:00Z", "2024-06-10T09:00:00Z");
    EXPECT_NE(event.event("a", day)->key, event.event("b", day)->key);
    event.id.reset();
    EXPECT_EQ(event.event("a", day)->key, "a:1718006400.0|1718006400.0|1718010000.0|false");
    event.iCalUID = "meeting@google.com";
    EXPECT_EQ(event.event("a", day)->key, event.event("b", day)->key);
    event.iCalUID = "";
    EXPECT_EQ(event.event("a", day)->key, "|1718006400.0|1718010000.0|false");
}

// Keys are compared as text, so the format has to stay stable: whole seconds keep ".0", trailing
// zeros go (250 ms gives .25), large values never switch to exponent form, and half a second
// before the epoch is -0.5.
TEST(GoogleEventConversion, InstantTextIsTheShortestDecimal) {
    const std::pair<QDateTime, QString> cases[] = {
        {utc("1970-01-01T00:00:00Z"), "0.0"},
        {utc("2024-06-10T08:00:00Z"), "1718006400.0"},
        {utc("2024-06-10T08:00:00.250Z"), "1718006400.25"},
        {utc("2024-06-10T08:00:00.001Z"), "1718006400.001"},
        {utc("1969-12-31T23:59:59.500Z"), "-0.5"},
        {utc("2001-09-09T01:46:40Z"), "1000000000.0"},
    };
    for (const auto& [instant, text] : cases)
        EXPECT_EQ(googleInstantText(instant), text);
}

// Runs of whitespace, including Unicode separators and no-break spaces, become one space, and the
// ends are trimmed. The limit of 180 counts characters as a reader sees them, not UTF-16 units:
// the family emoji takes 8 units, so its cut title is 1440 units long and no emoji is split.
TEST(GoogleEventConversion, TitleIsTidiedAndCut) {
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const std::pair<QString, QString> cases[] = {
        {"  Team \n\t sync  ", "Team sync"},
        {QString::fromUtf8("a\u2028b\u0085c\u00A0d\u3000e\r\nf"), "a b c d e f"},
        {"", ""},
        {" \n ", ""},
        {QString(200, u'x'), QString(180, u'x')},
        {QString(180, u'y'), QString(180, u'y')},
        {family.repeated(200), family.repeated(180)},
        {QString::fromUtf8("e\u0301").repeated(181), QString::fromUtf8("e\u0301").repeated(180)},
    };
    for (const auto& [summary, title] : cases) {
        SCOPED_TRACE(summary.left(20).toStdString());
        EXPECT_EQ(googleEventTitle(summary), title);
    }
}

TEST(GooglePages, CalendarPageIsReadWholeOrNotAtAll) {
    // The unknown colorId is ignored, and a JSON null in an optional field reads the same as a
    // missing field.
    const auto page = googleCalendarPage(R"({"nextPageToken":"p2","items":[
        {"id":"a@example.com","summary":"A","primary":true,"accessRole":"owner","deleted":false,"colorId":"3"},
        {"id":"b","summary":null,"primary":null}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->nextPageToken, "p2");
    ASSERT_EQ(page->items.size(), 2);
    EXPECT_EQ(page->items[0], (GoogleCalendarEntry{"a@example.com", "A", true, "owner", false}));
    EXPECT_EQ(page->items[1],
              (GoogleCalendarEntry{"b", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    const auto empty = googleCalendarPage("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
    EXPECT_FALSE(empty->nextPageToken);
    EXPECT_TRUE(googleCalendarPage(R"({"items":null,"nextPageToken":null})"));

    // Several bodies put a good item before the bad one to show that no partial list is returned.
    // Values are not coerced: 1 is no boolean and 7 is no id. Unlike the other fields, id is
    // required.
    const char* unreadable[] = {
        "",
        "not json",
        R"({"items":[{"id":"a"})",
        "[]",
        R"("items")",
        R"({"items":{}})",
        R"({"items":[{"id":"a"},{"summary":"no id"}]})",
        R"({"items":[{"id":"a"},{"id":null}]})",
        R"({"items":[{"id":7}]})",
        R"({"items":[{"id":"a"},"b"]})",
        R"({"items":[{"id":"a","primary":"yes"}]})",
        R"({"items":[{"id":"a","deleted":1}]})",
        R"({"items":[{"id":"a","summary":["A"]}]})",
        R"({"items":[{"id":"a","accessRole":{}}]})",
        R"({"items":[],"nextPageToken":5})",
    };
    for (const char* body : unreadable) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(googleCalendarPage(body));
    }
}

TEST(GooglePages, EventPageIsReadWholeOrNotAtAll) {
    // Reading checks types, not sense: a timed start with an all-day end is accepted here, and so
    // is an empty item, because dropping unusable events is left to the conversion. The JSON field
    // "self" becomes isCurrentUser.
    const auto page = googleEventPage(R"({"items":[{"id":"e","iCalUID":"u","summary":"S","status":"confirmed",
        "eventType":"birthday","start":{"dateTime":"2024-06-10T08:00:00Z","timeZone":"Europe/Warsaw"},"end":{"date":"2024-06-11"},
        "attendees":[{"self":true,"responseStatus":"accepted","email":"me@example.com"}],"location":"x"},{}]})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 2);
    const GoogleEventPayload& first = page->items[0];
    EXPECT_EQ(first.id, "e");
    EXPECT_EQ(first.iCalUID, "u");
    EXPECT_EQ(first.summary, "S");
    EXPECT_EQ(first.status, "confirmed");
    EXPECT_EQ(first.eventType, "birthday");
    EXPECT_EQ(first.start->dateTime, "2024-06-10T08:00:00Z");
    EXPECT_EQ(first.start->timeZone, "Europe/Warsaw");
    EXPECT_EQ(first.end->date, "2024-06-11");
    ASSERT_EQ(first.attendees->size(), 1);
    EXPECT_EQ(first.attendees->front().isCurrentUser, true);
    EXPECT_EQ(first.attendees->front().responseStatus, "accepted");
    EXPECT_FALSE(page->items[1].start);

    const char* unreadable[] = {
        R"({"items":[{"summary":3}]})",
        R"({"items":[{"start":"2024-06-10"}]})",
        R"({"items":[{"start":{"date":20240610}}]})",
        R"({"items":[{"end":{"dateTime":true}}]})",
        R"({"items":[{"attendees":{}}]})",
        R"({"items":[{"attendees":["me"]}]})",
        R"({"items":[{"attendees":[{"self":"true"}]}]})",
        R"({"items":[{"id":"ok"},{"status":false}]})",
        R"({"items":[{"iCalUID":[]}]})",
        R"({"items":[{"eventType":1}]})",
        R"({"items":[null]})",
    };
    for (const char* body : unreadable) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(googleEventPage(body));
    }
}

// Nothing is asserted about the results; the test passes if all 3000 rounds finish. The fixed seed
// repeats the same damage on each run, so a crash can be reproduced.
TEST(GooglePages, DamagedPagesNeverCrash) {
    const QByteArray calendars = R"({"nextPageToken":"t","items":[{"id":"a","summary":"A","primary":true,
        "accessRole":"owner","deleted":false}]})";
    const QByteArray events = R"({"items":[{"id":"e","iCalUID":"u","summary":"S","status":"confirmed",
        "start":{"dateTime":"2024-06-10T08:00:00Z"},"end":{"date":"2024-06-11"},
        "attendees":[{"self":true,"responseStatus":"accepted"}]}]})";
    QRandomGenerator random(20240610);
    const CalendarDay day = warsawDay();
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = round % 2 ? calendars : events;
        // Parity picks the template and every third round truncates, so both templates meet both
        // kinds of damage. The bound is exclusive, so truncation removes at least one byte and may
        // leave none.
        if (round % 3 == 0) {
            damaged.truncate(random.bounded(damaged.size()));
        } else {
            // The upper bound is exclusive, giving one to three overwritten bytes.
            for (int n = random.bounded(1, 4); n > 0; --n)
                damaged[random.bounded(damaged.size())] = static_cast<char>(random.bounded(256));
        }
        // Both readers get each body, so each also meets JSON shaped for the other. Event pages
        // that still parse go on to conversion, where damaged dates and missing fields are
        // exercised.
        googleCalendarPage(damaged);
        if (const auto page = googleEventPage(damaged))
            for (const auto& event : page->items)
                event.event("cal", day);
    }
}

} // namespace
