#pragma once

#include "core/Clock.h"
#include "core/Scheduler.h"
#include "google/GoogleHTTPTransport.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>

class QNetworkReply;

namespace pallimar {

// Seconds to wait from a Retry-After value: a decimal number of seconds, or an HTTP date
// ("Wed, 21 Oct 2015 07:28:00 GMT") counted from `now` (negative when it lies in the past).
std::optional<double> googleRetryAfter(const QByteArray& value, const QDateTime& now);

// The transport over QNetworkAccessManager. Nothing is cached, no cookie is kept, redirects are
// never followed (a bearer token must not travel to another address), TLS is verified, a body
// larger than 4 MiB is refused while it arrives, and an exchange ends after 30 s without data or
// after its own time-out (at most 60 s) in all.
class GoogleNetworkTransport final : public QObject, public GoogleHTTPTransport {
    Q_OBJECT
public:
    static constexpr qint64 bodyLimit = 4 * 1024 * 1024;
    static constexpr milliseconds idleLimit{30000};
    static constexpr milliseconds transferLimit{60000};

    GoogleNetworkTransport(Scheduler& scheduler, const Clock& clock, QObject* parent = nullptr);
    ~GoogleNetworkTransport() override;

    // Destroying `context` abandons the exchange: the reply is aborted and `done` never runs.
    void send(const GoogleHTTPRequest& request, QObject* context, Completion done) override;

private:
    using ExchangeId = std::uint64_t;
    struct Exchange {
        QNetworkReply* reply = nullptr;
        QPointer<QObject> context;
        QMetaObject::Connection contextWatch;
        Completion done;
        QByteArray body;
        Scheduler::TaskId idleTimer = 0;
        Scheduler::TaskId transferTimer = 0;
    };

    void read(ExchangeId id);
    void restartIdleTimer(ExchangeId id);
    void finished(ExchangeId id);
    // Stops the exchange at once and reports `error` from the event loop.
    void abort(ExchangeId id, GoogleCalendarError error);
    // Removes the exchange and releases its reply and timers; the caller reports the result, if any.
    Exchange take(ExchangeId id);

    Scheduler& scheduler_;
    const Clock& clock_;
    QNetworkAccessManager manager_;
    ExchangeId lastId_ = 0;
    std::map<ExchangeId, Exchange> exchanges_;
};

} // namespace pallimar
