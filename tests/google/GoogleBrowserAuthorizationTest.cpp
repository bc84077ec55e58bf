/*
 * Drives whole browser sign-ins over real loopback sockets, with a fake browser and with virtual
 * time behind the flow's limits. The fixture's start() begins a flow and keeps its outcome in
 * result and results; the consent URL that FakeBrowser remembers yields the port, redirect address
 * and state from which callback() builds a request. Client sends such bytes and gathers the
 * answer. Limits run out only through scheduler.advance(), while socket traffic needs the real
 * event loop, so the tests switch between the two.
 */
#include "google/GoogleBrowserAuthorization.h"
#include "EventLoop.h"
#include "google/UrlOpener.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>

using namespace pallimar;
using namespace std::chrono_literals;
using fakes::processEventsUntil;

namespace {

// Plays the default browser: remembers what it was asked to open.
class FakeBrowser final : public UrlOpener {
public:
    QList<QUrl> opened;
    // When false, open() reports failure but still records the URL, so the port stays known to the
    // test.
    bool accepts = true;
    // Runs inside open(), which lets a test look at the listener at the very moment the browser
    // would start.
    std::function<void(const QUrl&)> onOpen;

    bool open(const QUrl& url) override {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        return accepts;
    }
};

// Runs the event loop for a while, for the cases where the point is that nothing happens.
void pump(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    // The limit lies a second above the duration, so it is the elapsed time that ends the wait.
    processEventsUntil([&] { return timer.elapsed() >= duration.count(); }, duration + 1s);
}

// A test-side HTTP client over a real socket.
class Client {
public:
    explicit Client(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(address, port);
    }

    bool connected() {
        // Stopping on closed() too makes a refused connection return false at once instead of
        // after ten seconds.
        processEventsUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed(); });
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    bool waitClosed() {
        return processEventsUntil([this] { return closed(); });
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        // Waits until the bytes have left this socket's buffer. The listener may not have read
        // them yet, so tests that depend on that pump or wait further.
        processEventsUntil([this] { return socket.bytesToWrite() == 0 || closed(); });
    }

    QTcpSocket socket;
    QByteArray received;
};

// The length counts UTF-8 bytes, not characters: the German page below has 60 characters but 61
// bytes, because its ü takes two.
QByteArray expectedResponse(const QByteArray& statusLine, const QByteArray& length, const QByteArray& body) {
    return statusLine + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + length +
           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n" + body;
}

const QByteArray invalidRequestResponse =
    expectedResponse("HTTP/1.1 400 Bad Request", "15", "Invalid request");
const QByteArray englishSuccessResponse =
    expectedResponse("HTTP/1.1 200 OK", "45", "Sign-in complete. You can return to Pallimar.");

const GoogleOAuthConfiguration configuration{QStringLiteral("1234-abcdef.apps.googleusercontent.com"),
                                             QStringLiteral("secret")};

class BrowserAuthorization : public testing::Test {
protected:
    void start(const QString& language = QStringLiteral("en")) {
        authorization->start(configuration, language, [this](GoogleBrowserAuthorization::Result r) {
            result = std::move(r);
            ++results;
        });
    }

