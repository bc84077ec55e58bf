/*
 * Runs GoogleNetworkTransport against a FakeGoogleServer, with its time-outs driven by a scheduler
 * that the tests advance by hand. A test scripts the answer for a path, sends a request there and
 * waits for the completion. Two kinds of time meet here: waitUntil() lets real network traffic
 * happen, and scheduler.advance() moves the clock that the limits are measured on, so a test first
 * waits for the traffic it needs and then advances. An answer that came through whole is a value
 * even with an error status; a lost or refused one is an error whose kind is compared.
 */
#include "google/GoogleNetworkTransport.h"
#include "FakeGoogleServer.h"
#include "support/FakeScheduler.h"

#include <gtest/gtest.h>

using namespace pallimar;
using namespace pallimar::fakes;
using namespace std::chrono_literals;
using Kind = GoogleCalendarError::Case;

namespace {

// The order of the members matters: the scheduler takes the clock, and the transport takes both.
// Destruction runs backwards, so the transport still has its scheduler and clock while it goes
// away. GoogleTest builds a new fixture for each test, so scripted answers and recorded requests
// do not carry over.
class TransportTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeScheduler scheduler{clock};
    GoogleNetworkTransport transport{scheduler, clock};
    FakeGoogleServer google;
    QObject caller;

    // Takes the path without its leading slash, while google.script() is given it with one:
    // get("token") meets the answer scripted for "/token".
    GoogleHTTPRequest get(const QString& path) {
        GoogleHTTPRequest request;
        request.method = "GET";
        request.url = google.url(path);
        return request;
    }

    // Sends and waits for the completion; fails the test if it never comes.
    GoogleResult<GoogleHTTPResponse> exchange(GoogleHTTPRequest request) {
        std::optional<GoogleResult<GoogleHTTPResponse>> result;
        transport.send(request, &caller, [&](GoogleResult<GoogleHTTPResponse> r) { result = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // No test in this file expects tooManyPages, so when the wait gives up this stand-by error
        // cannot pass for the outcome under test, and the empty optional is not read.
        return result.value_or(std::unexpected(GoogleCalendarError::tooManyPages));
    }
};

// A result that unexpectedly holds a value is reported as tooManyPages, a kind no test here
// expects, so the caller's comparison fails too. Calling error() on such a result would be
// undefined behaviour.
Kind failureOf(const GoogleResult<GoogleHTTPResponse>& result) {
    EXPECT_FALSE(result.has_value());
    return result ? Kind::tooManyPages : result.error().kind();
}

TEST_F(TransportTest, SendsMethodHeadersAndBodyAsGivenAndReturnsTheAnswer) {
    google.script("/token", FakeAnswer::json(200, R"({"ok":true})"));
    GoogleHTTPRequest request = get("token");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // The body already holds an escape. Encoding it a second time would turn %20 into %2520, and
    // the comparison at the end would show it.
    request.body = "a=1&b=%20";

    const GoogleResult<GoogleHTTPResponse> result = exchange(request);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->data, R"({"ok":true})");
    EXPECT_FALSE(result->retryAfter.has_value());
    ASSERT_EQ(google.requests().size(), 1);
    const FakeRequest& seen = google.requests().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, "a=1&b=%20");
}

TEST_F(TransportTest, ErrorStatusesAreAnswersWithTheirBody) {
    // Qt reports statuses from 400 up as errors of the reply, so these cases show that the
    // transport still hands over the status and the body. 201 stands for a success other than 200.
    for (const int status : {201, 400, 401, 403, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        google.script("/calendar", FakeAnswer::json(status, R"({"error":{}})"));
        const GoogleResult<GoogleHTTPResponse> result = exchange(get("calendar"));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(result->data, R"({"error":{}})");
    }
}

TEST_F(TransportTest, RedirectIsReturnedNotFollowedSoTheTokenStaysHome) {
    // A second server keeps its own list of requests, so a redirect that was followed would leave
    // a trace there.
    FakeGoogleServer elsewhere;
    FakeAnswer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", elsewhere.url("steal").toEncoded()}};
    google.script("/calendar", redirect);
    GoogleHTTPRequest request = get("calendar");
    request.headers = {{"Authorization", "Bearer secret-access"}};

    const GoogleResult<GoogleHTTPResponse> result = exchange(request);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 302);
    // The condition cannot come true; the call just lets 100 ms of real time pass. A followed
    // redirect would reach the other server some time after the first answer, and checking at once
    // could miss it.
    waitUntil([] { return false; }, 100ms);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(google.requests().size(), 1);
}

