/*
 * Runs the calendar service against a scripted fake server, a fake token store and a fake clock,
 * with the real network transport in between. The fixture builds a service per test, or per table
 * case, and turns its callback calls into blocking ones that return the result. A test usually
 * puts credentials into the store, queues answers for the paths it expects to be asked, runs an
 * operation, then checks the result, the requests that arrived and what the store holds.
 * Credentials and answers have to be in place before the operation starts. After each test the log
 * lines and collected error texts are searched for the tokens handed out.
 */
#include "google/GoogleCalendarService.h"
#include "FakeGoogleServer.h"
#include "FakeTokenStore.h"
#include "google/GoogleNetworkTransport.h"
#include "support/FakeScheduler.h"
#include "support/LogCapture.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace pallimar::fakes;
using namespace std::chrono_literals;
using E = GoogleCalendarError;

namespace {

// Credentials count as a connection only when they carry this ID, so stored() puts it into what it
// builds.
const QString clientID = QStringLiteral("1234-test.apps.googleusercontent.com");
// Stays above `secrets`, which copies it: objects at namespace scope in one file are initialised
// from top to bottom.
const QString clientSecret = QStringLiteral("client-secret-value");
// Has to agree with the calendar base address given in make(), since the fake server matches
// answers by path.
const QString calendarListPath = QStringLiteral("/calendar/v3/users/me/calendarList");
// Every token the tests hand out; none may show up in a log line or an error text.
const QStringList secrets{clientSecret, "stored-access", "stored-refresh", "new-access", "new-refresh"};

// Builds a token answer that grants both calendar scopes. Without `refresh` the key is missing
// altogether, while an empty string gives a key with an empty value; the authorize table tests the
// two separately.
QByteArray tokenJson(const QString& access, std::optional<QString> refresh = std::nullopt,
                     double expiresIn = 3600) {
    QByteArray json = R"({"token_type":"Bearer","access_token":")" + access.toUtf8() + R"(","expires_in":)" +
                      QByteArray::number(expiresIn) +
                      R"(,"scope":"https://www.googleapis.com/auth/calendar.events.readonly )"
                      R"(https://www.googleapis.com/auth/calendar.calendarlist.readonly")";
    if (refresh)
        json += R"(,"refresh_token":")" + refresh->toUtf8() + '"';
    return json + '}';
}

// Marks an answer to be kept back until google.release(). Tests wait for heldCount() to reach 1
// first, which proves that the request is under way before they interfere with it.
FakeAnswer held(FakeAnswer answer) {
    answer.held = true;
    return answer;
}

// Wraps ready-made JSON items, already separated by commas, into one page. An empty `next` leaves
// nextPageToken out, which makes this the last page; empty `items` gives a valid page with nothing
// on it.
QByteArray calendarPage(const QByteArray& items, const QByteArray& next = {}) {
    QByteArray json = R"({"items":[)" + items + ']';
    if (!next.isEmpty())
        json += R"(,"nextPageToken":")" + next + '"';
    return json + '}';
}

// Owns the fakes and the service under test. Members are destroyed in reverse order, so the
// service, declared after the clock, scheduler, server and log, goes before them.
class ServiceTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeGoogleServer google;
    LogCapture log;
    // Not owned: it points into the store that make() moved into the service, and is valid only as
    // long as that service lives.
    FakeTokenStore* store = nullptr;
    std::unique_ptr<GoogleCalendarService> service;
    // Names and message keys of the failures that went through wait(), kept for the search in
    // TearDown().
    QStringList errorTexts;

    ServiceTest() { make(GoogleOAuthConfiguration{clientID, clientSecret}); }

    // Runs after every test, so a new test gets the leak check for free. A token that a test
    // invents is covered only once it is added to `secrets`.
    void TearDown() override {
        for (const QString& secret : secrets) {
            for (const QString& line : log.lines)
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            for (const QString& text : errorTexts)
                EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        }
    }

    // Replaces the service and its store with new ones, which gives a table case a clean start.
    // The server, clock and log stay, so recorded requests and unused answers carry over from case
    // to case.
    void make(GoogleOAuthConfiguration configuration) {
        auto memory = std::make_unique<FakeTokenStore>();
        // Taken before the move below, after which `memory` is empty.
        store = memory.get();
        service = std::make_unique<GoogleCalendarService>(
            std::move(configuration), std::move(memory),
            std::make_unique<GoogleNetworkTransport>(scheduler, clock), clock,
            GoogleEndpoints{google.url("auth"), google.url("token"), google.url("revoke"),
                            google.url("calendar/v3/")});
    }

    // The expiry counts from the fake clock, so a negative number gives a token that has already
    // expired. Two calls with the same argument are equal as long as the clock is not advanced
    // between them, which lets tests compare the store with stored() later.
    GoogleCredentials stored(qint64 expiresInSeconds = 3600) {
        return {clientID, "stored-access", "stored-refresh", clock.now().addSecs(expiresInSeconds)};
    }

    // Writes straight into the fake store without telling the service. Call it before the first
    // operation, because the service does not repeat a successful read of the store.
    void connect(qint64 expiresInSeconds = 3600) { store->stored = stored(expiresInSeconds); }

    // Starts an operation and keeps its result when it comes.
    template <typename T> struct Pending {
        // Shared with the callback, so an answer that comes after the test has stopped waiting
        // still has a valid place to go.
        std::shared_ptr<std::optional<GoogleResult<T>>> result =
            std::make_shared<std::optional<GoogleResult<T>>>();
        GoogleCalendarService::Completion<T> completion() {
            return [result = result](GoogleResult<T> r) { *result = std::move(r); };
        }
        bool done() const { return result->has_value(); }
    };

    // Blocks until the result is there. If it never comes, the test fails at the expectation and
    // the caller gets E::timedOut, so reading the result stays valid. Failures are noted for the
    // leak check here, so an operation finished without wait() is not covered by it.
    template <typename T> GoogleResult<T> wait(Pending<T> pending) {
        EXPECT_TRUE(waitUntil([&] { return pending.done(); }));
        GoogleResult<T> result = pending.result->value_or(googleFailure(E::timedOut));
        if (!result)
            errorTexts << result.error().name() << result.error().messageKey();
        return result;
    }

    // Starts one operation and waits for it. Tests that must act while an operation is still
    // running use Pending directly instead.
    template <typename T, typename Start> GoogleResult<T> run(Start start) {
        Pending<T> pending;
        start(pending.completion());
        return wait(pending);
    }

    GoogleResult<QList<GoogleCalendarEntry>> calendars() {
        return run<QList<GoogleCalendarEntry>>([&](auto done) { service->calendars(done); });
    }
    GoogleResult<GoogleAgenda> events(const QStringList& ids, const CalendarDay& day) {
        return run<GoogleAgenda>([&](auto done) { service->events(ids, day, done); });
    }
    GoogleResult<bool> hasConnection() {
        return run<bool>([&](auto done) { service->hasConnection(done); });
    }
    // The code, redirect address and verifier are made up; the fake server answers from its script
    // whatever they are.
    GoogleResult<void> authorize() {
        return run<void>([&](auto done) {
            service->authorize({"the-code", "http://127.0.0.1:5555/oauth2callback", "the-verifier"}, done);
        });
    }
    GoogleResult<void> disconnect() {
        return run<void>([&](auto done) { service->disconnect(done); });
    }

    // Authorization headers of the calendar requests in order of arrival. Token and revoke
    // requests are left out, and a request without the header shows as an empty entry, so it still
    // counts.
    QList<QByteArray> bearersSent() const {
        QList<QByteArray> bearers;
        for (const FakeRequest& request : google.requests())
            if (request.path.startsWith("/calendar/"))
                bearers << request.header("Authorization").value_or("");
        return bearers;
    }
};

