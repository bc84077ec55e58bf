/*
 * Checks icsAddress on its own, and IcsDownload over real loopback sockets with Qt's network stack
 * in between. Most tests script the fixture's FakeGoogleServer by path, call download(), which
 * runs the event loop until the callback has delivered, and compare code() with an IcsErrorCode.
 * OneAnswerServer takes over where raw bytes or TLS are needed: a redirect that starts at https,
 * and bodies that break off. A script has to be in place before its download starts, and the
 * server's record of requests then shows what went out.
 */
#include "ics/IcsDownload.h"

#include "FakeGoogleServer.h"
#include "core/QtScheduler.h"
#include "ics/IcsTestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace std::chrono_literals;
using fakes::FakeAnswer;

namespace {

// Compared byte for byte after a download, so a change to the CRLF line ends on the way would
// show.
const QByteArray feedBody = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";

// toEncoded() gives the percent-encoded bytes that a Location header needs.
FakeAnswer redirectTo(const QUrl& url) {
    return fakes::answer(302, {}, {{"Location", url.toEncoded()}});
}

// A server on 127.0.0.1 that writes `answer` to every request and closes the connection; with TLS, its
// certificate is one the test trusts.
class OneAnswerServer final : public QTcpServer {
public:
    enum class Tls { off, on };
    OneAnswerServer(QByteArray answer, Tls tls)
        : answer_(std::move(answer))
        , tls_(tls) {
        // Port 0 lets the system pick a free port, so url() can give a usable address only after
        // this call.
        listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/feed.ics")
                        .arg(tls_ == Tls::on ? QLatin1String("https") : QLatin1String("http"))
                        .arg(serverPort()));
    }

protected:
    // Replaces QTcpServer's own handling, which would make a plain QTcpSocket and queue it as
    // pending. The server is the socket's parent, so a connection still open goes away with it.
    void incomingConnection(qintptr descriptor) override {
        // One class serves both modes: a QSslSocket acts as a plain TCP socket until encryption is
        // started.
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            // The blank line ends the headers of a GET, which has no body, so the answer may go
            // out now.
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write(answer_);
            // Closes after the pending bytes are written. The tests of cut bodies rely on this
            // close: it comes before the promised length is reached.
            socket->disconnectFromHost();
        });
        if (tls_ == Tls::off)
            return;
        // Certificate and key must be set before startServerEncryption(), which uses them in the
        // handshake. The key is read as an elliptic-curve key, so a new fixture of another kind
        // needs another algorithm here.
        socket->setLocalCertificate(QSslCertificate(fakes::icsFixture("test-only-tls.crt")));
        socket->setPrivateKey(QSslKey(fakes::icsFixture("test-only-tls.key"), QSsl::Ec));
        socket->startServerEncryption();
    }

private:
    QByteArray answer_;
    Tls tls_;
};

class IcsDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The default configuration belongs to the whole process, so the change outlasts this
        // suite. Without the added certificate the https hop would fail in its handshake, before
        // any redirect could be read.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(QSslCertificate(fakes::icsFixture("test-only-tls.crt")));
        QSslConfiguration::setDefaultConfiguration(trusted);
    }

    // Runs one download to its end.
    Result<IcsResponse> download(IcsRequest request, IcsDownloadLimits limits = {}) {
        std::optional<Result<IcsResponse>> result;
        // The returned object has to be held while waiting, since destroying it cancels the
        // download. The callback writes to `result`, which is declared first and so outlives it.
        auto running = IcsDownload::start(
            network, scheduler, std::move(request), [&](Result<IcsResponse> r) { result = std::move(r); },
            limits);
        EXPECT_TRUE(fakes::waitUntil([&] { return result.has_value(); }, 30s));
        // If the wait ran out there is no result, and a default error is returned instead of
        // reading an empty optional.
        return result.value_or(std::unexpected(AppError{}));
    }

    // Success maps to 0, so one comparison covers both outcomes.
    static int code(const Result<IcsResponse>& result) { return result ? 0 : result.error().code; }

    QtScheduler scheduler;
    QNetworkAccessManager network;
    fakes::FakeGoogleServer server;
};

