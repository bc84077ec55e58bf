/*
 * Drives a calendar controller through sign-in, calendar lists, event fetches and disconnecting,
 * with the client, the browser, the settings store and the clock replaced by fakes. A request
 * waits in a queue of the fake client until the test answers it, so late, failed and overlapping
 * answers can be staged exactly. A typical test calls connectWith(), answers the waiting fetch
 * with answerEvents() and then moves virtual time with heartbeats(). Building another controller
 * on the same fixture acts as a program restart: the client is new, while stored settings and time
 * carry over. A second fixture adds an offline agenda kept in a real file in a temporary folder.
 */
#include "google/GoogleCalendarController.h"

#include "FakeCalendarClient.h"
#include "support/LogCapture.h"
#include "support/WriteProtectedFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pallimar;
using namespace pallimar::fakes;
using namespace std::chrono_literals;
using E = GoogleCalendarError;
using State = GoogleCalendarController::State;

namespace {

const QString selectionKey = QString::fromLatin1(GoogleCalendarController::selectionKey);
// The client ID is also part of the key under which the offline agenda is saved, so todaysKey()
// must use this same value.
const GoogleOAuthConfiguration configuration{QStringLiteral("1234-test.apps.googleusercontent.com"),
                                             QStringLiteral("secret")};

GoogleCalendarEntry calendar(const QString& id, bool primary = false) {
    // The title is derived from the id, which is why expected messages name “me title” for the id
    // "me". A calendar that is not primary leaves the flag unset instead of setting it to false.
    return GoogleCalendarEntry{id, id + QStringLiteral(" title"),
                               primary ? std::optional(true) : std::nullopt, QStringLiteral("reader"),
                               std::nullopt};
}

AgendaEvent event(const QString& key, const QDateTime& start) {
    // The title starts with "Event ", the marker that the offline fixture searches for in the log.
    // Changing this prefix would make that privacy check pass without testing anything.
    return AgendaEvent{key, QStringLiteral("Event ") + key, start, start.addSecs(3600), false};
}

QSet<QString> ids(std::initializer_list<const char*> list) {
    QSet<QString> set;
    for (const char* id : list)
        set.insert(QString::fromLatin1(id));
    return set;
}

// The fakes sit in a base class, so they are built before the controller and destroyed after it.
// The members are public because some test cases are plain lambdas that reach them through a
// ControllerTest reference.
class ControllerTest : public ::testing::Test, protected ControllerOnFakes {
public:
    std::unique_ptr<GoogleCalendarController> controller;
    // Counts notifications. Tests set it back to 0 just before the step they measure, since
    // connecting already causes some.
    int changes = 0;
    // The events as every change left them.
    QList<QList<AgendaEvent>> shown;
    // Like the application: every change runs an unforced update, which ticks the controller.
    bool eventsShown = true;

    void make(bool configured = true) {
        // Replaces the earlier controller and points `google` at the new client. Requests still
        // waiting in the old client go with it, so a loop over cases starts with empty queues.
        controller = makeController(configured ? std::optional(configuration) : std::nullopt);
        // Set after construction, so only later changes are counted. The callback calls back into
        // the controller, which therefore has to be in a consistent state whenever it notifies.
        controller->onChange = [this] {
            ++changes;
            // Recorded before the tick, so a state that the tick replaces at once is still seen.
            // Tests use this to prove that wrong events never appear, even briefly.
            shown.append(controller->events());
            controller->tick(eventsShown, false);
        };
    }

    // Restores a stored sign-in whose account lists `list`; the first event fetch is left waiting.
    void connectWith(const QList<GoogleCalendarEntry>& list) {
        // The order is fixed: restore() asks for the connection, a positive answer asks for the
        // list, and the list settles the selection. With a selection already in the store, a fetch
        // starts before the list arrives.
        make();
        controller->restore();
        FakeCalendarClient::next(google->connectionChecks)(true);
        FakeCalendarClient::next(google->calendarRequests)(list);
    }

    // The "-" stands for a missing key, so a test can tell "nothing stored" from a stored empty
    // choice. The controller treats the two differently: the first gets a default selection, the
    // second stays empty.
    QStringList storedSelection() const { return store.stringList(selectionKey).value_or(QStringList{"-"}); }

    // Answers the oldest waiting fetch, which need not be the current one: after a change of
    // selection the outdated request comes first. With no fetch waiting, next() throws and the
    // test fails.
    void answerEvents(const GoogleResult<GoogleAgenda>& result) {
        FakeCalendarClient::next(google->eventRequests).done(result);
    }