// Turns a result of any type into its error, or nullopt on success, so one comparison covers both
// outcomes in the tables.
std::optional<E> failure(const auto& result) {
    return result ? std::nullopt : std::optional(result.error());
}

// A connection is a non-empty refresh token issued to the configured client. An expired access
// token does not matter, since it can be renewed, and asking must neither change nor delete what
// is stored.
TEST_F(ServiceTest, HasConnectionNeedsThisClientsRefreshToken) {
    struct Case {
        const char* name;
        std::optional<GoogleCredentials> stored;
        bool connected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, false},
        {"stored", stored(), true},
        {"expired access token", stored(-3600), true},
        {"another client", GoogleCredentials{"other.apps.googleusercontent.com", "a", "r", clock.now()},
         false},
        {"empty refresh token", GoogleCredentials{clientID, "a", "", clock.now()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service per case, because the previous one may still remember the credentials it
        // read.
        make(GoogleOAuthConfiguration{clientID, clientSecret});
        store->stored = c.stored;
        EXPECT_EQ(hasConnection(), c.connected);
        EXPECT_EQ(store->stored, c.stored) << "nothing is deleted";
    }
}

// A failed read must not be taken for "not connected", nor be remembered. The first call fails,
// the second reads again and succeeds, the third uses what is in memory: three calls, two loads.
TEST_F(ServiceTest, StoreFailureIsPassedOnAndTheStoreReadAgain) {
    store->loadFailure = E::keychainStatus(-25293);
    EXPECT_EQ(failure(hasConnection()), E::keychainStatus(-25293));
    store->loadFailure.reset();
    connect();
    EXPECT_EQ(hasConnection(), true);
    EXPECT_EQ(hasConnection(), true);
    EXPECT_EQ(store->loads, 2) << "a successful read is not repeated";
}

// Covers how the answer to the code exchange is judged, including the limits on Retry-After: 10
// seconds is raised to 60, 120 is kept, a date in the past gives 60, and a missing header gives
// 300. Only status 200 with both scopes and a non-empty refresh token is accepted; even a 201 with
// a perfect body is refused.
TEST_F(ServiceTest, AuthorizeJudgesTheTokenAnswer) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::optional<E> error;
    };
    const Case cases[] = {
        {"accepted with Bearer", FakeAnswer::json(200, tokenJson("new-access", "new-refresh")), std::nullopt},
        {"503 Retry-After 10", FakeAnswer::json(503, "{}", {{"Retry-After", "10"}}), E::throttledFor(60)},
        {"429 Retry-After 120", FakeAnswer::json(429, "{}", {{"Retry-After", "120"}}), E::throttledFor(120)},
        {"500 without Retry-After", FakeAnswer::json(500, "{}"), E::throttledFor(300)},
        {"503 Retry-After in the past",
         FakeAnswer::json(503, "{}", {{"Retry-After", "Mon, 14 Dec 2026 12:00:00 GMT"}}),
         E::throttledFor(60)},
        {"invalid_grant", FakeAnswer::json(400, R"({"error":"invalid_grant"})"), E::reconnect},
        {"unauthorized_client", FakeAnswer::json(401, R"({"error":"unauthorized_client"})"),
         E::invalidClient},
        {"other error", FakeAnswer::json(400, R"({"error":"invalid_request"})"), E::invalidResponse},
        {"201", FakeAnswer::json(201, tokenJson("new-access", "new-refresh")), E::invalidResponse},
        {"missing scope",
         FakeAnswer::json(200, R"({"token_type":"bearer","access_token":"new-access","expires_in":3600,)"
                               R"("refresh_token":"new-refresh",)"
                               R"("scope":"https://www.googleapis.com/auth/calendar.events.readonly"})"),
         E::denied},
        {"no refresh token", FakeAnswer::json(200, tokenJson("new-access")), E::reconnect},
        {"empty refresh token", FakeAnswer::json(200, tokenJson("new-access", "")), E::reconnect},
        {"not JSON", FakeAnswer::json(200, "<html>"), E::invalidResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(GoogleOAuthConfiguration{clientID, clientSecret});
        google.script("/token", c.answer);
        EXPECT_EQ(failure(authorize()), c.error);
        // A refused sign-in has to leave no trace, neither in the service nor in the store.
        EXPECT_EQ(hasConnection(), !c.error);
        if (c.error)
            EXPECT_FALSE(store->stored);
        else
            EXPECT_EQ(store->stored,
                      (GoogleCredentials{clientID, "new-access", "new-refresh", clock.now().addSecs(3600)}));
    }
    // The server outlives make(), so the first request on record belongs to the first case.
    const FakeRequest exchange = google.requestsTo("/token").front();
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_TRUE(exchange.body.contains("grant_type=authorization_code"));
    EXPECT_TRUE(exchange.body.contains("code_verifier=the-verifier"));
}

// The configuration is checked before anything is sent, so the code and verifier never leave the
// process.
TEST_F(ServiceTest, AuthorizeWithoutConfigurationSendsNothing) {
    make(GoogleOAuthConfiguration{"not-a-client-id", std::nullopt});
    EXPECT_EQ(failure(authorize()), E::notConfigured);
    EXPECT_TRUE(google.requests().isEmpty());
}

// Signing in needs the save to succeed, unlike a refresh, which carries on without it.
TEST_F(ServiceTest, AuthorizeFailsWhenTheStoreCannotSave) {
    store->saveFailure = E::keychainStatus(-128);
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access", "new-refresh")));
    EXPECT_EQ(failure(authorize()), E::keychainStatus(-128));
    // With the store working again there is still no connection: the tokens that could not be
    // saved were not kept in memory either.
    store->saveFailure.reset();
    EXPECT_EQ(hasConnection(), false);
}

// The later action wins. The exchange succeeds on the server only after the disconnect, and its
// tokens must then be dropped rather than stored.
TEST_F(ServiceTest, DisconnectDuringTheCodeExchangeWins) {
    google.script("/token", held(FakeAnswer::json(200, tokenJson("new-access", "new-refresh"))));
    Pending<void> signIn;
    service->authorize({"the-code", "http://127.0.0.1:5555/oauth2callback", "v"}, signIn.completion());
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));
    // No revoke answer is queued, because nothing is stored yet and so there is nothing to revoke.
    EXPECT_TRUE(disconnect());
    google.release();
    EXPECT_EQ(failure(wait(signIn)), E::cancelled);
    EXPECT_EQ(hasConnection(), false);
    EXPECT_FALSE(store->stored);
}