    // Reads the first URL opened, so a test that runs several flows must clear the list between
    // them.
    QUrlQuery consent() const { return QUrlQuery(browser.opened.value(0)); }
    QString redirectURI() const {
        return consent().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    }
    QString state() const { return consent().queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded); }
    quint16 port() const { return quint16(QUrl(redirectURI()).port()); }

    QByteArray request(const QByteArray& query) const {
        return "GET /oauth2callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port()) +
               "\r\nUser-Agent: test\r\n\r\n";
    }
    QByteArray callback() const { return request("state=" + state().toLatin1() + "&code=4/0Ab&scope=x"); }

    // Can lag behind Client::connected(): the kernel completes a connection before the listener
    // accepts it. Tests that need the listener to know a client wait for this count.
    std::size_t acceptedConnections() const { return authorization->openConnections(); }

    // Sends `bytes` on a fresh connection and returns the whole answer once the listener closed it.
    QByteArray exchange(const QByteArray& bytes) {
        // An empty return value means the listener closed the connection without answering.
        Client client(port());
        EXPECT_TRUE(client.connected());
        client.send(bytes);
        EXPECT_TRUE(client.waitClosed());
        return client.received;
    }

    bool finished() {
        return processEventsUntil([this] { return results > 0; });
    }

    // The order of these members matters: the flow is built from the scheduler and the browser, so
    // both must exist before it and be destroyed after it.
    fakes::FakeClock clock;
    fakes::FakeScheduler scheduler{clock};
    FakeBrowser browser;
    std::unique_ptr<GoogleBrowserAuthorization> authorization =
        std::make_unique<GoogleBrowserAuthorization>(scheduler, browser);
    std::optional<GoogleBrowserAuthorization::Result> result;
    // Counts completions, so a second report shows up even if it carries the same result.
    int results = 0;
};

TEST_F(BrowserAuthorization, ListensBeforeTheBrowserOpensAndAssemblesAHeadSplitOverReads) {
    bool listening = false;
    browser.onOpen = [&](const QUrl& url) {
        const QUrl redirect(
            QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        // The probe needs no event loop: the kernel completes a connection to a listening port by
        // itself. If listening began only after open(), it would be refused.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(redirect.port()));
        listening = probe.waitForConnected(5000);
    };
    start();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(listening);
    EXPECT_EQ(redirectURI(), QStringLiteral("http://127.0.0.1:%1/oauth2callback").arg(port()));
    EXPECT_EQ(state().size(), 43);

    Client client(port());
    ASSERT_TRUE(client.connected());
    // Three reads that stop short of the head's end get no answer; the fourth completes it.
    const QByteArray whole = callback();
    // The cuts fall at 9, at 49 and two bytes before the end, so the third piece stops between the
    // two line breaks that close the head.
    for (const QByteArray& piece : {whole.left(9), whole.mid(9, 40), whole.mid(49, whole.size() - 51)}) {
        client.send(piece);
        pump(30ms);
        EXPECT_TRUE(client.received.isEmpty());
        EXPECT_EQ(results, 0);
    }
    // The head is whole, but the bytes so far end inside a character: read on until they are text.
    client.send(whole.right(2) + "ignored body \xc3");
    pump(30ms);
    EXPECT_TRUE(client.received.isEmpty());
    client.send("\xbc");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.received, englishSuccessResponse);

    ASSERT_TRUE(finished());
    ASSERT_TRUE(result->has_value());
    const GoogleAuthorization& granted = result->value();
    EXPECT_EQ(granted.code, u"4/0Ab");
    EXPECT_EQ(granted.redirectURI, redirectURI());
    // The consent URL carries only the challenge. The verifier handed back has to hash to it, or
    // the token exchange would fail.
    EXPECT_EQ(codeChallenge(granted.verifier), consent().queryItemValue(QStringLiteral("code_challenge")));
    EXPECT_NE(granted.verifier, state());

    // The flow is over: cancelling changes nothing and the port is closed.
    authorization->cancel();
    pump(20ms);
    EXPECT_EQ(results, 1);
    EXPECT_TRUE(result->has_value());
    EXPECT_FALSE(Client(port()).connected());
}

struct PageCase {
    const char* language;
    const char* query; // after the state
    QByteArray response;
    // Empty when the sign-in should succeed, in which case the test expects the code "c0de".
    std::optional<GoogleCalendarError::Case> failure;
};

// gtest finds this overload by argument type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.language << c.query;
}

class BrowserAuthorizationPage : public BrowserAuthorization, public testing::WithParamInterface<PageCase> {};

TEST_P(BrowserAuthorizationPage, AnswersInTheFlowsLanguageAndEndsTheFlow) {
    start(QString::fromLatin1(GetParam().language));
    EXPECT_EQ(exchange(request("state=" + state().toLatin1() + GetParam().query)), GetParam().response);
    ASSERT_TRUE(finished());
    if (GetParam().failure)
        EXPECT_EQ(*result, googleFailure(*GetParam().failure));
    else
        EXPECT_EQ(result->value().code, u"c0de");
}

