/*
 * Reads HTTP requests from loopback sockets, records them and answers from scripts kept per path.
 * Bytes go from accept() to readFrom(), which gathers them per socket until head and body are
 * complete; answer() then picks a FakeAnswer and writes it at once, after a delay, or on
 * release(). Connections, held answers and trickling parts are keyed by socket and dropped
 * together when it disconnects. All of this runs on the event loop, so a test has to keep spinning
 * it, for example with waitUntil().
 */
#include "FakeGoogleServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <numeric>

namespace pallimar::fakes {

namespace {

// The filler adds a chunk while fewer than four are queued, so less than 320 KiB waits in the
// socket however large the body is.
constexpr qint64 streamChunk = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Streams `remaining` bytes of filler as the socket drains, stopping if the client goes away.
void streamFiller(QTcpSocket* socket, qint64 remaining) {
    // The count is shared because connect() copies the lambda: the first call below and the later
    // bytesWritten calls must draw down the same number.
    auto left = std::make_shared<qint64>(remaining);
    auto pump = [socket, left] {
        while (*left > 0 && socket->bytesToWrite() < 4 * streamChunk &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 n = std::min(*left, streamChunk);
            socket->write(QByteArray(n, 'x'));
            *left -= n;
        }
        // A size of zero skips the loop and closes straight away; otherwise disconnectFromHost()
        // still lets the queued bytes go out.
        if (*left == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

} // namespace

FakeAnswer FakeAnswer::json(int status, QByteArray body, HeaderList headers) {
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers = std::move(headers);
    answer.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=UTF-8"));
    return answer;
}

// Names match in either case, and the first of several equal headers wins.
std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Unlike header(), this match is case-sensitive. A name sent without a value gives an empty
// string, not nullopt.
std::optional<QString> FakeRequest::queryValue(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

FakeGoogleServer::FakeGoogleServer() {
    connect(&server_, &QTcpServer::newConnection, this, &FakeGoogleServer::accept);
    // Port 0 lets the system pick a free port, so servers can run side by side; url() reads the
    // port back.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("fake Google cannot listen: %s", qPrintable(server_.errorString()));
}

FakeGoogleServer::~FakeGoogleServer() {
    server_.close();
    for (auto& [socket, connection] : connections_) {
        // Must come before abort(), whose disconnected signal would otherwise erase the entry from
        // the map this loop is walking.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QUrl FakeGoogleServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path));
}

void FakeGoogleServer::script(const QString& path, FakeAnswer answer) {
    scripts_[path].push_back(std::move(answer));
}

void FakeGoogleServer::scriptAlways(const QString& path, FakeAnswer answer) {
    // Uses the same slot as respond(), so the later of the two calls for a path wins.
    respond(path, [answer = std::move(answer)](const FakeRequest&) { return answer; });
}

void FakeGoogleServer::respond(const QString& path, std::function<FakeAnswer(const FakeRequest&)> responder) {
    always_[path] = std::move(responder);
}

void FakeGoogleServer::release() {
    // Taking the list out first lets held_ change during the loop, since a socket that disconnects
    // removes its entries there.
    const auto held = std::exchange(held_, {});
    for (const auto& [socket, answer] : held) {
        // A client that has left is no longer in connections_, and its pointer must not be used.
        if (!connections_.contains(socket))
            continue;
        FakeAnswer now = answer;
        now.held = false;
        write(socket, now);
    }
}

// A socket leaves the map in the call that writes its last part. With three parts, write() sends
// the first, one call here sends the second, and the next sends the third and closes.
void FakeGoogleServer::sendNextPart() {
    for (auto it = trickling_.begin(); it != trickling_.end();) {
        QTcpSocket* socket = it->first;
        std::deque<QByteArray>& parts = it->second;
        if (!parts.empty()) {
            socket->write(parts.front());
            parts.pop_front();
        }
        if (parts.empty()) {
            socket->disconnectFromHost();
            it = trickling_.erase(it);
        } else {
            ++it;
        }
    }
}

QList<FakeRequest> FakeGoogleServer::requestsTo(const QString& path) const {
    QList<FakeRequest> matching;
    for (const auto& request : requests_)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void FakeGoogleServer::accept() {
    // One newConnection signal can stand for several clients, so the queue is drained.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connections_[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Forgetting the socket everywhere keeps release(), sendNextPart() and delayed answers
        // away from it. It is deleted later because it is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            held_.removeIf([socket](const auto& entry) { return entry.first == socket; });
            trickling_.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeGoogleServer::readFrom(QTcpSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    QByteArray& buffer = found->second.buffer;
    buffer += socket->readAll();
    // Nothing is parsed before the blank line, and each further read starts again from the whole
    // buffer.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    FakeRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    if (question >= 0) {
        request.rawQuery = target.mid(question + 1);
        // For "/auth?a=1&b" the path is "/auth" and the query holds a with "1" and b with an empty
        // value. A plus sign stays as it is, because only percent escapes are decoded.
        for (const QByteArray& pair : request.rawQuery.split('&')) {
            const qsizetype equals = pair.indexOf('=');
            const QByteArray name = equals < 0 ? pair : pair.left(equals);
            const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
            request.query.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
        }
    }
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line's CR LF CR LF. With the head ending at 100 and a Content-Length of
    // 20, nothing is answered before 124 bytes are in.
    if (buffer.size() < headEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headEnd + 4, contentLength);
    // Bytes beyond the body are dropped: write() announces "Connection: close", so a connection
    // carries one request.
    buffer.clear();
    requests_.append(request);
    answer(socket, request);
}

// Queued answers go first and are used once each, then the path's standing responder. The 404 is
// counted so that a test can notice a request it did not plan for.
FakeAnswer FakeGoogleServer::answerFor(const FakeRequest& request) {
    auto queue = scripts_.find(request.path);
    if (queue != scripts_.end() && !queue->second.empty()) {
        FakeAnswer next = std::move(queue->second.front());
        queue->second.pop_front();
        return next;
    }
    if (auto always = always_.find(request.path); always != always_.end())
        return always->second(request);
    ++unscripted_;
    return FakeAnswer::json(404, R"({"error":"unscripted"})");
}

void FakeGoogleServer::answer(QTcpSocket* socket, const FakeRequest& request) {
    FakeAnswer next = answerFor(request);
    // Holding wins over a delay: release() writes the answer at once.
    if (next.held) {
        held_.append({socket, next});
        return;
    }
    if (next.delay.count() > 0) {
        // The client may be gone when the timer fires. The guard turns null once the socket is
        // deleted, and the map lookup covers the time between its disconnect and that deletion.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(next.delay, this, [this, guard, next] {
            if (guard && connections_.contains(guard))
                write(guard, next);
        });
        return;
    }
    write(socket, next);
}

void FakeGoogleServer::write(QTcpSocket* socket, const FakeAnswer& answer) {
    qint64 length = answer.streamedBodySize.value_or(answer.body.size());
    // The head announces all parts together: parts of 3 and 5 bytes give 8, though only the first
    // 3 go out with it.
    if (!answer.trickle.isEmpty())
        length = std::accumulate(answer.trickle.begin(), answer.trickle.end(), qint64(0),
                                 [](qint64 sum, const QByteArray& part) { return sum + part.size(); });
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (answer.announceLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.streamedBodySize) {
        streamFiller(socket, *answer.streamedBodySize);
        return;
    }
    if (!answer.trickle.isEmpty()) {
        socket->write(answer.trickle.front());
        trickling_[socket].assign(answer.trickle.begin() + 1, answer.trickle.end());
        if (answer.trickle.size() == 1)
            sendNextPart();
        return;
    }
    socket->write(answer.body);
    socket->disconnectFromHost();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero.
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace pallimar::fakes