// Fixes the limit exactly: with 61 seconds left the stored token is sent, with 60 it is refreshed
// first.
TEST_F(ServiceTest, AccessTokenIsRefreshedWithAMinuteLeft) {
    struct Case {
        qint64 secondsLeft;
        bool refreshed;
    };
    for (const Case c : {Case{61, false}, Case{60, true}, Case{-10, true}}) {
        SCOPED_TRACE(c.secondsLeft);
        make(GoogleOAuthConfiguration{clientID, clientSecret});
        connect(c.secondsLeft);
        // The request list runs on through the cases, so each one counts from its own starting
        // point.
        const qsizetype before = google.requests().size();
        // Queued even for the case that needs no refresh. What is left over does no harm, because
        // the later cases queue the same answer.
        google.script("/token", FakeAnswer::json(200, tokenJson("new-access")));
        google.script(calendarListPath, FakeAnswer::json(200, calendarPage({})));
        EXPECT_TRUE(calendars());
        EXPECT_EQ(bearersSent().last(), c.refreshed ? "Bearer new-access" : "Bearer stored-access");
        EXPECT_EQ(google.requests().size() - before, c.refreshed ? 2 : 1);
        if (c.refreshed) {
            // The answer carried no refresh token: the stored one stays.
            EXPECT_EQ(store->stored, (GoogleCredentials{clientID, "new-access", "stored-refresh",
                                                        clock.now().addSecs(3600)}));
            // The refresh goes out before the calendar request, so it is the first one after the
            // starting point.
            const QByteArray form = google.requests().at(before).body;
            EXPECT_EQ(form, "client_id=" + clientID.toUtf8() + "&client_secret=" + clientSecret.toUtf8() +
                                "&grant_type=refresh_token&refresh_token=stored-refresh");
        }
    }
}

// Reads that find the token expired together must wait for one refresh. Separate ones would send
// the same refresh token several times and could overwrite each other's result.
TEST_F(ServiceTest, ThreeReadsShareOneRefresh) {
    connect(-1);
    FakeAnswer slowToken = FakeAnswer::json(200, tokenJson("new-access", "new-refresh"));
    // Keeps the refresh open long enough for all three reads to have started before it is
    // answered.
    slowToken.delay = 200ms;
    google.script("/token", slowToken);
    // Answers every request to this path, since the three reads each send their own.
    google.scriptAlways(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"a"})")));
    Pending<QList<GoogleCalendarEntry>> reads[3];
    for (auto& read : reads)
        service->calendars(read.completion());
    for (auto& read : reads)
        EXPECT_TRUE(wait(read));
    EXPECT_EQ(google.requestsTo("/token").size(), 1);
    EXPECT_EQ(bearersSent(), QList<QByteArray>(3, "Bearer new-access"));
    EXPECT_EQ(store->stored->refreshToken, "new-refresh");
}

// A locked keyring (a closed wallet, an unanswered unlock prompt) must not cost the reads their token,
// nor ask to be unlocked at every read.
TEST_F(ServiceTest, RefreshedTokenIsUsedWhenTheKeyringRefusesToSaveIt) {
    connect(-1);
    store->saveFailure = E::keychainStatus(2);
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access")));
    google.scriptAlways(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"a"})")));
    // The first read refreshes the token and fails to save it; the second has to find it in
    // memory. One token request for two reads proves that.
    EXPECT_TRUE(calendars());
    EXPECT_TRUE(calendars());
    EXPECT_EQ(google.requestsTo("/token").size(), 1);
    EXPECT_EQ(bearersSent(), QList<QByteArray>(2, "Bearer new-access"));
    EXPECT_EQ(store->stored, stored(-1)) << "what was stored before stays";
    EXPECT_EQ(log.lines.filter("keyring").size(), 1) << "said once";

    // The next refresh tries to save again, and says nothing more while the keyring still refuses.
    clock.advance(3600s);
    google.script("/token", FakeAnswer::json(200, tokenJson("newer-access")));
    EXPECT_TRUE(calendars());
    // One attempt to save per refresh, not per read: three reads so far, but two saves.
    EXPECT_EQ(store->saves, 2);
    EXPECT_EQ(log.lines.filter("keyring").size(), 1);
    store->saveFailure.reset();
    clock.advance(3600s);
    google.script("/token", FakeAnswer::json(200, tokenJson("newest-access")));
    EXPECT_TRUE(calendars());
    EXPECT_EQ(store->stored->accessToken, "newest-access");
}