TEST(IcsAddress, WebcalReadsAsHttpsAndPlainHttpIsMarked) {
    struct Case {
        const char* typed;
        const char* url; // empty: refused
        bool plain;
    };
    // Spaces around the address are dropped and the scheme is matched in any case. The %2F in the
    // query must stay encoded, since a decoded slash could change a token. An address without a
    // scheme is refused, not completed.
    const Case cases[] = {
        {"webcal://example.org/cal/basic.ics", "https://example.org/cal/basic.ics", false},
        {" webcals://example.org/basic.ics ", "https://example.org/basic.ics", false},
        {"WEBCAL://example.org/basic.ics", "https://example.org/basic.ics", false},
        {"https://example.org/basic.ics?token=a%2Fb", "https://example.org/basic.ics?token=a%2Fb", false},
        {"http://example.org/basic.ics", "http://example.org/basic.ics", true},
        {"ftp://example.org/basic.ics", "", false},
        {"file:///home/user/basic.ics", "", false},
        {"example.org/basic.ics", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Result<IcsAddress> address = icsAddress(QString::fromLatin1(c.typed));
        // Tests the first character, so an empty string marks a refusal; the row ends there
        // because a refused address has no value to read.
        if (!*c.url) {
            ASSERT_FALSE(address.has_value());
            EXPECT_EQ(address.error().code, int(IcsErrorCode::badAddress));
            continue;
        }
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->url.toEncoded(), c.url);
        EXPECT_EQ(address->plainHttp, c.plain);
    }
}

TEST_F(IcsDownloadTest, SendsTheValidatorsBackAndTakesNotModified) {
    // The first request carries no If-None-Match and gets the body with its validators; the second
    // sends "v1" back and gets 304. The quotes are part of the ETag and must return unchanged.
    server.respond("/feed.ics", [](const fakes::FakeRequest& request) {
        if (request.header("If-None-Match") == "\"v1\"")
            return fakes::answer(304);
        return fakes::answer(200, feedBody,
                             {{"ETag", "\"v1\""}, {"Last-Modified", "Mon, 04 Jan 2027 08:00:00 GMT"}});
    });
    // The last field permits plain http, which this server speaks; with false the download is
    // refused.
    const Result<IcsResponse> first = download({server.url("feed.ics"), {}, true});
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->notModified);
    EXPECT_EQ(first->body, feedBody);
    EXPECT_EQ(first->validators, (IcsValidators{"\"v1\"", "Mon, 04 Jan 2027 08:00:00 GMT"}));

    const Result<IcsResponse> second = download({server.url("feed.ics"), first->validators, true});
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->notModified);
    EXPECT_TRUE(second->body.isEmpty());
    // The responder looks at the ETag alone, so the date has to be checked in the recorded
    // request.
    EXPECT_EQ(server.requests().last().header("If-Modified-Since"), "Mon, 04 Jan 2027 08:00:00 GMT");
}

TEST_F(IcsDownloadTest, FollowsFiveRedirectsButNotSixNorOneToHttp) {
    // Builds the chain hop0 to hop6, each path pointing to the next. From hop1 there are five
    // redirects before the body at hop6; from hop0 there are six, one too many.
    for (int hop = 0; hop < 6; ++hop)
        server.scriptAlways(QStringLiteral("/hop%1").arg(hop),
                            redirectTo(server.url(QStringLiteral("hop%1").arg(hop + 1))));
    server.scriptAlways("/hop6", fakes::answer(200, feedBody));
    EXPECT_EQ(code(download({server.url("hop1"), {}, true})), 0);
    EXPECT_EQ(code(download({server.url("hop0"), {}, true})), int(IcsErrorCode::tooManyRedirects));

    // From https to http the download stops, even when http was allowed.
    server.scriptAlways("/plain.ics", fakes::answer(200, feedBody));
    OneAnswerServer secure("HTTP/1.1 302 Found\r\nLocation: " + server.url("plain.ics").toEncoded() +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                           OneAnswerServer::Tls::on);
    EXPECT_EQ(code(download({secure.url(), {}, true})), int(IcsErrorCode::redirectToPlainHttp));
    // The error code alone would not show whether the plain address was fetched before the
    // refusal.
    EXPECT_TRUE(server.requestsTo("/plain.ics").isEmpty());
    // Plain http is refused unless the user agreed to it.
    EXPECT_EQ(code(download({server.url("plain.ics"), {}, false})), int(IcsErrorCode::plainHttpRefused));
    EXPECT_TRUE(server.requestsTo("/plain.ics").isEmpty());
}

