#pragma once

#include "core/Scheduler.h"
#include "google/GoogleCalendarError.h"
#include "google/GoogleOAuth.h"
#include "google/GoogleOAuthConfiguration.h"
#include "google/GoogleSignIn.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace pallimar {

class UrlOpener;

// The redirect URL in the raw bytes of one HTTP request: a GET of "/oauth2callback?…" in HTTP/1.0 or
// 1.1 with exactly one Host header naming `authority`. Absent for anything else, including a request
// over 16384 bytes, one that is not UTF-8 and one whose head has not ended yet.
std::optional<QUrl> googleCallbackURL(const QByteArray& request, const QString& authority);

// The authorization code in a redirect URL that carries `expectedState` exactly once. A refusal by the
// user ("error=access_denied") is `denied`; every other unusable redirect is `invalidCallback`.
GoogleResult<QString> googleCallbackCode(const QUrl& url, const QString& expectedState);

// One browser sign-in: a small HTTP server on 127.0.0.1 receives Google's redirect after the user
// consented in the default browser. Every limit keeps a stray or hostile local client from holding
// the flow: a few connections at a time, each for a few seconds and a few kilobytes, and the whole
// flow for three minutes. A connection that sends nothing is let go after two seconds, and when all
// places are taken the oldest one without a complete request makes room, so idle local connections
// cannot lock the browser's redirect out. Everything runs on the main thread.
class GoogleBrowserAuthorization final : public QObject, public GoogleSignIn {
    Q_OBJECT

public:
    using Result = GoogleResult<GoogleAuthorization>;

    static constexpr std::size_t maximumConnections = 8;
    static constexpr qsizetype maximumRequestSize = 16384;
    static constexpr milliseconds connectionLifetime{10'000};
    // How long a connection may stay silent, and how long an answered one may take to close.
    static constexpr milliseconds silenceLimit{2'000};
    static constexpr milliseconds drainLimit{2'000};
    static constexpr milliseconds flowLifetime{180'000};

    GoogleBrowserAuthorization(Scheduler& scheduler, UrlOpener& browser, QObject* parent = nullptr);
    ~GoogleBrowserAuthorization() override;
    GoogleBrowserAuthorization(const GoogleBrowserAuthorization&) = delete;
    GoogleBrowserAuthorization& operator=(const GoogleBrowserAuthorization&) = delete;

    // Opens the listener, then the consent page, and waits for the redirect. `done` runs exactly once,
    // always later through the event loop (never inside this call or inside `cancel`), and not at all
    // when this object is destroyed first. The pages shown in the browser are in `language`. One
    // instance serves one sign-in: a second call fails at once with `cancelled`.
    void start(const GoogleOAuthConfiguration& configuration, const QString& language,
               Completion done) override;
    // Ends a running flow with `cancelled`; no effect once it has ended.
    void cancel() override;

    // Connections accepted and not yet answered or closed.
    std::size_t openConnections() const { return connections_.size(); }

private:
    struct Connection {
        std::uint64_t order = 0; // acceptance order: the oldest makes room first
        QByteArray buffer;
        Scheduler::TaskId expiry = 0;
        Scheduler::TaskId silence = 0;
        bool answered = false;        // the head is complete and the answer is on its way
        std::optional<Result> result; // what the flow ends with once the answer is sent
    };

    void accept();
    // Frees a place for a new connection: the oldest one still without a complete request goes.
    bool makeRoom();
    void receive(QTcpSocket* socket);
    void respond(QTcpSocket* socket, int status, const QString& message, std::optional<Result> result);
    void ended(QTcpSocket* socket);
    void sent(QTcpSocket* socket);
    void close(QTcpSocket* socket);
    // Lets an answered connection go gently: whatever the client still sends is read and dropped, and
    // the socket goes once the client has closed it (or after `drainLimit`). Closing while unread bytes
    // wait resets the connection, and the browser may lose the page it had already received.
    void release(QTcpSocket* socket);
    // Stops watching a connection; false when it was not ours (any more).
    bool forget(QTcpSocket* socket);
    void finish(Result result);

    Scheduler& scheduler_;
    UrlOpener& browser_;
    QTcpServer* listener_ = nullptr;
    std::map<QTcpSocket*, Connection> connections_;
    std::uint64_t accepted_ = 0;
    Completion completion_; // set exactly while a flow runs
    Scheduler::TaskId timeout_ = 0;
    QString redirectURI_;
    QString callbackAuthority_;
    QString verifier_;
    QString state_;
    QString language_ = QStringLiteral("en");
    bool started_ = false;
};

} // namespace pallimar