// invalid_grant means that the refresh token itself is no longer accepted, so keeping it would
// only repeat the failure. The first read reports E::reconnect and deletes the item; later ones
// report E::notConnected without a request.
TEST_F(ServiceTest, RefusedRefreshTokenEndsTheConnection) {
    connect(-1);
    google.script("/token", FakeAnswer::json(400, R"({"error":"invalid_grant"})"));
    EXPECT_EQ(failure(calendars()), E::reconnect);
    EXPECT_FALSE(store->stored) << "the stored item is deleted";
    EXPECT_EQ(store->removes, 1);
    EXPECT_EQ(hasConnection(), false);
    EXPECT_EQ(failure(calendars()), E::notConnected);
    EXPECT_TRUE(bearersSent().isEmpty());
}

// A server that is busy says nothing about the refresh token, so the credentials stay and the next
// read may try again.
TEST_F(ServiceTest, OtherRefreshFailuresKeepTheConnection) {
    connect(-1);
    google.script("/token", FakeAnswer::json(503, "{}", {{"Retry-After", "120"}}));
    EXPECT_EQ(failure(calendars()), E::throttledFor(120));
    EXPECT_EQ(store->stored, stored(-1));
    EXPECT_EQ(hasConnection(), true);
    // The next read tries again.
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access")));
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage({})));
    EXPECT_TRUE(calendars());
}

// What Google sends for an access token it no longer takes.
FakeAnswer unauthorized() {
    return FakeAnswer::json(
        401,
        R"({"error":{"code":401,"message":"Request had invalid authentication credentials.",)"
        R"("errors":[{"message":"Invalid Credentials","domain":"global","reason":"authError",)"
        R"("location":"Authorization","locationType":"header"}],"status":"UNAUTHENTICATED"}})",
        {{"WWW-Authenticate", R"(Bearer realm="https://accounts.google.com/", error="invalid_token")"}});
}

// A 401 can come although the token has time left by the clock, so the service refreshes once and
// repeats the request. A second 401, now for a fresh token, ends in E::reconnect; without that
// limit the two requests could go round for ever.
TEST_F(ServiceTest, Unauthorized401IsRetriedOnceWithAFreshToken) {
    connect();
    google.script(calendarListPath, unauthorized());
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access")));
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"a"})")));
    EXPECT_EQ(calendars()->size(), 1);
    EXPECT_EQ(bearersSent(), (QList<QByteArray>{"Bearer stored-access", "Bearer new-access"}));

    // The second round starts with the token from the first, so the totals below are two refreshes
    // and four calendar requests.
    google.script(calendarListPath, unauthorized());
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access")));
    google.script(calendarListPath, unauthorized());
    EXPECT_EQ(failure(calendars()), E::reconnect);
    EXPECT_EQ(google.requestsTo("/token").size(), 2);
    EXPECT_EQ(bearersSent().size(), 4);
}

// One service goes through the whole table, which also shows that a failure is not remembered:
// after a throttled answer the next case still sends its request and gets its own error.
TEST_F(ServiceTest, AnswersMapToErrors) {
    const QByteArray reasons = R"({"error":{"errors":[{"reason":"%1"}],"details":[{"reason":"%2"}]}})";
    // Fills one reason into each of the two lists Google may use. The service looks in both, and a
    // quota reason in either wins over a disabled API. Retry-After is 90 so that a throttled
    // result can be told from the default of 300 and the minimum of 60.
    const auto forbiddenWith = [&](const char* inErrors, const char* inDetails) {
        return FakeAnswer::json(403, QString::fromLatin1(reasons).arg(inErrors, inDetails).toUtf8(),
                                {{"Retry-After", "90"}});
    };
    struct Case {
        const char* name;
        FakeAnswer answer;
        E error;
    };
    FakeAnswer huge;
    // One byte over the limit, taken from the transport's own constant so that the test follows
    // when the limit changes.
    huge.streamedBodySize = GoogleNetworkTransport::bodyLimit + 1;
    const Case cases[] = {
        {"403 quota beats a disabled API", forbiddenWith("userRateLimitExceeded", "SERVICE_DISABLED"),
         E::throttledFor(90)},
        {"403 quota in details", forbiddenWith("SERVICE_DISABLED", "quotaExceeded"), E::throttledFor(90)},
        {"403 rate limit", forbiddenWith("rateLimitExceeded", "x"), E::throttledFor(90)},
        {"403 disabled API in details", forbiddenWith("other", "SERVICE_DISABLED"), E::apiDisabled},
        {"403 not configured", forbiddenWith("accessNotConfigured", "x"), E::apiDisabled},
        {"403 other reason", forbiddenWith("forbidden", "insufficientPermissions"), E::forbidden},
        {"403 not JSON", FakeAnswer::json(403, "Forbidden"), E::forbidden},
        {"403 malformed parts",
         FakeAnswer::json(403,
                          R"({"error":{"errors":{"reason":"quotaExceeded"},"details":[7,{"reason":1}]}})"),
         E::forbidden},
        {"404", FakeAnswer::json(404, "{}"), E::forbidden},
        {"429 without Retry-After", FakeAnswer::json(429, "{}"), E::throttledFor(300)},
        {"502 with Retry-After 5", FakeAnswer::json(502, "{}", {{"Retry-After", "5"}}), E::throttledFor(60)},
        {"500 with a past HTTP date",
         FakeAnswer::json(500, "{}", {{"Retry-After", "Tue, 15 Dec 2026 12:00:00 GMT"}}),
         E::throttledFor(60)},
        {"400", FakeAnswer::json(400, "{}"), E::invalidResponse},
        {"204", FakeAnswer::json(204, ""), E::invalidResponse},
        {"200 unreadable page", FakeAnswer::json(200, R"({"items":[{"summary":"no id"}]})"),
         E::invalidResponse},
        {"body of 4 MiB + 1 byte", huge, E::invalidResponse},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        google.script(calendarListPath, c.answer);
        EXPECT_EQ(failure(calendars()), c.error);
    }
    // Only a 401 leads to a refresh; a 403 must not, since a new token would have the same rights.
    EXPECT_TRUE(google.requestsTo("/token").isEmpty());
    EXPECT_EQ(store->stored, stored()) << "none of these touches the connection";
}

// Following the redirect would send the bearer token to whatever host the answer names, so a 302
// is treated as a bad answer.
TEST_F(ServiceTest, RedirectIsAnInvalidAnswerAndTheTokenStaysHome) {
    FakeGoogleServer elsewhere;
    FakeAnswer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", elsewhere.url("collect").toEncoded()}};
    google.script(calendarListPath, redirect);
    connect();
    EXPECT_EQ(failure(calendars()), E::invalidResponse);
    // The condition never holds, so this just lets 100 ms pass, in which a followed redirect would
    // reach the other server.
    waitUntil([] { return false; }, 100ms);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(ServiceTest, NetworkFailureIsPassedOn) {
    QUrl gone;
    {
        // The server lives only in this block. Its address is kept, and once it is gone nothing
        // answers there.
        FakeGoogleServer closed;
        gone = closed.url("calendar/v3/");
    }
    auto memory = std::make_unique<FakeTokenStore>();
    // Set before the store is moved away, because `store` is not pointed at this one.
    memory->stored = stored();
    service = std::make_unique<GoogleCalendarService>(
        GoogleOAuthConfiguration{clientID, clientSecret}, std::move(memory),
        std::make_unique<GoogleNetworkTransport>(scheduler, clock), clock,
        GoogleEndpoints{gone, gone, gone, gone});
    EXPECT_EQ(failure(calendars()), E::network);
}

// The read must end as cancelled even though the server answers it with a good page afterwards:
// the data belongs to a connection the user has ended.
TEST_F(ServiceTest, DisconnectWhileAReadWaitsCancelsTheRead) {
    connect();
    google.script(calendarListPath, held(FakeAnswer::json(200, calendarPage(R"({"id":"a"})"))));
    google.script("/revoke", FakeAnswer::json(200, "{}"));
    Pending<QList<GoogleCalendarEntry>> read;
    service->calendars(read.completion());
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));

    EXPECT_TRUE(disconnect());
    google.release();
    EXPECT_EQ(failure(wait(read)), E::cancelled);
    EXPECT_FALSE(store->stored);
    ASSERT_EQ(google.requestsTo("/revoke").size(), 1);
    // The refresh token is the one revoked, not the access token.
    EXPECT_EQ(google.requestsTo("/revoke").front().body, "token=stored-refresh");
    EXPECT_EQ(failure(calendars()), E::notConnected);
}