// The third row carries both a code and an error, and the error wins. The unknown language "xx"
// gets the English page. The language also names the test, so a new row needs one not used yet.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserAuthorizationPage,
    testing::Values(PageCase{"de", "&code=c0de",
                             expectedResponse("HTTP/1.1 200 OK", "61",
                                              "Anmeldung abgeschlossen. Du kannst zu Pallimar zurückkehren."),
                             std::nullopt},
                    PageCase{"fr", "&error=access_denied",
                             expectedResponse("HTTP/1.1 200 OK", "19", "Connexion annulée."),
                             GoogleCalendarError::denied},
                    PageCase{"en", "&code=c0de&error=access_denied",
                             expectedResponse("HTTP/1.1 200 OK", "18", "Sign-in cancelled."),
                             GoogleCalendarError::denied},
                    PageCase{"xx", "&code=c0de", englishSuccessResponse, std::nullopt}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.language); });

TEST_F(BrowserAuthorization, InvalidRequestsGet400AndTheFlowKeepsWaiting) {
    start();
    const QByteArray stateValue = state().toLatin1();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n";
    // In order: a wrong state, another path, two Host headers, a method other than GET, an error
    // other than access_denied beside a code, an empty code, and no request line.
    for (const QByteArray& bad :
         {request("state=wrong&code=c0de"), QByteArray("GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n"),
          QByteArray("GET /oauth2callback?state=" + stateValue + "&code=c0de HTTP/1.1\r\n" + host + host +
                     "\r\n"),
          QByteArray("POST /oauth2callback?state=" + stateValue + "&code=c0de HTTP/1.1\r\n" + host + "\r\n"),
          request("state=" + stateValue + "&code=c0de&error=server_error"),
          request("state=" + stateValue + "&code="), QByteArray("\r\n\r\n")})
        EXPECT_EQ(exchange(bad), invalidRequestResponse) << bad.toStdString();
    // Completions arrive through the event loop, so a wrong one would go unnoticed without this.
    pump(20ms);
    EXPECT_EQ(results, 0);

    EXPECT_EQ(exchange(callback()), englishSuccessResponse);
    ASSERT_TRUE(finished());
    EXPECT_EQ(result->value().code, u"4/0Ab");
}

TEST_F(BrowserAuthorization, DropsOversizedAndUnfinishedRequestsWithoutAnAnswer) {
    start();
    // Over the size limit before the head ends.
    EXPECT_EQ(exchange("GET /oauth2callback?state=" + QByteArray(16400, 'a')), QByteArray());
    // The client gives up half way through the head.
    {
        Client quitter(port());
        ASSERT_TRUE(quitter.connected());
        quitter.send("GET /oauth2callback?state=");
        // Without this wait, the count of 0 below could hold before the listener ever saw the
        // client.
        ASSERT_TRUE(processEventsUntil([this] { return acceptedConnections() == 1; }));
        quitter.socket.disconnectFromHost();
        ASSERT_TRUE(processEventsUntil([this] { return acceptedConnections() == 0; }));
    }
    EXPECT_EQ(results, 0);
    EXPECT_EQ(exchange(callback()), englishSuccessResponse);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(result->has_value());
}

// Any local user can open connections to the visible port; idle ones must not lock the browser out.
TEST_F(BrowserAuthorization, IdleConnectionsMakeRoomForTheRedirectAtOnce) {
    start();
    std::vector<std::unique_ptr<Client>> idle;
    // Eight connections fill the listener. Waiting for each to be accepted fixes their order of
    // arrival, which decides which one is the oldest.
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<Client>(port()));
        ASSERT_TRUE(idle.back()->connected());
        ASSERT_TRUE(processEventsUntil([&] { return acceptedConnections() == idle.size(); }));
    }
    // The oldest has started a request: it is sending, and keeps its place.
    idle[0]->send("GET /oauth2callback?state=");
    // Gives the listener time to read those bytes; until then the first connection looks as idle
    // as the rest and could be the one to go.
    pump(50ms);

    EXPECT_EQ(exchange(callback()), englishSuccessResponse);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(result->has_value());
    // Virtual time has not moved, so this was not the silence limit at work.
    EXPECT_TRUE(idle[1]->waitClosed()) << "the oldest connection without a request made room";
    EXPECT_TRUE(idle[1]->received.isEmpty());
}