    // Heartbeats every 20 s for `span`; how many event fetches they started.
    int heartbeats(milliseconds span, bool enabled = true) {
        // Only the growth of the queue is counted, so requests that were already waiting do not
        // matter. Nothing is answered during the loop, so a fetch that starts here is still
        // running when it ends.
        const std::size_t before = google->eventRequests.size();
        // A span of 100 s makes five ticks, at 20, 40, 60, 80 and 100 s; 120 s makes a sixth.
        // Spans should be multiples of 20 s, as any other is rounded up to the next tick.
        for (milliseconds passed{0}; passed < span; passed += 20s) {
            scheduler.advance(20s);
            controller->tick(enabled, false);
        }
        return static_cast<int>(google->eventRequests.size() - before);
    }
};

// Covers how the first list settles the selection. Without a stored choice all primaries are
// taken, or else the first entry; a stored choice is only reduced to the calendars that are still
// listed.
TEST_F(ControllerTest, FirstListChoosesTheDefaultSelectionAndAStoredOneIsRespected) {
    struct Case {
        const char* name;
        std::optional<QStringList> stored;
        QList<GoogleCalendarEntry> list;
        QStringList selection;
    };
    // In the first case the list order is z, a, m, but the selection comes out as m, z: it is
    // sorted by id and does not follow the list.
    const QList<Case> cases{
        {"primaries when nothing is stored",
         std::nullopt,
         {calendar("z@primary", true), calendar("a@other"), calendar("m@primary", true)},
         {"m@primary", "z@primary"}},
        {"first entry without a primary", std::nullopt, {calendar("team"), calendar("home")}, {"team"}},
        {"empty list", std::nullopt, {}, {}},
        {"stored ids that vanished are dropped",
         QStringList{"gone", "home"},
         {calendar("me", true), calendar("home")},
         {"home"}},
        {"a stored empty choice stays empty", QStringList{}, {calendar("me", true)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives the controller, so the choice saved by the previous case has to go,
        // or the cases without a stored one would not get their default.
        store.remove(selectionKey);
        if (c.stored)
            store.setStringList(selectionKey, *c.stored);
        connectWith(c.list);
        EXPECT_EQ(controller->state(), State::connected);
        EXPECT_EQ(controller->calendars(), c.list);
        EXPECT_EQ(storedSelection(), c.selection);
        EXPECT_EQ(controller->selectedIDs(), QSet<QString>(c.selection.begin(), c.selection.end()));
        EXPECT_EQ(controller->messageKey(), QStringLiteral("Połączono z Google"));
        EXPECT_FALSE(controller->loadingCalendars());
        // The selection's events, asked in code-point order; no fetch at all for an empty one.
        if (c.selection.isEmpty()) {
            EXPECT_TRUE(google->eventRequests.empty());
        } else {
            ASSERT_FALSE(google->eventRequests.empty());
            // Looks at the newest request, because a stored selection such as "gone" and "home" is
            // already fetched before the list reduces it to "home".
            EXPECT_EQ(google->eventRequests.back().calendarIDs, c.selection);
        }
    }
}

// The wait of 120 s counts from the successful answer. It is checked twice in a row to show that
// the second success starts a new wait.
TEST_F(ControllerTest, EventsRefreshTwoMinutesAfterASuccessAndNeverTwiceAtOnce) {
    connectWith({calendar("me", true)});
    // A tick while the fetch runs, forced or not, starts no second one.
    controller->tick(true, true);
    controller->tick(true, false);
    // Exactly the one fetch started by connecting. A forced tick skips the wait but does not start
    // a second fetch beside a running one.
    ASSERT_EQ(google->eventRequests.size(), 1u);
    EXPECT_EQ(google->eventRequests.front().day, CalendarDay::today(clock));

    const QList<AgendaEvent> today{event("a", clock.now())};
    changes = 0;
    answerEvents(today);
    EXPECT_EQ(controller->events(), today);
    // One answer must cause one notification. The tick made from within it must not notify again.
    EXPECT_EQ(changes, 1);

    // Five ticks reach 100 s and find nothing due. The sixth, at 120 s, starts the fetch.
    EXPECT_EQ(heartbeats(100s), 0);
    EXPECT_EQ(heartbeats(20s), 1) << "due 120 s after the success";
    answerEvents(today);
    EXPECT_EQ(heartbeats(100s), 0);
    EXPECT_EQ(heartbeats(20s), 1);
}

// The wait after a failure is the larger of 300 s and the time Google asks for: 600 s stays 600 s,
// while 60 s is raised to 300 s.
TEST_F(ControllerTest, FailedFetchWaitsFiveMinutesOrTheLongerRetryAfter) {
    struct Case {
        GoogleCalendarError error;
        milliseconds delay;
        const char* message;
    };
    const QList<Case> cases{
        {E::network, 300s, "Could not connect to Google. Today’s list will refresh later."},
        {E::throttledFor(600), 600s, "Google limited requests. The app will try again later."},
        {E::throttledFor(60), 300s, "Google limited requests. The app will try again later."},
        {E::forbidden, 300s, "Cannot access the calendar “me title”. Check your calendar selection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.name().toStdString());
        connectWith({calendar("me", true)});
        const QList<AgendaEvent> earlier{event("kept", clock.now())};
        answerEvents(earlier);
        EXPECT_EQ(controller->sourceState(), SourceState::working);
        // Uses up the wait after the success, so that a second fetch is running and can be
        // answered with the failure.
        heartbeats(120s);
        answerEvents(googleFailure(c.error));
        EXPECT_EQ(controller->sourceState(), SourceState::failing);
        EXPECT_EQ(controller->message("en"), QString::fromUtf8(c.message));
        EXPECT_EQ(controller->events(), earlier) << "a passing failure keeps what is shown";
        EXPECT_EQ(controller->state(), State::connected);
        // For a delay of 300 s this makes 14 ticks, up to 280 s, without a fetch; the next tick,
        // at 300 s, starts one. Together the two lines pin the delay to one heartbeat.
        EXPECT_EQ(heartbeats(c.delay - 20s), 0);
        EXPECT_EQ(heartbeats(20s), 1);
    }
}

// Errors that another try cannot cure end the connection. The shown events go, but the calendar
// list and the selection stay, unlike after disconnect().
TEST_F(ControllerTest, FetchErrorsThatEndTheConnection) {
    struct Case {
        GoogleCalendarError error;
        State state;
    };
    for (const Case& c : QList<Case>{{E::notConnected, State::disconnected},
                                     {E::reconnect, State::disconnected},
                                     {E::invalidClient, State::unconfigured}}) {
        SCOPED_TRACE(c.error.name().toStdString());
        connectWith({calendar("me", true)});
        answerEvents(QList<AgendaEvent>{event("a", clock.now())});
        heartbeats(120s);
        answerEvents(googleFailure(c.error));
        EXPECT_EQ(controller->state(), c.state);
        EXPECT_EQ(controller->sourceState(), SourceState::failing) << "set up, and missing its events";
        EXPECT_TRUE(controller->events().isEmpty());
        EXPECT_EQ(controller->calendars().size(), 1);
        EXPECT_EQ(controller->selectedIDs(), ids({"me"}));
        EXPECT_EQ(controller->messageKey(), c.error.messageKey());
        // 600 s is longer than both the 120 s wait and the 300 s wait, so the zero means that
        // fetching has stopped and is not merely delayed.
        EXPECT_EQ(heartbeats(600s), 0);
    }
}

// A result belongs to the day for which it was requested, not to the day on which it arrives.
TEST_F(ControllerTest, MidnightDuringAFetchDropsTheResultAndFetchesTheNewDay) {
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 50), QTimeZone::utc()));
    connectWith({calendar("me", true)});
    const CalendarDay yesterday = google->eventRequests.front().day;
    // Moves the clock from 23:59:50 to 00:00:10 without a tick, so the controller learns of the
    // new day only when the answer arrives.
    scheduler.advance(20s);
    // Leaves only the states recorded from the late answer onwards for the loop below.
    shown.clear();
    answerEvents(QList<AgendaEvent>{event("late", clock.now().addSecs(-3600))});
    EXPECT_TRUE(controller->events().isEmpty());
    for (const QList<AgendaEvent>& events : shown)
        EXPECT_TRUE(events.isEmpty()) << "yesterday's events are never shown";
    // The old request has left the queue, so this single one is the fetch for the new day. It did
    // not have to wait for the next heartbeat.
    ASSERT_EQ(google->eventRequests.size(), 1u) << "the new day is fetched at once";
    EXPECT_NE(google->eventRequests.front().day, yesterday);
    EXPECT_EQ(google->eventRequests.front().day, CalendarDay::today(clock));
    const QList<AgendaEvent> today{event("new", clock.now())};
    answerEvents(today);
    EXPECT_EQ(controller->events(), today);
}

TEST_F(ControllerTest, NewDayEmptiesTheEventsEvenWhenTheyAreNotShown) {
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30), QTimeZone::utc()));
    connectWith({calendar("me", true)});
    answerEvents(QList<AgendaEvent>{event("a", clock.now())});
    // Needed besides the `false` passed to heartbeats(): the change at midnight ticks with this
    // flag, and if it were still true a fetch would start at once.
    eventsShown = false;
    changes = 0;
    // The two ticks fall at 23:59:50 and 00:00:10. Only the second crosses midnight, hence the
    // single change expected below.
    EXPECT_EQ(heartbeats(40s, false), 0);
    EXPECT_TRUE(controller->events().isEmpty());
    EXPECT_EQ(changes, 1);
    eventsShown = true;
    // Only 60 s have passed since the last success, so the 120 s wait does not hold back the first
    // fetch of a new day.
    EXPECT_EQ(heartbeats(20s), 1) << "the next eligible tick fetches";
}