// Both reads wait for the same refresh, hence one held request. Its answer is never released here,
// so the reads have to be ended by the disconnect itself.
TEST_F(ServiceTest, DisconnectWhileARefreshWaitsCancelsItsReaders) {
    connect(-1);
    google.script("/token", held(FakeAnswer::json(200, tokenJson("new-access", "new-refresh"))));
    google.script("/revoke", FakeAnswer::json(200, "{}"));
    Pending<QList<GoogleCalendarEntry>> reads[2];
    for (auto& read : reads)
        service->calendars(read.completion());
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));

    EXPECT_TRUE(disconnect());
    for (auto& read : reads)
        EXPECT_EQ(failure(wait(read)), E::cancelled);
    EXPECT_FALSE(store->stored) << "a late refresh answer must not bring the tokens back";
    EXPECT_TRUE(bearersSent().isEmpty());
}

// A refresh that belongs to the old connection must not overwrite the tokens of a new sign-in, or
// the calendars of the old account would be read from then on.
TEST_F(ServiceTest, SignInDuringARefreshDropsTheOldConnectionsAnswer) {
    connect(-1);
    google.script("/token", held(FakeAnswer::json(200, tokenJson("old-account-access"))));
    Pending<QList<GoogleCalendarEntry>> read;
    service->calendars(read.completion());
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));

    // The waiting refresh has already taken the held answer, so this one goes to the code
    // exchange.
    google.script("/token", FakeAnswer::json(200, tokenJson("new-access", "new-refresh")));
    EXPECT_TRUE(authorize());
    EXPECT_EQ(failure(wait(read)), E::cancelled);
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage({})));
    EXPECT_TRUE(calendars());
    EXPECT_EQ(bearersSent(), QList<QByteArray>{"Bearer new-access"});
    EXPECT_EQ(store->stored->refreshToken, "new-refresh");
}

// Callbacks may refer to objects that die with the service's owner, so none may run once the
// service is gone.
TEST_F(ServiceTest, DestroyedServiceDropsWhatIsPending) {
    connect();
    google.script(calendarListPath, held(FakeAnswer::json(200, calendarPage({}))));
    int calls = 0;
    service->calendars([&](auto) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));
    // Started and dropped at once. The count of 0 at the end also shows that the callback is not
    // called from within hasConnection() itself.
    service->hasConnection([&](auto) { ++calls; });
    service.reset();
    // The fake store went with the service that owned it.
    store = nullptr;
    google.release();
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(calls, 0);
}