TEST_F(BrowserAuthorization, SilentConnectionsGoAfterTwoSecondsSendingOnesAfterTenTheFlowAfterThreeMinutes) {
    start();
    Client silent(port());
    Client sending(port());
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(sending.connected());
    sending.send("GET /oauth2callback?state=");
    ASSERT_TRUE(processEventsUntil([this] { return acceptedConnections() == 2; }));

    using Flow = GoogleBrowserAuthorization;
    // Each limit is approached in two steps: one millisecond short, where nothing may happen, then
    // the last one. By the figures in the test's name the clock stops at 1.999 s, 2 s, 9.999 s, 10
    // s, 179.999 s and 180 s.
    scheduler.advance(Flow::silenceLimit - 1ms);
    pump(50ms);
    EXPECT_FALSE(silent.closed());
    scheduler.advance(1ms);
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_FALSE(sending.closed());

    // The clock already stands at silenceLimit, so only the difference is left to advance.
    scheduler.advance(Flow::connectionLifetime - Flow::silenceLimit - 1ms);
    pump(50ms);
    EXPECT_FALSE(sending.closed());
    scheduler.advance(1ms);
    EXPECT_TRUE(sending.waitClosed());
    EXPECT_TRUE(sending.received.isEmpty());

    scheduler.advance(Flow::flowLifetime - Flow::connectionLifetime - 1ms);
    pump(20ms);
    EXPECT_EQ(results, 0);
    scheduler.advance(1ms);
    ASSERT_TRUE(finished());
    EXPECT_EQ(*result, googleFailure(GoogleCalendarError::timedOut));
    EXPECT_FALSE(Client(port()).connected());
    // The end of the flow leaves no timer behind, neither its own nor a connection's.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A browser may shut its sending side as soon as the request is out; the page must still arrive whole.
TEST_F(BrowserAuthorization, AClientThatHalfClosesAfterItsRequestStillGetsThePage) {
    // Whether the listener notices the half-close before or after it answers depends on timing, so
    // a single run would prove little.
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        // An instance serves one sign-in, so each run gets a new one. Old values in opened and
        // results would make port() and finished() answer for the previous run.
        authorization = std::make_unique<GoogleBrowserAuthorization>(scheduler, browser);
        browser.opened.clear();
        results = 0;
        start();
        Client client(port());
        ASSERT_TRUE(client.connected());
        client.socket.write(callback());
        // Hands the bytes to the kernel before the shutdown below, which would cut off any still
        // in Qt's buffer. Client::send() would run the event loop first and let the listener
        // answer too early for this case.
        client.socket.flush();
        ::shutdown(static_cast<int>(client.socket.socketDescriptor()), SHUT_WR);
        ASSERT_TRUE(
            processEventsUntil([&] { return client.received.size() >= englishSuccessResponse.size(); }));
        EXPECT_EQ(client.received, englishSuccessResponse);
        ASSERT_TRUE(finished());
        EXPECT_TRUE(result->has_value());
    }
}

TEST_F(BrowserAuthorization, AValidCallbackStillSucceedsAfterAFloodOfConnections) {
    start();
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<Client>(port()));
        // The outcome is ignored, since a connection may already have been dropped to make room
        // for a newer one.
        flood.back()->connected();
    }
    const auto closedCount = [&flood] {
        return std::ranges::count_if(flood, [](const auto& client) { return client->closed(); });
    };
    // 200 connections less the eight that are kept. The clock stands still, so these closed to
    // make room, not by a time limit.
    ASSERT_TRUE(processEventsUntil([&] { return closedCount() == 192; }));
    pump(100ms);
    EXPECT_EQ(closedCount(), 192);

    // Enough to end the remaining eight, but well short of the flow's own three minutes.
    scheduler.advance(10s);
    ASSERT_TRUE(processEventsUntil([&] { return closedCount() == 200; }));
    EXPECT_EQ(results, 0);

    EXPECT_EQ(exchange(callback()), englishSuccessResponse);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(result->has_value());
}

