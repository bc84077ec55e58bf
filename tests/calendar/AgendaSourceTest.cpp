#include "calendar/AgendaSource.h"

#include "support/FakeAgendaSource.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;
using Answer = fakes::FakeAgendaSource::Answer;

namespace {

AgendaEvent meeting(const QString& key, const QString& title, int hour, const QString& uid = {}) {
    const QDateTime start(QDate(2026, 12, 16), QTime(hour, 0), QTimeZone::utc());
    return {key, title, start, start.addSecs(3600), false, uid};
}

const AgendaEvent googleReview = meeting("g-review", "Review", 10, "review@google.com");
const AgendaEvent googleStandup = meeting("g-standup", "Standup", 9);
// The same review through the desktop's account: another key and title, the same UID and start.
const AgendaEvent desktopReview = meeting("d-review", "Review (desktop)", 10, "review@google.com");
// The review's next instance of a recurrence: the same UID at another start is another meeting.
const AgendaEvent desktopReviewLater = meeting("d-review-15", "Review", 15, "review@google.com");
const AgendaEvent desktopLunch = meeting("d-lunch", "Lunch", 12, "lunch@example.com");
// Without a UID nothing says two events are one meeting: both stay.
const AgendaEvent desktopStandup = meeting("d-standup", "Standup", 9);

QStringList keys(const QList<AgendaEvent>& events) {
    QStringList out;
    for (const AgendaEvent& event : events)
        out << event.key;
    return out;
}

// Google first, then a second source; each answers a tick as its case says, and the merged list is
// what the update cycle sees.
TEST(AgendaSources, MergeTheSourcesInOrderAndShowAMeetingReachedTwiceOnce) {
    struct Case {
        const char* name;
        QList<AgendaEvent> google;
        QList<AgendaEvent> second;
        Answer secondAnswer;
        QStringList expected;
        int changes;
    };
    const Case cases[] = {
        {"Google only", {googleStandup, googleReview}, {}, Answer::events, {"g-standup", "g-review"}, 2},
        {"second only", {}, {desktopLunch}, Answer::events, {"d-lunch"}, 2},
        {"both, one UID shared",
         {googleStandup, googleReview},
         {desktopReviewLater, desktopLunch, desktopReview, desktopStandup},
         Answer::events,
         {"d-standup", "g-standup", "g-review", "d-lunch", "d-review-15"},
         2},
        {"second failing", {googleReview}, {desktopLunch}, Answer::failure, {"g-review"}, 2},
        {"second never answering", {googleReview}, {desktopLunch}, Answer::never, {"g-review"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeAgendaSource google;
        fakes::FakeAgendaSource second;
        google.next = c.google;
        second.next = c.second;
        second.answer = c.secondAnswer;
        AgendaSources sources;
        sources.add(google);
        sources.add(second);
        int changes = 0;
        sources.setOnChange([&] { ++changes; });

        sources.tick(true, false);
        EXPECT_EQ(keys(sources.events()), c.expected);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(google.ticks + second.ticks, 2) << "every source is asked";
    }
}

// The first source in the list wins a shared meeting, whichever answered first; a source that never
// answers keeps nobody else from being asked or shown.
TEST(AgendaSources, TheFirstSourceKeepsItsCopyAndASilentOneHoldsNothingUp) {
    fakes::FakeAgendaSource silent;
    silent.answer = Answer::never;
    fakes::FakeAgendaSource google;
    fakes::FakeAgendaSource desktop;
    AgendaSources sources;
    sources.add(silent);
    sources.add(google);
    sources.add(desktop);
    sources.setOnChange([] {});

    desktop.next = {desktopReview};
    desktop.tick(true, false);
    EXPECT_EQ(keys(sources.events()), QStringList{"d-review"});
    google.next = {googleReview};
    sources.tick(true, false);
    EXPECT_EQ(sources.events(), QList{googleReview});
    EXPECT_EQ(silent.ticks, 1);

    // A failure of the first source brings the other copy back.
    google.answer = Answer::failure;
    sources.tick(true, false);
    EXPECT_EQ(sources.events(), QList{desktopReview});
}

// The menu hears of a failure only while every source in use fails: one set up and working counts
// even with nothing today, one still waiting has not failed, and one that tells its failure in its own
// window (Google) counts as failing without raising the menu's error itself.
TEST(AgendaSources, AFailureIsTheListsOnlyWhileEverySourceInUseFails) {
    struct Source {
        Answer answer = Answer::events;
        QList<AgendaEvent> events = {};
        bool inUse = true;
        bool tellsFailure = true;
    };
    const Source unused{Answer::events, {}, false};
    const Source failing{Answer::failure};
    const Source failingOwnWindow{Answer::failure, {}, true, false};
    struct Case {
        const char* name;
        Source first;
        Source second;
        SourceState state;
        std::optional<QString> failing; // whose failure the list reports
    };
    const Case cases[] = {
        {"nothing set up anywhere", unused, unused, SourceState::unused, std::nullopt},
        {"both give events",
         {Answer::events, {googleReview}},
         {Answer::events, {desktopLunch}},
         SourceState::working,
         std::nullopt},
        {"one fails, the other gives events",
         failing,
         {Answer::events, {desktopLunch}},
         SourceState::working,
         std::nullopt},
        {"one fails, the other works with nothing today", {}, failing, SourceState::working, std::nullopt},
        {"one fails, the other still waits", failing, {Answer::never}, SourceState::working, std::nullopt},
        {"both fail", failing, failing, SourceState::failing, "first"},
        {"one fails, the other is not set up", unused, failing, SourceState::failing, "second"},
        {"Google fails, the other works", failingOwnWindow, {}, SourceState::working, std::nullopt},
        {"Google fails, the other fails too", failingOwnWindow, failing, SourceState::failing, "second"},
        {"only Google, failing", failingOwnWindow, unused, SourceState::failing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeAgendaSource first;
        fakes::FakeAgendaSource second;
        first.name = QStringLiteral("first");
        second.name = QStringLiteral("second");
        for (auto [fake, source] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
            fake->answer = source.answer;
            fake->next = source.events;
            fake->inUse = source.inUse;
            fake->tellsFailure = source.tellsFailure;
        }
        AgendaSources sources;
        sources.add(first);
        sources.add(second);
        sources.setOnChange([] {});
        sources.tick(true, false);
        EXPECT_EQ(sources.state(), c.state);
        const std::optional<AppError> failure = sources.failure();
        ASSERT_EQ(failure.has_value(), c.failing.has_value());
        if (failure) {
            EXPECT_EQ(failure->details, QStringList{*c.failing});
        }
    }
}

} // namespace