// Covers what disconnect() reports and what it leaves behind. The local item goes first and the
// revocation follows, so a failed revocation still leaves the user disconnected here.
TEST_F(ServiceTest, DisconnectOutcomes) {
    // Without credentials nothing is revoked.
    EXPECT_TRUE(disconnect());
    EXPECT_TRUE(google.requests().isEmpty());

    struct Case {
        int revocationStatus;
        std::optional<E> error;
    };
    // A 400 counts as success just as a 200 does; a 500 is reported as E::network, but the stored
    // item is deleted all the same.
    for (const Case c : {Case{200, std::nullopt}, Case{400, std::nullopt}, Case{500, E::network}}) {
        SCOPED_TRACE(c.revocationStatus);
        make(GoogleOAuthConfiguration{clientID, clientSecret});
        connect();
        google.script("/revoke", FakeAnswer::json(c.revocationStatus, "{}"));
        EXPECT_EQ(failure(disconnect()), c.error);
        EXPECT_FALSE(store->stored);
        EXPECT_EQ(hasConnection(), false);
    }

    // An item that cannot be read is deleted all the same; there is nothing to revoke.
    make(GoogleOAuthConfiguration{clientID, clientSecret});
    connect();
    // Two kinds of read failure are told apart: with E::reconnect the item is deleted, while a
    // keychain status leaves it in place and is passed on.
    store->loadFailure = E::reconnect;
    const qsizetype sent = google.requests().size();
    EXPECT_TRUE(disconnect());
    EXPECT_EQ(store->removes, 1);
    EXPECT_FALSE(store->stored);
    EXPECT_EQ(google.requests().size(), sent);
    store->loadFailure = E::keychainStatus(9);
    EXPECT_EQ(failure(disconnect()), E::keychainStatus(9)) << "a keyring that cannot be read is left alone";
    EXPECT_EQ(store->removes, 1);

    // A store that cannot delete: the failure is reported and nothing is revoked.
    make(GoogleOAuthConfiguration{clientID, clientSecret});
    connect();
    store->removeFailure = E::keychainStatus(-61);
    const qsizetype revocations = google.requestsTo("/revoke").size();
    EXPECT_EQ(failure(disconnect()), E::keychainStatus(-61));
    EXPECT_EQ(google.requestsTo("/revoke").size(), revocations);
    // Although the deletion failed, this service no longer uses the connection.
    EXPECT_EQ(failure(calendars()), E::notConnected);
}

// Both pages are joined before sorting: "zadania" comes from the first page and ends up last.
// Deleted calendars and those that show only free or busy times are dropped, while a missing
// accessRole is accepted. The primary calendar leads whatever its name, here "Zuzanna".
TEST_F(ServiceTest, CalendarListIsPagedFilteredAndSorted) {
    const QLocale previous;
    // Polish order puts "Ćwiczenia" after "Cyrk", where a comparison without accents would put it
    // first. Case is ignored, so "dom" and "DOM" stand together.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    connect();
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"(
        {"id":"z","summary":"zadania"},
        {"id":"gone","summary":"Alpha","deleted":true},
        {"id":"busy","summary":"Alpha","accessRole":"freeBusyReader"},
        {"id":"c","summary":"Ćwiczenia","accessRole":"writer"})",
                                                                       "page+2/")));
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"(
        {"id":"me@example.com","summary":"Zuzanna","primary":true,"accessRole":"owner"},
        {"id":"d","summary":"dom"},
        {"id":"b","summary":"Basen"},
        {"id":"cy","summary":"Cyrk"},
        {"id":"dup","summary":"DOM"})")));

    const auto list = calendars();
    // Put back before the first ASSERT, which could leave the test early and hand the Polish
    // locale on to the next one.
    QLocale::setDefault(previous);

    ASSERT_TRUE(list);
    QStringList ids;
    for (const auto& entry : *list)
        ids << entry.id;
    EXPECT_EQ(ids, (QStringList{"me@example.com", "b", "cy", "c", "d", "dup", "z"}));
    const auto requests = google.requestsTo(calendarListPath);
    ASSERT_EQ(requests.size(), 2);
    using Q = QList<std::pair<QString, QString>>;
    const Q first{{"maxResults", "250"},
                  {"fields", "nextPageToken,items(id,summary,primary,accessRole,deleted)"}};
    EXPECT_EQ(requests[0].query, first);
    const Q second = Q(first) << std::pair<QString, QString>("pageToken", "page+2/");
    EXPECT_EQ(requests[1].query, second);
    // Checked on the raw text because a plus sign sent as it is may be read as a space, which
    // would change the token.
    EXPECT_TRUE(requests[1].rawQuery.endsWith("pageToken=page%2B2%2F")) << requests[1].rawQuery.toStdString();
}

// A page token seen before would start a loop. The tokens here are t1, t2, t1, so comparing with
// the previous one alone would miss it.
TEST_F(ServiceTest, PagingStopsOnARepeatedToken) {
    connect();
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"a"})", "t1")));
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"b"})", "t2")));
    google.script(calendarListPath, FakeAnswer::json(200, calendarPage(R"({"id":"c"})", "t1")));
    EXPECT_EQ(failure(calendars()), E::tooManyPages);
    EXPECT_EQ(google.requestsTo(calendarListPath).size(), 3);

    // 101 pages are read; a 102nd is never asked for.
    for (int page = 1; page <= 101; ++page)
        google.script(calendarListPath,
                      FakeAnswer::json(200, calendarPage(R"({"id":"a"})", "p" + QByteArray::number(page))));
    EXPECT_EQ(failure(calendars()), E::tooManyPages);
    // The 101 tokens all differ, so here it is the limit on pages that stops the reading and not a
    // repeated token.
    EXPECT_EQ(google.requestsTo(calendarListPath).size(), 3 + 101);
}

// Adds a fixed day and helpers for event answers to the service fixture.
class EventsTest : public ServiceTest {
protected:
    // Declared before `day`, which is built from it.
    const QTimeZone zone{"America/New_York"};
    // Noon in New York in June, four hours behind UTC. The day therefore runs from 04:00Z on the
    // 10th to 04:00Z on the 11th, the bounds expected in the query.
    const CalendarDay day{QDateTime(QDate(2024, 6, 10), QTime(12, 0), zone), zone};

