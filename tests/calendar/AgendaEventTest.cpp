/*
 * Pins down two functions over event lists: sortedAgenda, which orders a list and drops repeated
 * keys, and agendaJson, which turns a list into bytes. The helpers build events on one fixed
 * winter day in Warsaw, at UTC+1, so expected milliseconds can be written as constants. Sorting
 * cases compare keys alone, so each event within a case needs its own key. The main JSON case
 * compares the whole byte string, so member order, escaping and spacing all count.
 */
#include "calendar/AgendaEvent.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

const QTimeZone warsaw("Europe/Warsaw");

// No clock change falls on this date, so an hour on the clock is an hour elapsed. at(9) is 08:00
// UTC, the 1797408000000 that the JSON test expects.
QDateTime at(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute), warsaw);
}

// The hour may be at most 22: with 23 the end would ask for QTime(24, 0), which is invalid.
AgendaEvent timed(const QString& key, const QString& title, int hour) {
    return {key, title, at(hour), at(hour + 1), false};
}

// Runs from midnight to the next midnight, 1797375600000 to 1797462000000 ms in the JSON test.
AgendaEvent allDay(const QString& key, const QString& title) {
    return {key, title, at(0), QDateTime(QDate(2026, 12, 17), QTime(0, 0), warsaw), true};
}

QStringList keys(const QList<AgendaEvent>& events) {
    QStringList out;
    for (const AgendaEvent& event : events)
        out << event.key;
    return out;
}

} // namespace

TEST(SortedAgenda, PutsAllDayFirstThenOrdersByStartTitleAndKey) {
    const struct {
        const char* name;
        QList<AgendaEvent> events;
        QStringList expected;
    } cases[] = {
        {"all-day, then start, then title",
         {timed("b9", "B", 9), allDay("z", "Z"), timed("a9", "A", 9), allDay("a", "A"), timed("x8", "X", 8)},
         {"a", "z", "x8", "a9", "b9"}},
        {"upper-case before lower-case", {timed("2", "apple", 9), timed("1", "Banana", 9)}, {"1", "2"}},
        {"equal titles fall back to the key",
         {timed("k2", "Standup", 9), timed("k1", "Standup", 9)},
         {"k1", "k2"}},
        // Composed é (U+00E9) sorts after f; its decomposed spelling must not sort before it.
        {"canonically equivalent titles compare as composed",
         {timed("f", "fig", 9), timed("e", QStringLiteral("e\u0301clair"), 9)},
         {"f", "e"}},
        {"decomposed and composed titles are equal",
         {timed("k2", QStringLiteral("\u00e9"), 9), timed("k1", QStringLiteral("e\u0301"), 9)},
         {"k1", "k2"}},
        // By UTF-16 units the emoji's surrogate (U+D83D) would come before U+FF21.
        {"code points, not UTF-16 units",
         {timed("emoji", QStringLiteral("\U0001F600"), 9), timed("wide", QStringLiteral("\uFF21"), 9)},
         {"wide", "emoji"}},
        {"empty title first", {timed("t", "Title", 9), timed("u", "", 9)}, {"u", "t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(sortedAgenda(c.events)), c.expected);
    }
}

TEST(SortedAgenda, KeepsTheFirstEventOfEachKey) {
    // Both repeats would sort ahead of this event, one by its 8:00 start and one as all-day.
    // Keeping Zebra therefore shows that input position decides which copy stays, not sorted
    // position.
    const AgendaEvent first = timed("same", "Zebra", 10);
    const QList<AgendaEvent> sorted = sortedAgenda(
        {first, timed("other", "Other", 11), timed("same", "Aardvark", 8), allDay("same", "All")});
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_EQ(sorted[0], first);
    EXPECT_EQ(sorted[1].key, "other");

    // Keys that differ only in Unicode spelling name the same event.
    EXPECT_EQ(
        sortedAgenda({timed(QStringLiteral("\u00e9"), "A", 9), timed(QStringLiteral("e\u0301"), "B", 9)})
            .size(),
        1);
    EXPECT_TRUE(sortedAgenda({}).isEmpty());
}

TEST(AgendaJson, EncodesFieldsInOrderWithExactTextAndMilliseconds) {
    // The first event's start carries 123 ms that must survive. Its start and end are in different
    // zones, which leaves no trace in the bytes because only the instant is written.
    const QList<AgendaEvent> events = {
        {"k\"1\\", QStringLiteral("Żółć\n\t/ \U0001F600"),
         QDateTime::fromMSecsSinceEpoch(1781596800123, warsaw),
         QDateTime::fromMSecsSinceEpoch(1781600400000, QTimeZone::utc()), false},
        allDay("a", ""),
        {"u", "", at(9), at(10), false, QStringLiteral("m\"1@example.com")},
    };
    // Fixed bytes: the encoding must not change between runs, or every fingerprint would change too.
    // An event without a UID has no "uid" member, as in the lists saved before UIDs were kept.
    EXPECT_EQ(agendaJson(events),
              QByteArray("[{\"key\":\"k\\\"1\\\\\",\"title\":\"Żółć\\u000a\\u0009/ \xF0\x9F\x98\x80\","
                         "\"start\":1781596800123,\"end\":1781600400000,\"allDay\":false},"
                         "{\"key\":\"a\",\"title\":\"\",\"start\":1797375600000,\"end\":1797462000000,"
                         "\"allDay\":true},"
                         "{\"key\":\"u\",\"title\":\"\",\"start\":1797408000000,\"end\":1797411600000,"
                         "\"allDay\":false,\"uid\":\"m\\\"1@example.com\"}]"));
    EXPECT_EQ(agendaJson({}), "[]");
}

TEST(AgendaJson, EqualListsGiveEqualBytesAndDifferentListsDifferentBytes) {
    const AgendaEvent event = timed("k", "Standup", 9);
    AgendaEvent sameInstantOtherZone = event;
    // toUTC changes the zone and keeps the instant. QDateTime compares instants, so the two events
    // are equal and must encode alike.
    sameInstantOtherZone.start = event.start.toUTC();
    ASSERT_EQ(event, sameInstantOtherZone);
    EXPECT_EQ(agendaJson({event}), agendaJson({sameInstantOtherZone}));

    // A lone surrogate is kept apart from any other character rather than replaced.
    AgendaEvent lone = event;
    lone.title = QString(QChar(0xD800));
    AgendaEvent replacement = event;
    replacement.title = QString(QChar(0xFFFD));
    EXPECT_NE(agendaJson({lone}), agendaJson({replacement}));
    // List order is part of the encoding, so a caller comparing bytes has to pass both lists in
    // the same order.
    EXPECT_NE(agendaJson({event, lone}), agendaJson({lone, event}));
}
