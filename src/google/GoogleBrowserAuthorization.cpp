/*
 * Runs one OAuth sign-in through a temporary HTTP server on the loopback address and hands back
 * the authorization code together with the redirect URI and verifier that belong to it. start()
 * binds a port and then opens the browser; from there Qt signals carry a connection through
 * accept(), receive() and respond() to sent(), while two free functions decide whether the request
 * is a usable redirect. A request that fails their checks ends its own connection and the flow
 * waits on. connections_ is the shared state: handlers ignore a socket that is no longer in it, so
 * late or doubled signals do nothing. finish() reports the outcome and empties completion_, which
 * makes later outcomes void.
 */
#include "google/GoogleBrowserAuthorization.h"

#include "google/UrlOpener.h"
#include "l10n/Translation.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QStringDecoder>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <sys/socket.h>
#include <utility>

namespace pallimar {

namespace {

// Used both to build the redirect URI and to check the incoming request, so the two cannot drift
// apart.
const QString callbackPath = QStringLiteral("/oauth2callback");
constexpr QByteArrayView headEnd = "\r\n\r\n";

// Strict UTF-8: an unfinished sequence at the end is an error, and a byte-order mark stays part of the
// text (so it cannot hide in front of the method).
std::optional<QString> decodedUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder converts lazily: naming the type QString runs the conversion here. With auto,
    // hasError() would be asked before anything was decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString trimmedSpacesAndTabs(QStringView text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text.toString();
}

// A request target is ASCII; QUrl would quietly accept raw non-ASCII and control characters.
bool isPrintableAscii(QStringView text) {
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// Keeps "code=" (an empty value) apart from a bare "code" (no value).
struct QueryItem {
    QString name;
    std::optional<QString> value; // absent for an item without "="
};

// Percent escapes become bytes first and text second, so "%C5%82" is one letter and "%FF" is
// refused as broken UTF-8. A "+" stays a plus sign.
std::optional<QString> percentDecoded(QStringView text) {
    return decodedUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

// Splits the still encoded query and decodes the pieces afterwards, so an escaped "%26" inside a
// value cannot act as a separator. Order and duplicates are kept for the callers to count; one
// undecodable piece rejects the whole query.
std::optional<QList<QueryItem>> queryItems(const QUrl& url) {
    QList<QueryItem> items;
    for (const QString& piece : url.query(QUrl::FullyEncoded).split(u'&')) {
        // Only the first "=" separates: "code=a=b" has the value "a=b".
        const qsizetype equals = piece.indexOf(u'=');
        QueryItem item;
        std::optional<QString> name =
            percentDecoded(equals < 0 ? QStringView(piece) : QStringView(piece).left(equals));
        if (!name)
            return std::nullopt;
        item.name = *name;
        if (equals >= 0) {
            item.value = percentDecoded(QStringView(piece).sliced(equals + 1));
            if (!item.value)
                return std::nullopt;
        }
        items.append(item);
    }
    return items;
}

QList<std::optional<QString>> valuesNamed(const QList<QueryItem>& items, const QString& name) {
    QList<std::optional<QString>> values;
    for (const QueryItem& item : items)
        if (item.name == name)
            values.append(item.value);
    return values;
}

// Content-Length counts the UTF-8 bytes, not the characters, which differ for text with accents.
// The page's own URL carries the authorization code, hence no caching and no referrer.
QByteArray response(int status, const QString& message) {
    const QByteArray body = message.toUtf8();
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + (status == 200 ? "OK" : "Bad Request") +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) +
           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

std::optional<QUrl> googleCallbackURL(const QByteArray& request, const QString& authority) {
    if (request.size() > GoogleBrowserAuthorization::maximumRequestSize)
        return std::nullopt;
    const std::optional<QString> text = decodedUtf8(request);
    if (!text)
        return std::nullopt;
    const qsizetype end = text->indexOf(QLatin1StringView(headEnd));
    if (end < 0)
        return std::nullopt;

    // split() returns at least one element even for empty text, so first() and sliced(1) below are
    // valid for an empty head too.
    const QStringList lines = text->left(end).split(QStringLiteral("\r\n"));
    // Repeated spaces are tolerated, but exactly three parts must remain: method, target and
    // version.
    const QStringList requestLine = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() != 3 || requestLine[0] != u"GET" ||
        !requestLine[1].startsWith(callbackPath + u'?') ||
        (requestLine[2] != u"HTTP/1.0" && requestLine[2] != u"HTTP/1.1"))
        return std::nullopt;

    QStringList hosts;
    // Header names are case-insensitive, so "HOST:" counts as well, and every match is collected
    // because a second Host header must fail the request.
    for (const QString& line : lines.sliced(1))
        if (line.toLower().startsWith(u"host:"))
            hosts.append(trimmedSpacesAndTabs(QStringView(line).sliced(5)));
    if (hosts.size() != 1 || hosts.first() != authority)
        return std::nullopt;

    const QString& target = requestLine[1];
    // The target is only a path and query, so the authority already checked is put in front to
    // make a full URL. The path is compared again after parsing, since the prefix test above saw
    // mere text.
    const QUrl url(QStringLiteral("http://") + authority + target, QUrl::StrictMode);
    if (!isPrintableAscii(target) || !url.isValid() || url.path(QUrl::FullyEncoded) != callbackPath)
        return std::nullopt;
    return url;
}

// The state is checked before anything else, so a redirect that does not belong to this flow
// cannot report a refusal either. Then an error outranks a code:
// "state=s&error=access_denied&code=x" gives `denied`, not "x".
GoogleResult<QString> googleCallbackCode(const QUrl& url, const QString& expectedState) {
    const std::optional<QList<QueryItem>> items = url.hasQuery() ? queryItems(url) : std::nullopt;
    if (!items)
        return googleFailure(GoogleCalendarError::invalidCallback);

    const QList<std::optional<QString>> states = valuesNamed(*items, QStringLiteral("state"));
    // A bare "state" yields an absent value, which never equals the expected text.
    if (states.size() != 1 || states.first() != expectedState)
        return googleFailure(GoogleCalendarError::invalidCallback);

    const QList<std::optional<QString>> codes = valuesNamed(*items, QStringLiteral("code"));
    const QList<std::optional<QString>> errors = valuesNamed(*items, QStringLiteral("error"));
    if (codes.size() > 1 || errors.size() > 1)
        return googleFailure(GoogleCalendarError::invalidCallback);
    if (!errors.isEmpty() && errors.first())
        return googleFailure(*errors.first() == u"access_denied" ? GoogleCalendarError::denied
                                                                 : GoogleCalendarError::invalidCallback);
    // A bare "error" gets this far and still spoils the redirect, even beside a good code. An
    // empty code counts as none.
    if (!errors.isEmpty() || codes.isEmpty() || !codes.first() || codes.first()->isEmpty())
        return googleFailure(GoogleCalendarError::invalidCallback);
    return *codes.first();
}

GoogleBrowserAuthorization::GoogleBrowserAuthorization(Scheduler& scheduler, UrlOpener& browser,
                                                       QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , browser_(browser) {}

GoogleBrowserAuthorization::~GoogleBrowserAuthorization() {
    // Nobody is left to hear a result: let go of the connections; the listener goes with this object.
    scheduler_.cancel(timeout_);
    // close() erases the entry it is given, so the loop takes the first one anew each time instead
    // of holding an iterator.
    while (!connections_.empty())
        close(connections_.begin()->first);
}

void GoogleBrowserAuthorization::start(const GoogleOAuthConfiguration& configuration, const QString& language,
                                       Completion done) {
    // The running flow and its completion are left alone; only the second caller's own completion
    // gets the failure.
    if (started_) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(googleFailure(GoogleCalendarError::cancelled)); },
            Qt::QueuedConnection);
        return;
    }
    started_ = true;
    // Stored before the first check, because finish() reports nothing while completion_ is empty.
    completion_ = std::move(done);
    if (!configuration.isValid())
        return finish(googleFailure(GoogleCalendarError::notConfigured));
    language_ = language;
    // The verifier stays in this object until the code arrives; only the challenge derived from it
    // goes into the browser's URL.
    verifier_ = randomValue();
    state_ = randomValue();
    const QString challenge = codeChallenge(verifier_);