    // Takes the identifier already percent-encoded, as it appears in the path of the request.
    static QString eventsPath(const QByteArray& encodedID) {
        return "/calendar/v3/calendars/" + QString::fromLatin1(encodedID) + "/events";
    }
    // The four values are filled in by one arg() call, so a percent sign in one of them is not
    // taken for another placeholder.
    static QByteArray event(const char* uid, const char* title, const char* start, const char* end) {
        return QStringLiteral(
                   R"({"iCalUID":"%1","summary":"%2","start":{"dateTime":"%3"},"end":{"dateTime":"%4"}})")
            .arg(uid, title, start, end)
            .toUtf8();
    }
};

// The selection b, a, empty, a becomes the requests a, a (second page), b: empty and repeated
// identifiers are dropped and the rest is sorted. "Lunch" is in both calendars under one iCalUID
// and shows once. "Tomorrow" lies outside the day and is left out although the server sent it.
TEST_F(EventsTest, ReadsEachCalendarInOrderAndMergesTheAgenda) {
    connect();
    google.script(
        eventsPath("a"),
        FakeAnswer::json(
            200, calendarPage(event("m1", "Lunch", "2024-06-10T16:00:00Z", "2024-06-10T17:00:00Z"), "next")));
    google.script(eventsPath("a"),
                  FakeAnswer::json(200, calendarPage(event("m2", "Early", "2024-06-10T13:00:00Z",
                                                           "2024-06-10T14:00:00Z"))));
    google.script(
        eventsPath("b"),
        FakeAnswer::json(
            200, calendarPage(event("m1", "Lunch", "2024-06-10T16:00:00Z", "2024-06-10T17:00:00Z") + "," +
                              event("m3", "Tomorrow", "2024-06-11T13:00:00Z", "2024-06-11T14:00:00Z"))));

    const auto agenda = events({"b", "a", "", "a"}, day);

    ASSERT_TRUE(agenda);
    QStringList titles;
    for (const auto& e : agenda->events)
        titles << e.title;
    EXPECT_EQ(titles, (QStringList{"Early", "Lunch"}));
    EXPECT_TRUE(agenda->unreadable.isEmpty());
    QStringList paths;
    for (const auto& request : google.requests())
        paths << request.path;
    EXPECT_EQ(paths, (QStringList{eventsPath("a"), eventsPath("a"), eventsPath("b")}));

    using Q = QList<std::pair<QString, QString>>;
    const Q query{
        {"timeMin", "2024-06-10T04:00:00Z"},
        {"timeMax", "2024-06-11T04:00:00Z"},
        {"timeZone", "America/New_York"},
        {"singleEvents", "true"},
        {"orderBy", "startTime"},
        {"showDeleted", "false"},
        {"maxResults", "250"},
        {"maxAttendees", "1"},
        {"fields",
         "nextPageToken,items(id,iCalUID,summary,status,eventType,start,end,attendees(self,responseStatus))"},
    };
    EXPECT_EQ(google.requests()[0].query, query);
    // A further page repeats the whole query and adds only the token.
    const Q nextPage = Q(query) << std::pair<QString, QString>("pageToken", "next");
    EXPECT_EQ(google.requests()[1].query, nextPage);
    EXPECT_EQ(google.requests()[2].query, query);
}