TEST_F(TransportTest, CookiesAreNeverSentBack) {
    FakeAnswer withCookie = FakeAnswer::json(200, "{}", {{"Set-Cookie", "SID=abc; Path=/"}});
    // The two answers for one path are used up in order: the first sets the cookie, and the second
    // belongs to the request that could send it back.
    google.script("/calendar", withCookie);
    google.script("/calendar", FakeAnswer::json(200, "{}"));
    exchange(get("calendar"));
    exchange(get("calendar"));
    // Stops the test here if a request is missing, because the next line reads index 1.
    ASSERT_EQ(google.requests().size(), 2);
    EXPECT_FALSE(google.requests()[1].header("Cookie").has_value());
}

TEST_F(TransportTest, BodyLimitIsExactlyFourMebibytes) {
    struct Case {
        qint64 size;
        // Whether the answer states its length up front, in which case the size is known before
        // the body arrives.
        bool announced;
        bool accepted;
    };
    // The sizes lie exactly at the limit and one byte above it, so an error of one in either
    // direction shows, both with and without an announced length. They are derived from bodyLimit
    // and follow it when it changes.
    const Case cases[] = {
        {GoogleNetworkTransport::bodyLimit, true, true},
        {GoogleNetworkTransport::bodyLimit, false, true},
        {GoogleNetworkTransport::bodyLimit + 1, true, false},
        // Without a length up front the body is refused as it arrives.
        {GoogleNetworkTransport::bodyLimit + 1, false, false},
        {64 * GoogleNetworkTransport::bodyLimit, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.announced ? " announced" : " streamed"));
        FakeAnswer big;
        big.streamedBodySize = c.size;
        big.announceLength = c.announced;
        google.script("/calendar", big);
        const GoogleResult<GoogleHTTPResponse> result = exchange(get("calendar"));
        if (c.accepted) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->data.size(), c.size);
        } else {
            // A body over the limit counts as an invalid response, unlike the lost connections and
            // time-outs below, which are network failures.
            EXPECT_EQ(failureOf(result), Kind::invalidResponse);
        }
    }
}

TEST_F(TransportTest, RetryAfterIsReadFromTheAnswer) {
    google.script("/token", FakeAnswer::json(503, "{}", {{"Retry-After", "120"}}));
    // One minute before the fake clock's time: 11:59:00 less 12:00:00 gives -60. The transport
    // passes the negative number on; googleTokenResult() is where a time in the past is raised to
    // the shortest wait.
    google.script("/token", FakeAnswer::json(503, "{}", {{"Retry-After", "Wed, 16 Dec 2026 11:59:00 GMT"}}));
    EXPECT_EQ(exchange(get("token"))->retryAfter, 120.0);
    // The fake clock stands at 12:00:00 UTC.
    EXPECT_EQ(exchange(get("token"))->retryAfter, -60.0);
}

// The current time is an argument, so a date becomes a number of seconds without a clock: 12:02:00
// less 12:00:00 is 120, and the same hour a day earlier is -86400. Blanks around a number are
// accepted, but a word after it is not. "inf" is listed because common number parsers accept it. A
// date without its zone or with a day 32 gives no value.
TEST(GoogleRetryAfter, ReadsSecondsOrAnHTTPDate) {
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    const std::pair<QByteArray, std::optional<double>> cases[] = {
        {"10", 10.0},
        {" 2.5 ", 2.5},
        {"0", 0.0},
        {"Wed, 16 Dec 2026 12:02:00 GMT", 120.0},
        {"Tue, 15 Dec 2026 12:00:00 GMT", -86400.0},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"10 seconds", std::nullopt},
        {"inf", std::nullopt},
        {"Wed, 16 Dec 2026 12:02:00", std::nullopt},
        {"Wed, 32 Dec 2026 12:02:00 GMT", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(googleRetryAfter(value, now), expected);
    }
}

TEST_F(TransportTest, UnreachableHostIsANetworkFailure) {
    QUrl closed;
    {
        // The server exists only inside this block while its URL lives on, so the request goes to
        // a port where the server no longer listens.
        FakeGoogleServer gone;
        closed = gone.url("token");
    }
    GoogleHTTPRequest request;
    request.method = "GET";
    request.url = closed;
    EXPECT_EQ(failureOf(exchange(request)), Kind::network);
}