    // Loopback only: nothing on the network may answer in the browser's place.
    listener_ = new QTcpServer(this);
    // Port 0 lets the system pick a free port, which is read back below for the authority.
    if (!listener_->listen(QHostAddress(QHostAddress::LocalHost), 0))
        return finish(googleFailure(GoogleCalendarError::network));
    connect(listener_, &QTcpServer::newConnection, this, &GoogleBrowserAuthorization::accept);
    connect(listener_, &QTcpServer::acceptError, this,
            [this] { finish(googleFailure(GoogleCalendarError::network)); });
    timeout_ = scheduler_.schedule(flowLifetime, this,
                                   [this] { finish(googleFailure(GoogleCalendarError::timedOut)); });

    // The port is bound before the browser is sent anywhere, so the redirect always finds us.
    callbackAuthority_ = QStringLiteral("127.0.0.1:") + QString::number(listener_->serverPort());
    // Kept for the result as well, because OAuth wants the token exchange to repeat the redirect
    // URI used in the authorization request.
    redirectURI_ = QStringLiteral("http://") + callbackAuthority_ + callbackPath;
    if (!browser_.open(googleAuthorizationURL(configuration, redirectURI_, state_, challenge)))
        finish(googleFailure(GoogleCalendarError::network));
}

void GoogleBrowserAuthorization::cancel() {
    finish(googleFailure(GoogleCalendarError::cancelled));
}