TEST_F(BrowserAuthorization, ListensOnTheLoopbackAddressOnly) {
    start();
    // Shows that the port is open, so the refusals below are due to the address.
    ASSERT_TRUE(Client(port()).connected());
    QList<QHostAddress> others = QNetworkInterface::allAddresses();
    others << QHostAddress(QStringLiteral("127.0.0.2")) << QHostAddress(QHostAddress::LocalHostIPv6);
    for (const QHostAddress& address : others) {
        if (address != QHostAddress(QHostAddress::LocalHost)) {
            EXPECT_FALSE(Client(port(), address).connected()) << address.toString().toStdString();
        }
    }
}

TEST_F(BrowserAuthorization, CancelEndsTheFlowOnceAndClosesEverything) {
    start();
    Client waiting(port());
    ASSERT_TRUE(waiting.connected());
    // The listener must hold the connection before cancel(), or there would be nothing for it to
    // close.
    ASSERT_TRUE(processEventsUntil([this] { return acceptedConnections() == 1; }));

    authorization->cancel();
    EXPECT_EQ(results, 0); // never from inside the caller's own call
    ASSERT_TRUE(finished());
    EXPECT_EQ(*result, googleFailure(GoogleCalendarError::cancelled));
    EXPECT_TRUE(waiting.waitClosed());
    EXPECT_TRUE(waiting.received.isEmpty());

    // A late redirect finds nobody listening, and nothing ends the flow a second time.
    EXPECT_FALSE(Client(port()).connected());
    authorization->cancel();
    // Passes the flow's lifetime, so a timer left running would report a second result here.
    scheduler.advance(180s);
    pump(20ms);
    EXPECT_EQ(results, 1);
}

TEST_F(BrowserAuthorization, RefusesAnUnusableConfigurationWithoutOpeningTheBrowser) {
    // Called directly because the fixture's start() passes the valid configuration.
    authorization->start(GoogleOAuthConfiguration{QStringLiteral("not-a-client"), std::nullopt},
                         QStringLiteral("en"), [this](GoogleBrowserAuthorization::Result r) {
                             result = std::move(r);
                             ++results;
                         });
    ASSERT_TRUE(finished());
    EXPECT_EQ(*result, googleFailure(GoogleCalendarError::notConfigured));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(BrowserAuthorization, ABrowserThatCannotBeOpenedEndsTheFlowAndFreesThePort) {
    browser.accepts = false;
    start();
    ASSERT_TRUE(finished());
    EXPECT_EQ(*result, googleFailure(GoogleCalendarError::network));
    EXPECT_FALSE(Client(port()).connected());

    // One instance, one sign-in.
    std::optional<GoogleBrowserAuthorization::Result> second;
    // A second start() on a used instance is answered with cancelled, and the browser is not asked
    // again.
    authorization->start(configuration, QStringLiteral("en"),
                         [&](GoogleBrowserAuthorization::Result r) { second = r; });
    ASSERT_TRUE(processEventsUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, googleFailure(GoogleCalendarError::cancelled));
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(BrowserAuthorization, DestroyedMidFlowItClosesConnectionsAndReportsNothing) {
    start();
    Client waiting(port());
    ASSERT_TRUE(waiting.connected());
    ASSERT_TRUE(processEventsUntil([this] { return acceptedConnections() == 1; }));
    authorization.reset();
    EXPECT_TRUE(waiting.waitClosed());
    EXPECT_FALSE(Client(port()).connected());
    // The scheduler outlives the flow, so a timer the flow left behind would fire here on a
    // destroyed object.
    scheduler.advance(180s);
    pump(20ms);
    EXPECT_EQ(results, 0);
}

} // namespace