TEST_F(ControllerTest, EmptySelectionNeverFetches) {
    connectWith({calendar("me", true), calendar("team")});
    answerEvents(QList<AgendaEvent>{event("a", clock.now())});
    // An empty choice is stored as an empty list and the key is not removed. Otherwise the next
    // list would bring back the primary calendar "me".
    controller->select({});
    EXPECT_EQ(storedSelection(), QStringList{});
    EXPECT_TRUE(controller->events().isEmpty());
    changes = 0;
    // 180 ticks, far beyond the 120 s after which a filled selection would be fetched again.
    EXPECT_EQ(heartbeats(1h), 0);
    controller->tick(true, true);
    EXPECT_TRUE(google->eventRequests.empty());
    EXPECT_EQ(changes, 0) << "ticks neither fetch nor notify";
    controller->reloadCalendars();
    FakeCalendarClient::next(google->calendarRequests)(QList{calendar("me", true), calendar("team")});
    EXPECT_TRUE(controller->selectedIDs().isEmpty()) << "a later list keeps the empty choice";
    EXPECT_EQ(heartbeats(5min), 0);
}

TEST_F(ControllerTest, SelectKeepsKnownCalendarsAndDropsTheFetchInFlight) {
    connectWith({calendar("me", true), calendar("team")});
    // The id "unknown" is not in the list, so it is neither stored nor requested.
    controller->select(ids({"team", "unknown"}));
    EXPECT_EQ(storedSelection(), QStringList{"team"});
    // The client cannot abort a request, so the outdated fetch for "me" still waits in front of
    // the new one for "team".
    ASSERT_EQ(google->eventRequests.size(), 2u) << "a saved selection fetches at once";
    EXPECT_EQ(google->eventRequests.back().calendarIDs, QStringList{"team"});
    answerEvents(QList<AgendaEvent>{event("old", clock.now())});
    EXPECT_TRUE(controller->events().isEmpty()) << "the result for the previous selection is dropped";
    controller->tick(true, true);
    // The dropped answer must not mark the current fetch as finished. If it did, this forced tick
    // would start a second one.
    EXPECT_EQ(google->eventRequests.size(), 1u) << "and the fetch for the new one still counts as running";
    const QList<AgendaEvent> team{event("team", clock.now())};
    answerEvents(team);
    EXPECT_EQ(controller->events(), team);
}