void GoogleBrowserAuthorization::accept() {
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        // The server owns the sockets it hands out, and finish() deletes the server while an
        // answered socket may still be draining; the new parent keeps that socket alive.
        socket->setParent(this);
        // With all eight places taken by connections already being answered, makeRoom() finds
        // nobody to drop and the newcomer is turned away.
        if (!completion_ || (connections_.size() >= maximumConnections && !makeRoom())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt buffers at most one request's worth, so a client that keeps sending cannot grow memory.
        socket->setReadBufferSize(maximumRequestSize);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ended(socket); });
        // One lost connection can raise both this signal and disconnected; whichever comes second
        // finds no entry and does nothing.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { ended(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() == 0)
                sent(socket);
        });
        Connection connection;
        connection.order = ++accepted_;
        // This limit runs from acceptance whatever the client does, while the silence limit ends
        // with the first bytes. A client that sends one byte after a second therefore has until
        // the tenth second to complete its request.
        connection.expiry = scheduler_.schedule(connectionLifetime, this, [this, socket] { close(socket); });
        connection.silence = scheduler_.schedule(silenceLimit, this, [this, socket] { close(socket); });
        connections_.emplace(socket, std::move(connection));
    }
}

bool GoogleBrowserAuthorization::makeRoom() {
    QTcpSocket* oldest = nullptr;
    std::uint64_t oldestOrder = 0;
    // The map is ordered by socket address, not by age, so the whole of it is searched for the
    // lowest order number. The victim is closed after the loop because closing erases its entry.
    for (const auto& [socket, connection] : connections_)
        if (!connection.answered && (!oldest || connection.order < oldestOrder)) {
            oldest = socket;
            oldestOrder = connection.order;
        }
    if (oldest)
        close(oldest);
    return oldest != nullptr;
}

void GoogleBrowserAuthorization::receive(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& connection = it->second;
    if (connection.answered) {
        socket->readAll(); // whatever follows the head is of no interest
        return;
    }
    scheduler_.cancel(std::exchange(connection.silence, 0));
    // A request may arrive in several pieces, so the checks below run on everything received so
    // far.
    connection.buffer += socket->readAll();
    if (connection.buffer.size() > maximumRequestSize)
        return close(socket);
    // A character cut in two between reads also fails the strict decoding; its remaining bytes are
    // awaited in the same way.
    if (!connection.buffer.contains(headEnd) || !decodedUtf8(connection.buffer))
        return; // the head is not complete yet

    // Set before the answer is written, because an error during the write leads to ended(), which
    // uses the flag to choose between sent() and close().
    connection.answered = true;
    const std::optional<QUrl> url = googleCallbackURL(connection.buffer, callbackAuthority_);
    const GoogleResult<QString> code =
        url ? googleCallbackCode(*url, state_) : googleFailure(GoogleCalendarError::invalidCallback);
    // A good code and a refusal both end the flow, and both get status 200. After a refusal the
    // page shows the text for a cancelled sign-in, while the caller receives `denied`.
    if (code)
        respond(socket, 200,
                pallimar::tr(QStringLiteral("Logowanie zakończone. Możesz wrócić do aplikacji Orvelle."),
                             language_),
                GoogleAuthorization{*code, redirectURI_, verifier_});
    else if (code.error().kind() == GoogleCalendarError::invalidCallback)
        respond(socket, 400, QStringLiteral("Invalid request"), std::nullopt); // keep waiting for a good one
    else
        respond(socket, 200,
                pallimar::tr(GoogleCalendarError(GoogleCalendarError::cancelled).messageKey(), language_),
                googleFailure(code.error()));
}