// Qt reports a body it cannot inflate as a failed transfer with the server's status; the answer was
// lost on the way, so it is a network failure, not an unreadable answer from Google.
TEST_F(TransportTest, CorruptCompressedBodyIsANetworkFailure) {
    // Each a valid header followed by a block of the reserved type 3.
    const std::pair<QByteArray, QByteArray> bodies[] = {
        {"gzip", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff", 14)},
        {"deflate", QByteArray("\x78\x9c\xff\xff\xff\xff", 6)},
    };
    for (const auto& [encoding, body] : bodies) {
        SCOPED_TRACE(encoding.toStdString());
        // The status is 200 and the HTTP exchange itself is complete, so the failure can come only
        // from inflating the body.
        google.script("/calendar", FakeAnswer::json(200, body, {{"Content-Encoding", encoding}}));
        EXPECT_EQ(failureOf(exchange(get("calendar"))), Kind::network);
    }
}

TEST_F(TransportTest, SilentServerTimesOutAsNetworkFailure) {
    struct Case {
        std::chrono::milliseconds requestTimeout;
        // Fake time from sending until the failure is due, the smaller of 30 s and requestTimeout.
        std::chrono::milliseconds giveUpAfter;
    };
    // Idle for 30 s, or the request's own limit when that is shorter.
    for (const Case c : {Case{60s, 30s}, Case{10s, 10s}}) {
        FakeAnswer silent;
        silent.held = true;
        google.script("/calendar", silent);
        std::optional<GoogleResult<GoogleHTTPResponse>> result;
        GoogleHTTPRequest request = get("calendar");
        request.timeout = c.requestTimeout;
        transport.send(request, &caller, [&](GoogleResult<GoogleHTTPResponse> r) { result = std::move(r); });
        // Fake time must not move before the request has reached the server; otherwise the test
        // would measure a connection still being made instead of a silent server.
        ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));

        // Goes to one millisecond before the limit, 29,999 ms in the first case, where no result
        // may exist yet. The last millisecond below must then bring the failure, which pins the
        // limit from both sides.
        scheduler.advance(c.giveUpAfter - 1ms);
        waitUntil([] { return false; }, 50ms);
        EXPECT_FALSE(result.has_value());
        scheduler.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(failureOf(*result), Kind::network);
        // Clears the held answer before the next case, whose wait looks for a count of exactly
        // one.
        google.release();
    }
}

TEST_F(TransportTest, ArrivingDataKeepsTheExchangeAliveForAtMostAMinute) {
    FakeAnswer slow = FakeAnswer::json(200, {});
    // The last part is not sent in this test, so the answer stays incomplete and only a time limit
    // can end the exchange.
    slow.trickle = {"[1", ",2", ",3", "]"};
    google.script("/calendar", slow);
    std::optional<GoogleResult<GoogleHTTPResponse>> result;
    GoogleHTTPRequest request = get("calendar");
    request.timeout = 90s; // longer than the transport's own limit
    transport.send(request, &caller, [&](GoogleResult<GoogleHTTPResponse> r) { result = std::move(r); });
    // Each part restarts the 30 s idle limit; the 60 s limit counts from the start.
    ASSERT_TRUE(waitUntil([&] { return scheduler.nextDueIn() == 30s; }))
        << "idle limit set from the first data";
    // Traced from the start: the part sent at 25 s moves the idle deadline from 30 s to 55 s. At
    // 50 s that leaves 5 s. The next part would move it to 80 s, but the limit for the whole
    // transfer at 60 s is now the nearer one, 10 s away.
    scheduler.advance(25s);
    google.sendNextPart();
    ASSERT_TRUE(waitUntil([&] { return scheduler.nextDueIn() == 30s; })) << "idle limit restarted by data";
    scheduler.advance(25s);
    EXPECT_EQ(scheduler.nextDueIn(), 5s);
    google.sendNextPart();
    ASSERT_TRUE(waitUntil([&] { return scheduler.nextDueIn() == 10s; })) << "the whole transfer ends at 60 s";
    waitUntil([] { return false; }, 50ms);
    EXPECT_FALSE(result.has_value());
    scheduler.advance(10s);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(failureOf(*result), Kind::network);
}

TEST_F(TransportTest, GoneCallerAbandonsTheExchange) {
    FakeAnswer silent;
    silent.held = true;
    google.script("/calendar", silent);
    int calls = 0;
    // Held through a pointer so that the caller can be destroyed in the middle of the exchange;
    // the fixture's own caller lives as long as the test.
    auto gone = std::make_unique<QObject>();
    transport.send(get("calendar"), gone.get(), [&](GoogleResult<GoogleHTTPResponse>) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 1; }));

    // Destroying the context is the whole signal; nothing else is called. The pending count is
    // checked before any events are processed, so the time-outs must be disarmed during the
    // destruction itself.
    gone.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "time-outs of an abandoned exchange stay armed";
    ASSERT_TRUE(waitUntil([&] { return google.heldCount() == 0; })) << "the connection stays open";
    // Goes past both the 30 s and the 60 s limit, so a time-out left behind would now run and be
    // counted as a call.
    scheduler.advance(60s);
    waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(calls, 0);
}

} // namespace