TEST_F(ControllerTest, DisconnectForgetsAtOnceAndDropsLateResults) {
    // With a stored selection the fetch starts before the list has arrived, so a list request and
    // an event request are both under way when the account is disconnected.
    store.setStringList(selectionKey, {"me"});
    make();
    controller->restore();
    FakeCalendarClient::next(google->connectionChecks)(true);
    // The restore's first tick fetched events for the stored selection; the list is still loading.
    ASSERT_EQ(google->eventRequests.size(), 1u);
    ASSERT_EQ(google->calendarRequests.size(), 1u);
    controller->disconnect();
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_EQ(controller->sourceState(), SourceState::unused);
    // The key itself is gone, not just emptied, so the next account gets a default selection.
    EXPECT_FALSE(store.contains(selectionKey));
    EXPECT_EQ(controller->messageKey(), QStringLiteral("Konto Google zostało odłączone."));
    ASSERT_EQ(google->disconnects.size(), 1u) << "revocation comes after the local reset";

    // Both late answers are successes that would fill the list, the selection and the events if
    // they were still accepted.
    FakeCalendarClient::next(google->calendarRequests)(QList{calendar("me", true)});
    answerEvents(QList<AgendaEvent>{event("late", clock.now())});
    EXPECT_TRUE(controller->calendars().isEmpty());
    EXPECT_TRUE(controller->events().isEmpty());
    EXPECT_TRUE(controller->selectedIDs().isEmpty());
    EXPECT_FALSE(controller->loadingCalendars());

    // A failed revocation changes only the message; the local reset is not undone.
    FakeCalendarClient::next(google->disconnects)(googleFailure(E::network));
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_EQ(controller->messageKey(), QStringLiteral("Konto odłączono lokalnie. Uprawnienia możesz usunąć "
                                                       "również na koncie Google."));
}

TEST_F(ControllerTest, SignInConnectsAndChoosesTheDefaultSelection) {
    // A leftover choice from another account. It must not survive the sign-in, or it would be
    // checked against the new account's list and end up empty.
    store.setStringList(selectionKey, {"previous-account"});
    make();
    controller->restore();
    FakeCalendarClient::next(google->connectionChecks)(false);
    EXPECT_EQ(controller->messageKey(), QStringLiteral("Konto Google nie jest połączone."));

    controller->connect(QStringLiteral("de"));
    EXPECT_EQ(controller->state(), State::connecting);
    EXPECT_EQ(controller->messageKey(), QStringLiteral("Dokończ logowanie w przeglądarce."));
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0]->language, QStringLiteral("de"));
    EXPECT_EQ(signIns[0]->configuration, configuration);
    controller->connect(QStringLiteral("de"));
    EXPECT_EQ(signIns.size(), 1u) << "connect while connecting does nothing";

    const GoogleAuthorization authorization{"code", "http://127.0.0.1:4242/oauth2callback", "verifier"};
    // The browser delivers only an authorization. The controller is not connected until the client
    // has exchanged it, which is the answer given two steps below.
    signIns[0]->done(authorization);
    ASSERT_EQ(google->authorizations.size(), 1u);
    EXPECT_EQ(google->authorizations.front().first, authorization);
    FakeCalendarClient::next(google->authorizations).second({});
    EXPECT_EQ(controller->state(), State::connected);
    EXPECT_FALSE(store.contains(selectionKey)) << "a new account starts without a choice";
    FakeCalendarClient::next(google->calendarRequests)(QList{calendar("home"), calendar("me", true)});
    // "home" comes first in the list, but "me" is primary and so becomes the default.
    EXPECT_EQ(storedSelection(), QStringList{"me"});
    // There was nothing to fetch until the list had settled the selection, so connecting starts
    // one request, not two.
    ASSERT_EQ(google->eventRequests.size(), 1u);
    controller->connect(QStringLiteral("de"));
    EXPECT_EQ(signIns.size(), 1u) << "connect while connected does nothing";
}

// A sign-in can fail in the browser or in the exchange that follows. Both end it with the error's
// own message and without asking for calendars; only a rejected client leads to the unconfigured
// state.
TEST_F(ControllerTest, SignInFailuresEndTheFlowWithTheirMessage) {
    struct Case {
        GoogleCalendarError error;
        bool inExchange; // else in the browser
        State state;
    };
    for (const Case& c : QList<Case>{{E::denied, false, State::disconnected},
                                     {E::timedOut, false, State::disconnected},
                                     {E::network, true, State::disconnected},
                                     {E::invalidClient, true, State::unconfigured}}) {
        SCOPED_TRACE(c.error.name().toStdString());
        make();
        controller->restore();
        // The keyring holds no sign-in, so the controller is disconnected and connect() may start
        // the browser.
        FakeCalendarClient::next(google->connectionChecks)(false);
        controller->connect(QStringLiteral("en"));
        if (c.inExchange) {
            signIns.back()->done(GoogleAuthorization{"code", "uri", "verifier"});
            FakeCalendarClient::next(google->authorizations).second(googleFailure(c.error));
        } else {
            signIns.back()->done(googleFailure(c.error));
        }
        EXPECT_EQ(controller->state(), c.state);
        EXPECT_EQ(controller->messageKey(), c.error.messageKey());
        EXPECT_TRUE(google->calendarRequests.empty());
    }
    // A rejected client keeps its service: disconnect, then connect, is possible again.
    controller->disconnect();
    controller->connect(QStringLiteral("en"));
    EXPECT_EQ(controller->state(), State::connecting);
}