void GoogleBrowserAuthorization::respond(QTcpSocket* socket, int status, const QString& message,
                                         std::optional<Result> result) {
    // The result waits on the connection until the answer is out: finish() aborts every connection
    // still in the map, and the browser would lose its page.
    connections_.at(socket).result = std::move(result);
    // Handed to the system at once: a client that closes its side right after the request makes Qt
    // drop the socket, and with it anything still waiting in Qt's own buffer.
    const bool failed = socket->write(response(status, message)) < 0;
    socket->flush();
    // flush() may emit bytesWritten and reach sent() already; this second call then finds no
    // entry. If bytes are left over, the bytesWritten handler calls sent() once they have gone.
    if (failed || socket->bytesToWrite() == 0)
        sent(socket);
}

// End of stream or a socket error: before the head is complete the request is dropped unanswered;
// while the answer is being sent it counts as sent, so a result is never lost.
void GoogleBrowserAuthorization::ended(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    if (it->second.answered)
        sent(socket);
    else
        close(socket);
}

void GoogleBrowserAuthorization::sent(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    // Taken out before release() erases the entry. Releasing before finish() also moves this
    // socket out of the map, so that finish() does not abort it.
    std::optional<Result> result = std::move(it->second.result);
    release(socket);
    if (result)
        finish(std::move(*result));
}

// The entry goes first, so a draining socket no longer takes one of the places counted in
// accept().
void GoogleBrowserAuthorization::release(QTcpSocket* socket) {
    if (!forget(socket))
        return;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    // Our side ends here; the client closes its own once it has read the answer.
    ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    // The handlers from here on belong to the socket, not to this object, whose own connections
    // forget() has just cut.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    scheduler_.schedule(drainLimit, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

// The abrupt way out, for connections without an answer. forget() comes first because abort() can
// emit disconnected, which would lead back into ended(). Deletion is deferred since the call may
// come from one of the socket's own signals.
void GoogleBrowserAuthorization::close(QTcpSocket* socket) {
    if (!forget(socket))
        return;
    socket->abort();
    socket->deleteLater();
}

bool GoogleBrowserAuthorization::forget(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return false;
    // Both timers captured the raw socket pointer, so they must not outlive the entry.
    scheduler_.cancel(it->second.expiry);
    scheduler_.cancel(it->second.silence);
    connections_.erase(it);
    socket->disconnect(this);
    return true;
}

void GoogleBrowserAuthorization::finish(Result result) {
    if (!completion_)
        return; // the flow has already ended; later results are ignored
    // Emptied before the cleanup, so anything that reaches finish() again meanwhile returns at
    // once.
    Completion done = std::exchange(completion_, nullptr);
    scheduler_.cancel(std::exchange(timeout_, 0));
    if (listener_) {
        listener_->disconnect(this);
        listener_->close();
        // Deferred, because the listener's own acceptError signal may be what led here.
        listener_->deleteLater();
        listener_ = nullptr;
    }
    while (!connections_.empty())
        close(connections_.begin()->first);
    // Delivered through the event loop, so the caller never runs inside its own call to cancel().
    QMetaObject::invokeMethod(
        this, [done = std::move(done), result = std::move(result)] { done(result); }, Qt::QueuedConnection);
}

} // namespace pallimar
