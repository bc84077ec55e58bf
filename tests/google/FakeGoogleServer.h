#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class QTcpSocket;

namespace pallimar::fakes {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One scripted answer of the fake Google.
struct FakeAnswer {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // Wait this long (real time) before answering.
    std::chrono::milliseconds delay{0};
    // Instead of `body`, stream this many bytes of filler, announced with its Content-Length.
    std::optional<qint64> streamedBodySize;
    // Send Content-Length; without it the body ends when the connection closes.
    bool announceLength = true;
    // Do not answer at all until release() is called (or the client gives up).
    bool held = false;
    // Instead of `body`, send these parts: the first with the head, each further one on
    // sendNextPart(), then close.
    QList<QByteArray> trickle;

    static FakeAnswer json(int status, QByteArray body, HeaderList headers = {});
};

// One request as the fake Google received it.
struct FakeRequest {
    QByteArray method;
    QString path;                             // percent-encoded, as sent
    QList<std::pair<QString, QString>> query; // decoded, in the order sent
    QByteArray rawQuery;                      // as sent
    HeaderList headers;                       // as sent, in order
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 that plays scripted answers per path and records every
// request. A path without a scripted answer gets 404 and is counted in unscripted().
class FakeGoogleServer final : public QObject {
    Q_OBJECT
public:
    FakeGoogleServer();
    ~FakeGoogleServer() override;

    // http://127.0.0.1:<port>/ followed by `path` (no leading slash).
    QUrl url(const QString& path = {}) const;

    // Queues `answer` for the next request to `path` (leading slash, e.g. "/token").
    void script(const QString& path, FakeAnswer answer);
    // Answers every request to `path` with `answer` once its queue is empty.
    void scriptAlways(const QString& path, FakeAnswer answer);
    // Answers every request to `path` once its queue is empty with what `responder` makes of it.
    void respond(const QString& path, std::function<FakeAnswer(const FakeRequest&)> responder);
    // Sends the held answers.
    void release();
    // Sends the next part of every trickling answer.
    void sendNextPart();

    const QList<FakeRequest>& requests() const { return requests_; }
    QList<FakeRequest> requestsTo(const QString& path) const;
    int unscripted() const { return unscripted_; }
    // Held answers not yet released.
    int heldCount() const { return static_cast<int>(held_.size()); }

private:
    struct Connection {
        QByteArray buffer;
    };
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeRequest& request);
    void write(QTcpSocket* socket, const FakeAnswer& answer);
    FakeAnswer answerFor(const FakeRequest& request);

    QTcpServer server_;
    std::map<QTcpSocket*, Connection> connections_;
    std::map<QString, std::deque<FakeAnswer>> scripts_;
    std::map<QString, std::function<FakeAnswer(const FakeRequest&)>> always_;
    QList<std::pair<QTcpSocket*, FakeAnswer>> held_;
    std::map<QTcpSocket*, std::deque<QByteArray>> trickling_;
    QList<FakeRequest> requests_;
    int unscripted_ = 0;
};

// Spins the event loop until `done()` holds or `timeout` passes; answers whether it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

} // namespace pallimar::fakes