TEST_F(ControllerTest, CancelLoginDropsTheSignInAndResetsTheCredentials) {
    make();
    controller->restore();
    FakeCalendarClient::next(google->connectionChecks)(false);
    controller->connect(QStringLiteral("en"));
    // The browser part is finished and the exchange is running, the point at which a cancel could
    // collide with credentials being stored.
    signIns[0]->done(GoogleAuthorization{"code", "uri", "verifier"});
    controller->cancelLogin();
    EXPECT_TRUE(signIns[0]->cancelled);
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_EQ(controller->messageKey(), E(E::cancelled).messageKey());
    EXPECT_EQ(google->disconnects.size(), 1u) << "tokens stored just before the cancel are removed";

    // The exchange that was running succeeds after the cancel: nothing of it is applied.
    FakeCalendarClient::next(google->authorizations).second({});
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_TRUE(google->calendarRequests.empty());

    // Nor does a late browser result of the cancelled flow reach a new sign-in.
    controller->connect(QStringLiteral("en"));
    // The fake keeps its completion, so the cancelled sign-in can answer once more while the
    // second one waits. An authorization taken from it would be exchanged on behalf of the wrong
    // flow.
    signIns[0]->done(GoogleAuthorization{"stale", "uri", "verifier"});
    EXPECT_TRUE(google->authorizations.empty());
    EXPECT_EQ(controller->state(), State::connecting);
}

TEST_F(ControllerTest, ConnectDropsTheLateAnswerOfAnEarlierDisconnect) {
    connectWith({calendar("me", true)});
    controller->disconnect();
    controller->connect(QStringLiteral("en"));
    // Without the drop, this failure would replace the sign-in message with the one about a local
    // disconnect.
    FakeCalendarClient::next(google->disconnects)(googleFailure(E::network));
    EXPECT_EQ(controller->messageKey(), QStringLiteral("Dokończ logowanie w przeglądarce."));
}

TEST_F(ControllerTest, ListErrorKeepsWhatIsShownAndStartupErrorsLeaveItDisconnected) {
    connectWith({calendar("me", true)});
    const QList<AgendaEvent> today{event("a", clock.now())};
    answerEvents(today);
    controller->reloadCalendars();
    EXPECT_TRUE(controller->loadingCalendars());
    controller->reloadCalendars();
    EXPECT_EQ(google->calendarRequests.size(), 1u) << "no second list fetch while one runs";
    FakeCalendarClient::next(google->calendarRequests)(googleFailure(E::forbidden));
    EXPECT_FALSE(controller->loadingCalendars());
    EXPECT_EQ(controller->messageKey(), E(E::forbidden).messageKey());
    EXPECT_EQ(controller->calendars().size(), 1);
    EXPECT_EQ(controller->events(), today);

    // A fresh controller whose keyring check itself fails. That is different from an answer of "no
    // connection", and the message has to carry the keyring error.
    make();
    controller->restore();
    FakeCalendarClient::next(google->connectionChecks)(googleFailure(E::keychainStatus(5)));
    EXPECT_EQ(controller->state(), State::disconnected);
    EXPECT_EQ(controller->messageKey(), E::keychainStatus(5).messageKey());
}

// An error from the list request is judged like one from an event fetch. Final errors clear the
// events and stop fetching, while passing ones leave both alone.
TEST_F(ControllerTest, ListErrorsThatEndTheConnectionEndItAsFetchErrorsDo) {
    struct Case {
        GoogleCalendarError error;
        State state;
        bool eventsKept;
    };
    for (const Case& c : QList<Case>{{E::notConnected, State::disconnected, false},
                                     {E::reconnect, State::disconnected, false},
                                     {E::invalidClient, State::unconfigured, false},
                                     {E::network, State::connected, true},
                                     {E::throttledFor(600), State::connected, true}}) {
        SCOPED_TRACE(c.error.name().toStdString());
        connectWith({calendar("me", true)});
        const QList<AgendaEvent> today{event("a", clock.now())};
        answerEvents(today);
        controller->reloadCalendars();
        FakeCalendarClient::next(google->calendarRequests)(googleFailure(c.error));
        EXPECT_EQ(controller->state(), c.state);
        EXPECT_EQ(controller->events(), c.eventsKept ? today : QList<AgendaEvent>());
        EXPECT_EQ(controller->messageKey(), c.error.messageKey());
        EXPECT_FALSE(controller->loadingCalendars());
        // While connected, one fetch starts and is never answered, so no other can follow it
        // within the 600 s. After the end of the connection none starts at all.
        EXPECT_EQ(heartbeats(600s), c.eventsKept ? 1 : 0);
    }
}