// Left as they are, "#" would cut the path off as a fragment and "/" would split it. "ż" is two
// bytes in UTF-8 and becomes %C5%BC.
TEST_F(EventsTest, IdentifierIsPercentEncodedInThePath) {
    connect();
    const QString id = QStringLiteral("team#1@group.calendar.google.com/ż");
    const QByteArray encodedID = "team%231%40group.calendar.google.com%2F%C5%BC";
    google.script(eventsPath(encodedID), FakeAnswer::json(200, calendarPage(R"({"id":"e1","summary":"Standup",
        "start":{"dateTime":"2024-06-10T13:00:00Z"},"end":{"dateTime":"2024-06-10T13:15:00Z"}})")));
    const auto agenda = events({id}, day);
    ASSERT_TRUE(agenda);
    ASSERT_EQ(agenda->events.size(), 1);
    EXPECT_TRUE(agenda->events.front().key.startsWith(id + ":e1|"))
        << "the key names the calendar as selected";
    // A request with any other spelling of the path would have found no answer and been counted
    // here.
    EXPECT_EQ(google.unscripted(), 0);
}

// One calendar lost by deletion or a withdrawn share must not hide the others. It is named in
// `unreadable` so that the caller can tell, and the calendars after it are still read.
TEST_F(EventsTest, ACalendarThatIsGoneIsSkippedAndNamed) {
    connect();
    const QByteArray lunch =
        calendarPage(event("m1", "Lunch", "2024-06-10T16:00:00Z", "2024-06-10T17:00:00Z"));
    struct Case {
        const char* name;
        FakeAnswer answerForB;
    };
    for (const Case& c : {Case{"deleted (404)", FakeAnswer::json(404, R"({"error":{"code":404}})")},
                          Case{"unshared (403)",
                               FakeAnswer::json(403, R"({"error":{"errors":[{"reason":"forbidden"}]}})")}}) {
        SCOPED_TRACE(c.name);
        google.script(eventsPath("a"), FakeAnswer::json(200, lunch));
        google.script(eventsPath("b"), c.answerForB);
        google.script(eventsPath("c"), FakeAnswer::json(200, calendarPage({})));
        const auto agenda = events({"a", "b", "c"}, day);
        ASSERT_TRUE(agenda);
        ASSERT_EQ(agenda->events.size(), 1);
        EXPECT_EQ(agenda->events.front().title, "Lunch");
        EXPECT_EQ(agenda->unreadable, QStringList{"b"});
    }

    // When not one of them can be read, there is nothing to show.
    google.script(eventsPath("a"), FakeAnswer::json(404, "{}"));
    google.script(eventsPath("b"), FakeAnswer::json(403, "{}"));
    EXPECT_EQ(failure(events({"a", "b"}, day)), E::forbidden);
}

// Unlike a 403 or 404, these failures are not put down to one calendar. The call ends at the first
// of them, and no part of the agenda is returned.
TEST_F(EventsTest, OtherFailuresOfOneCalendarFailTheWholeCall) {
    connect();
    google.script(eventsPath("a"), FakeAnswer::json(200, calendarPage({})));
    google.script(eventsPath("b"), FakeAnswer::json(503, "{}", {{"Retry-After", "600"}}));
    EXPECT_EQ(failure(events({"a", "b", "c"}, day)), E::throttledFor(600));
    // The calendars are read one after another, so the failure of b keeps c from being asked.
    EXPECT_TRUE(google.requestsTo(eventsPath("c")).isEmpty());

    // Both pages name the same next token, so the second one already shows the loop.
    google.script(eventsPath("a"), FakeAnswer::json(200, calendarPage({}, "same")));
    google.script(eventsPath("a"), FakeAnswer::json(200, calendarPage({}, "same")));
    EXPECT_EQ(failure(events({"a"}, day)), E::tooManyPages);

    google.script(eventsPath("a"), FakeAnswer::json(200, R"({"items":[{"start":"today"}]})"));
    EXPECT_EQ(failure(events({"a"}, day)), E::invalidResponse);
}

// Google sends every kind of event unless the query names some, and each field only when "fields"
// asks for it. Working locations ("Home", "Office") are left out; every other kind is shown, one
// Google has yet to invent included.
TEST_F(EventsTest, EveryKindOfEventButWorkingLocationsIsShown) {
    connect();
    // Behaves as the server would: it filters by eventTypes if the query has any and adds
    // eventType only if "fields" asks for it. A service that forgot to ask could not recognise the
    // working location, and the list below would not match.
    google.respond(eventsPath("a"), [](const FakeRequest& request) {
        QStringList wanted;
        for (const auto& [name, value] : request.query)
            if (name == "eventTypes")
                wanted << value;
        const bool typed = request.queryValue("fields").value_or(QString()).contains("eventType");
        QByteArrayList items;
        for (const char* type : {"default", "workingLocation", "outOfOffice", "focusTime", "birthday",
                                 "fromGmail", "aKindAddedLater"})
            if (wanted.isEmpty() || wanted.contains(QLatin1String(type)))
                items << QStringLiteral(R"({"id":"%1",%2"summary":"%1",)"
                                        R"("start":{"dateTime":"2024-06-10T13:00:00Z"},)"
                                        R"("end":{"dateTime":"2024-06-10T14:00:00Z"}})")
                             .arg(QLatin1String(type),
                                  typed ? QStringLiteral(R"("eventType":"%1",)").arg(QLatin1String(type))
                                        : QString())
                             .toUtf8();
        return FakeAnswer::json(200, calendarPage(items.join(',')));
    });
    const auto agenda = events({"a"}, day);
    ASSERT_TRUE(agenda);
    QStringList titles;
    for (const AgendaEvent& e : agenda->events)
        titles << e.title;
    // All the events have the same times, and id and title are the same text, so the order among
    // them is alphabetical.
    EXPECT_EQ(titles, (QStringList{"aKindAddedLater", "birthday", "default", "focusTime", "fromGmail",
                                   "outOfOffice"}));
}

// The zone's name as Google takes it, for what TZ may hold.
TEST(GoogleTimeZoneName, IsAnIANANameOrNothing) {
    struct Case {
        const char* tz; // nullptr: unset
        std::optional<QString> name;
    };
    const QByteArray system = QTimeZone::systemTimeZoneId();
    const Case cases[] = {
        {"Europe/Warsaw", "Europe/Warsaw"},
        {":America/New_York", "America/New_York"},
        {"posix/Europe/Warsaw", "Europe/Warsaw"},
        {"right/Asia/Tokyo", "Asia/Tokyo"},
        {"UTC", "UTC"},
        {"UTC0", "UTC"},
        {"EST5", "Etc/GMT+5"},
        {"<+03>-3", "Etc/GMT-3"},
        {"<+0530>-5:30", std::nullopt},
        {"CET-1CEST,M3.5.0,M10.5.0/3", std::nullopt},
        {"Not/A_Zone", std::nullopt},
    };
    const QDateTime at(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    // TZ belongs to the whole process, so it is put back for the tests that follow. The separate
    // flag is needed because an unset and an empty variable both read as empty.
    const QByteArray previous = qgetenv("TZ");
    const bool hadTZ = qEnvironmentVariableIsSet("TZ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        qputenv("TZ", c.tz);
        const QTimeZone system = QTimeZone::systemTimeZone();
        // Qt 6.8 makes no zone of a path into tzdata's other folders: then there is nothing to name.
        const bool folderPath =
            QByteArray(c.tz).startsWith("posix/") || QByteArray(c.tz).startsWith("right/");
        EXPECT_EQ(googleTimeZoneName(system, at), folderPath && !system.isValid() ? std::nullopt : c.name);
    }
    qunsetenv("TZ");
    const std::optional<QString> unset = googleTimeZoneName(QTimeZone::systemTimeZone(), at);
    ASSERT_TRUE(unset) << "the system's own zone is a tzdata name";
    EXPECT_TRUE(QTimeZone(unset->toUtf8()).isValid());
    if (hadTZ)
        qputenv("TZ", previous);

    // Without a name the parameter is left out; the day keeps its real bounds.
    const QTimeZone rule("CET-1CEST,M3.5.0,M10.5.0/3");
    const GoogleQuery query = googleEventsQuery(CalendarDay(at, rule));
    EXPECT_EQ(query.value(0), (std::pair<QString, QString>("timeMin", "2026-12-15T23:00:00Z")));
    // With a name, timeZone would stand at this index; here the next parameter has moved up.
    EXPECT_EQ(query.value(2).first, "singleEvents");
}

// Nothing selected is a success with an empty agenda, not an error. A list with only an empty
// identifier counts as nothing selected.
TEST_F(EventsTest, NoCalendarsMeansNoRequest) {
    connect();
    EXPECT_EQ(events({}, day), GoogleAgenda());
    EXPECT_EQ(events({""}, day), GoogleAgenda());
    EXPECT_TRUE(google.requests().isEmpty());
}

} // namespace