TEST_F(IcsDownloadTest, RefusesABodyOverTheCapAndTheStatusOfAnError) {
    FakeAnswer huge = fakes::answer(200);
    // 50 MiB is above the default cap, so no limits need to be passed.
    huge.streamedBodySize = 50 * 1024 * 1024;
    huge.announceLength = false; // the cap must hold while the body arrives
    server.script("/huge.ics", huge);
    EXPECT_EQ(code(download({server.url("huge.ics"), {}, true})), int(IcsErrorCode::tooLarge));
    // With a Content-Length the size is known from the headers, so this covers the other way to
    // find the body too large.
    huge.announceLength = true;
    server.script("/huge.ics", huge);
    EXPECT_EQ(code(download({server.url("huge.ics"), {}, true})), int(IcsErrorCode::tooLarge));

    server.script("/gone.ics", fakes::answer(404, "not here"));
    const Result<IcsResponse> missing = download({server.url("gone.ics"), {}, true});
    EXPECT_EQ(code(missing), int(IcsErrorCode::httpStatus));
    EXPECT_EQ(missing.error().details, QStringList{"404"});
}

TEST_F(IcsDownloadTest, ASilentServerTimesOutAndAnErrorNeverNamesTheAddress) {
    FakeAnswer silent = fakes::answer(200, feedBody);
    silent.held = true;
    server.script("/silent.ics", silent);
    // The 60 s limit on the whole download is longer than the 30 s that download() waits, so a
    // timeout seen here comes from the 300 ms idle limit.
    EXPECT_EQ(code(download({server.url("silent.ics"), {}, true}, {.idle = 300ms, .whole = 60s})),
              int(IcsErrorCode::timedOut));

    // Listening briefly finds a free port; once it is closed, a connection there is refused. The
    // address must be built before close(), after which serverPort() is 0.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/secret-token/feed.ics").arg(closed.serverPort()));
    closed.close();
    const Result<IcsResponse> failed = download({refused, {}, true});
    ASSERT_EQ(code(failed), int(IcsErrorCode::network));
    EXPECT_FALSE(failed.error().details.join(' ').contains("secret-token"));
}

// The status line said 200, but the body never came whole: the connection failed, not the server.
TEST_F(IcsDownloadTest, ABodyCutShortIsANetworkError) {
    const QByteArray cut = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n";
    // The first head promises 1000 bytes, the second a chunk of hexadecimal 100, which is 256.
    // Only the 44 bytes of `cut` follow before the connection closes, so both fall short.
    for (const QByteArray& head :
         {QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\n")}) {
        SCOPED_TRACE(head.toStdString());
        OneAnswerServer server(head + cut, OneAnswerServer::Tls::off);
        const Result<IcsResponse> result = download({server.url(), {}, true});
        EXPECT_EQ(code(result), int(IcsErrorCode::network));
    }
}

TEST_F(IcsDownloadTest, DestroyingTheDownloadCancelsIt) {
    FakeAnswer silent = fakes::answer(200, feedBody);
    silent.held = true;
    server.script("/silent.ics", silent);
    bool called = false;
    auto running = IcsDownload::start(network, scheduler, {server.url("silent.ics"), {}, true},
                                      [&](Result<IcsResponse>) { called = true; });
    // Waits until the server holds the request, so that the download is destroyed in flight and
    // not before it began.
    ASSERT_TRUE(fakes::waitUntil([&] { return server.heldCount() == 1; }));
    running.reset();
    // Lets the held answer go and runs the event loop, giving a late callback its chance to set
    // `called`.
    server.release();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