TEST_F(ControllerTest, ACalendarThatIsGoneLeavesTheSelectionWithoutBlankingTheOthers) {
    store.setStringList(selectionKey, {"me", "old-team"});
    connectWith({calendar("me", true), calendar("old-team")});
    const QList<AgendaEvent> mine{event("mine", clock.now())};
    // The second argument lists the calendars that could not be read. The fetch still counts as a
    // success, and the events of the others are shown.
    answerEvents(GoogleAgenda(mine, {"old-team"}));
    EXPECT_EQ(controller->events(), mine);
    ASSERT_EQ(google->calendarRequests.size(), 1u) << "the list is read again";
    shown.clear();
    // The new list no longer has "old-team", so it leaves the selection. Unlike select(), this
    // neither empties the events nor fetches again, as they came from the remaining calendar
    // anyway.
    FakeCalendarClient::next(google->calendarRequests)(QList{calendar("me", true)});
    EXPECT_EQ(controller->selectedIDs(), ids({"me"}));
    EXPECT_EQ(storedSelection(), QStringList{"me"});
    for (const QList<AgendaEvent>& events : shown)
        EXPECT_EQ(events, mine) << "what the other calendars show stays on the wallpaper";
    EXPECT_EQ(heartbeats(100s), 0) << "the shown events are still those of the selection";
    EXPECT_EQ(heartbeats(20s), 1);
    EXPECT_EQ(google->eventRequests.back().calendarIDs, QStringList{"me"});

    // When every selected calendar is gone the fetch fails, and the list is read again all the same.
    answerEvents(googleFailure(E::forbidden));
    EXPECT_EQ(controller->message("en"),
              "Cannot access the calendar “me title”. Check your calendar selection.");
    EXPECT_EQ(google->calendarRequests.size(), 1u);
}

TEST_F(ControllerTest, UnreadableCalendarsAreNamedAndTheListIsReadOnceForEachNewSet) {
    store.setStringList(selectionKey, {"me", "team", "z-old"});
    connectWith({calendar("me", true), calendar("team"), calendar("z-old")});
    const QString connected = QStringLiteral("Connected to Google");
    const QList<AgendaEvent> mine{event("mine", clock.now())};
    struct Step {
        const char* name;
        GoogleResult<GoogleAgenda> answer;
        const char* message;
        bool listRead;
    };
    // The steps build on each other. The list is read again only when the set of unreadable
    // calendars is new: {team} reads it, the same set does not, {team, z-old} does. A full success
    // clears the memory, so {team} then counts as new. An outright refusal stands for all three
    // selected calendars.
    const QList<Step> steps{
        {"one unreadable", GoogleAgenda(mine, {"team"}),
         "Cannot access the calendar “team title”. Check your calendar selection.", true},
        {"the same again", GoogleAgenda(mine, {"team"}),
         "Cannot access the calendar “team title”. Check your calendar selection.", false},
        {"another one too", GoogleAgenda({}, {"team", "z-old"}),
         "Cannot access these calendars: team title, z-old title. Check your calendar selection.", true},
        {"all read", mine, "Connected to Google", false},
        {"unreadable again", GoogleAgenda(mine, {"team"}),
         "Cannot access the calendar “team title”. Check your calendar selection.", true},
        {"none at all", googleFailure(E::forbidden),
         "Cannot access these calendars: me title, team title, z-old title. Check your calendar selection.",
         true},
        {"none, again", googleFailure(E::forbidden),
         "Cannot access these calendars: me title, team title, z-old title. Check your calendar selection.",
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        answerEvents(step.answer);
        EXPECT_EQ(controller->message("en"), QString::fromUtf8(step.message));
        // The status may say "connected" only in the step where every calendar was read.
        EXPECT_EQ(controller->messageKey() == QStringLiteral("Połączono z Google"),
                  step.message == connected);
        EXPECT_EQ(google->calendarRequests.size(), step.listRead ? 1u : 0u);
        if (step.listRead) {
            // The calendars are still listed: they stay selected, and the status still names them.
            FakeCalendarClient::next(google->calendarRequests)(
                QList{calendar("me", true), calendar("team"), calendar("z-old")});
            EXPECT_EQ(controller->message("en"), QString::fromUtf8(step.message));
        }
        // Long enough for the next fetch after a success (120 s) and after a failure (300 s). It
        // stays waiting for the answer of the next step.
        heartbeats(5min);
    }
    EXPECT_EQ(controller->message("de"),
              "Kein Zugriff auf diese Kalender: me title, team title, z-old title. Prüfe deine Auswahl.");
}

class OfflineAgendaTest : public ControllerTest {
protected:
    QTemporaryDir folder;
    int writes = 0;
    // The writer is passed in, so tests can count saves or make them fail. This one writes a real
    // file and reports a short write as a failure.
    OfflineAgenda agenda{folder.filePath(QStringLiteral("agenda.json")),
                         [this](const QString& path, const QByteArray& data) -> Status {
                             ++writes;
                             QFile file(path);
                             if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                                 return failure(platformDomain, 0, file.errorString());
                             return {};
                         }};
    const QDate today{2026, 12, 16};

    LogCapture log;

    OfflineAgendaTest() {
        // Has to be set before make(), which hands the pointer to the new controller.
        offlineAgenda = &agenda;
        store.setStringList(selectionKey, {"me"});
        clock.set(QDateTime(today, QTime(8, 0), QTimeZone::utc()));
    }
    // Event titles are private.
    void TearDown() override {
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains(QStringLiteral("Event "))) << line.toStdString();
    }

    OfflineAgendaKey key(const QString& client, const QStringList& selection, QDate date) const {
        // Noon lies well inside the day, so the key covers exactly the given date in UTC.
        return {client, selection,
                CalendarDay(QDateTime(date, QTime(12, 0), QTimeZone::utc()), QTimeZone::utc())};
    }
    OfflineAgendaKey todaysKey() const { return key(configuration.clientID, {"me"}, today); }
    // With a UID, which the file keeps: the merged agenda needs it to show a meeting once.
    QList<AgendaEvent> agendaOf(const char* name) const {
        AgendaEvent saved = event(QString::fromLatin1(name), QDateTime(today, QTime(9, 0), QTimeZone::utc()));
        saved.uid = saved.key + QStringLiteral("@example.com");
        return {saved};
    }
};

// A saved agenda may be shown only if client, selection and day all match the present ones. Each
// false case differs from today's key in one of these, or has nothing selected.
TEST_F(OfflineAgendaTest, AStartShowsTheAgendaSavedForThisDayAndSelectionOnly) {
    struct Case {
        const char* name;
        OfflineAgendaKey saved;
        QStringList selection;
        bool shown;
    };
    const QList<Case> cases{
        {"today's", todaysKey(), {"me"}, true},
        {"yesterday's", key(configuration.clientID, {"me"}, today.addDays(-1)), {"me"}, false},
        {"another selection", key(configuration.clientID, {"me", "team"}, today), {"me"}, false},
        {"another client", key("other.apps.googleusercontent.com", {"me"}, today), {"me"}, false},
        {"nothing selected now", todaysKey(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setStringList(selectionKey, c.selection);
        agenda.save(c.saved, agendaOf(c.name));
        make();
        controller->restore();
        // Before the keyring has even answered.
        EXPECT_EQ(controller->events(), c.shown ? agendaOf(c.name) : QList<AgendaEvent>());
        EXPECT_EQ(QFile::exists(agenda.path()), c.shown) << "a file that cannot be shown goes";
    }
}

TEST_F(OfflineAgendaTest, GoesWhenTheAgendaCanNoLongerBeShown) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The file must go as soon as its agenda may no longer be shown. In the last two cases Google
    // cannot be reached, so no newer agenda overwrites it.
    const QList<Case> cases{
        {"events no longer on the wallpaper",
         [this] {
             eventsShown = false;
             controller->tick(false, false);
         }},
        {"events switched off during a fetch",
         [this] {
             heartbeats(120s);
             eventsShown = false;
             controller->tick(false, false);
             // Hiding the events has already removed the file. The answer still on its way must
             // not write it again, so the number of writes is compared as well as the file's
             // absence.
             const int before = writes;
             answerEvents(agendaOf("late"));
             EXPECT_EQ(writes, before) << "not even for a moment";
         }},
        {"nothing selected", [this] { controller->select({}); }},
        {"another selection, Google unreachable",
         [this] {
             controller->select(ids({"team"}));
             answerEvents(googleFailure(E::network));
         }},
        {"a new day, Google unreachable",
         [this] {
             clock.set(clock.now().addDays(1));
             controller->tick(true, false);
             answerEvents(googleFailure(E::network));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventsShown = true;
        // Earlier cases changed the selection, the day and the flag, so all three are set back
        // before a new controller starts.
        store.setStringList(selectionKey, {"me"});
        clock.set(QDateTime(today, QTime(8, 0), QTimeZone::utc()));
        connectWith({calendar("me", true), calendar("team")});
        answerEvents(agendaOf("fetched"));
        ASSERT_TRUE(QFile::exists(agenda.path()));
        c.change();
        EXPECT_FALSE(QFile::exists(agenda.path()));
    }
}

TEST_F(OfflineAgendaTest, KeepsOnlyEventsOfItsOwnDay) {
    const QDateTime midnight(today, QTime(0, 0), QTimeZone::utc());
    const auto at = [&midnight](qint64 hours) { return midnight.addSecs(hours * 3600); };
    // The day runs from hour 0 up to, but not including, hour 24. An event ending at 0 or starting
    // at 24 is outside, one from -24 to 48 overlaps and stays, and one that ends before it starts
    // is dropped.
    const QList<AgendaEvent> saved{
        {"last-month", "Event last month", at(-30 * 24 + 9), at(-30 * 24 + 10), false},
        {"ends-at-midnight", "Event before", at(-1), at(0), false},
        {"starts-at-day-end", "Event after", at(24), at(25), false},
        {"backwards", "Event backwards", at(10), at(9), false},
        {"spans-the-day", "Event conference", at(-24), at(48), true},
        {"today", "Event today", at(9), at(10), false},
    };
    agenda.save(todaysKey(), saved);
    const auto loaded = agenda.load(todaysKey());
    ASSERT_TRUE(loaded);
    QStringList keys;
    for (const AgendaEvent& e : *loaded)
        keys << e.key;
    EXPECT_EQ(keys, (QStringList{"spans-the-day", "today"}));
}

TEST_F(OfflineAgendaTest, EachFetchIsSavedAndARestartWithoutNetworkStillShowsIt) {
    connectWith({calendar("me", true)});
    answerEvents(agendaOf("fetched"));
    EXPECT_EQ(agenda.load(todaysKey()), agendaOf("fetched"));

    // The program starts again, and Google cannot be reached.
    connectWith({calendar("me", true)});
    // The new controller has had no answer to its event fetch yet, so these events can only come
    // from the file.
    EXPECT_EQ(controller->events(), agendaOf("fetched"));
    answerEvents(googleFailure(E::network));
    EXPECT_EQ(controller->events(), agendaOf("fetched"));
    EXPECT_EQ(controller->messageKey(), E(E::network).messageKey());

    // Even when nothing was shown before the failure.
    controller->select(ids({"me"}));
    EXPECT_TRUE(controller->events().isEmpty());
    answerEvents(googleFailure(E::network));
    EXPECT_EQ(controller->events(), agendaOf("fetched"));
}

TEST_F(OfflineAgendaTest, AFileThatCannotBeWrittenCostsNothingButALogLine) {
    agenda.save(todaysKey(), agendaOf("earlier"));
    // A second agenda on the same path whose writer fails. A failed save must leave the earlier
    // file as it was, which the load further down confirms.
    OfflineAgenda readOnly(agenda.path(), [](const QString&, const QByteArray&) -> Status {
        return failure(platformDomain, 13, QStringLiteral("cannot write agenda.json: Permission denied"));
    });
    offlineAgenda = &readOnly;
    connectWith({calendar("me", true)});
    answerEvents(agendaOf("fetched"));
    EXPECT_EQ(controller->events(), agendaOf("fetched"));
    EXPECT_EQ(readOnly.load(todaysKey()), agendaOf("earlier"));
    EXPECT_EQ(log.lines.size(), 1);
}

// The file is ours alone: a link at its name is not followed, and a FIFO or a device is never read (it
// would hold up the start for good, or fill the memory).
TEST_F(OfflineAgendaTest, OnlyItsOwnRegularFileIsRead) {
    agenda.save(todaysKey(), agendaOf("saved"));
    // Shows that the content is valid and fits the key, so the refusal of the link to it below is
    // due to the link alone.
    ASSERT_EQ(agenda.load(todaysKey()), agendaOf("saved"));
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::rename(agenda.path(), elsewhere));
    // The POSIX calls take encoded byte strings. Both arrays are named variables because the
    // lambdas use their data pointers later.
    const QByteArray name = QFile::encodeName(agenda.path());
    const QByteArray target = QFile::encodeName(elsewhere);
    const struct {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"link to a saved agenda", [&] { return ::symlink(target.constData(), name.constData()); }},
        {"FIFO", [&] { return ::mkfifo(name.constData(), 0600); }},
        {"link to /dev/zero", [&] { return ::symlink("/dev/zero", name.constData()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the name for the next case. The result is not checked, since in the first pass
        // the rename has left nothing there.
        QFile::remove(agenda.path());
        // Without this check a failed setup would pass unnoticed, as a missing file also loads as
        // nothing.
        ASSERT_EQ(c.make(), 0);
        EXPECT_EQ(agenda.load(todaysKey()), std::nullopt);
    }
}

TEST_F(OfflineAgendaTest, GoesWithTheConnection) {
    struct Case {
        const char* name;
        std::function<void(ControllerTest&)> end;
    };
    const QList<Case> cases{
        {"disconnect", [](ControllerTest& t) { t.controller->disconnect(); }},
        {"refused sign-in", [](ControllerTest& t) { t.answerEvents(googleFailure(E::reconnect)); }},
        {"rejected client", [](ControllerTest& t) { t.answerEvents(googleFailure(E::invalidClient)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectWith({calendar("me", true)});
        answerEvents(agendaOf("fetched"));
        ASSERT_TRUE(QFile::exists(agenda.path()));
        // Starts the fetch that the second and third cases answer with an error.
        heartbeats(120s);
        // After the disconnect case the stored selection is gone. The next pass still selects
        // "me", now by default as the primary calendar.
        c.end(*this);
        EXPECT_FALSE(QFile::exists(agenda.path()));
        EXPECT_TRUE(controller->events().isEmpty());
    }
    // Nor does a stored sign-in that is gone leave it behind.
    agenda.save(todaysKey(), agendaOf("saved"));
    make();
    controller->restore();
    FakeCalendarClient::next(google->connectionChecks)(false);
    EXPECT_FALSE(QFile::exists(agenda.path()));
    EXPECT_TRUE(controller->events().isEmpty());

    // Nor a build without a usable client, which can never show it.
    agenda.save(todaysKey(), agendaOf("saved"));
    make(false);
    controller->restore();
    EXPECT_FALSE(QFile::exists(agenda.path()));
}

// With the events hidden every heartbeat removes the file: one that cannot be removed is said once.
TEST_F(OfflineAgendaTest, AFileThatCannotBeRemovedIsReportedOnce) {
    agenda.save(todaysKey(), agendaOf("saved"));
    // The test needs a folder from which files cannot be removed, so it is skipped where that
    // cannot be set up.
    if (!WriteProtectedFolder::supported(folder.path()))
        GTEST_SKIP() << "the folder cannot be write-protected here";
    const WriteProtectedFolder locked(folder.path());
    // Set before connecting, so that no event fetch starts and the controller only tries to remove
    // the file.
    eventsShown = false;
    connectWith({calendar("me", true)});
    // 30 ticks, each with the events hidden, yet the log may hold a single line.
    heartbeats(10min, false);
    EXPECT_TRUE(QFile::exists(agenda.path()));
    EXPECT_EQ(log.lines.size(), 1);
}

TEST_F(ControllerTest, WithoutAUsableClientOnlyTheMessageChanges) {
    // `google` is null from here on, so the test may look only at the controller and the sign-in
    // records.
    make(false);
    EXPECT_EQ(controller->state(), State::unconfigured);
    controller->restore();
    EXPECT_EQ(controller->messageKey(), E(E::notConfigured).messageKey());
    controller->connect(QStringLiteral("en"));
    controller->disconnect();
    controller->tick(true, true);
    EXPECT_EQ(controller->state(), State::unconfigured);
    // connect() must not even create a browser sign-in, as there is no configuration to start it
    // with.
    EXPECT_TRUE(signIns.empty());
}

} // namespace
