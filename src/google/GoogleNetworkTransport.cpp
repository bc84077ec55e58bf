/*
 * Carries out HTTP requests over one QNetworkAccessManager, keeping each running exchange in a map
 * under its own id. `send` registers the exchange, connects the reply's signals and starts two
 * timers; after that, signals and timers drive it and carry only the id. An exchange leaves the
 * map through `take`, whether it finished, was aborted or lost its context, and handlers that find
 * no entry for their id do nothing. That lookup is what keeps a completion from being reported
 * twice.
 */
#include "google/GoogleNetworkTransport.h"

#include <QLocale>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace pallimar {

namespace {

// Bytes Qt may hold for us before we read them; keeps a refused body from piling up in memory.
constexpr qint64 readBuffer = 256 * 1024;

// Google sets no cookie we need, and nothing of a session may outlive it.
class ForgetfulCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Failures below HTTP (connection, name resolution, TLS, proxy, broken framing) as opposed to an
// answer whose status Qt also reports as an error.
bool belowHTTP(QNetworkReply::NetworkError error) {
    // Relies on the grouping of Qt's error codes: connection and proxy errors come before
    // ContentAccessDenied, the first of the content errors. HostNotFoundError is therefore below
    // HTTP, while ContentNotFoundError, Qt's form of status 404, is not. OperationCanceledError
    // also falls in this range, so callers must test for it first.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Accepts only the six-part form: "Wed, 21 Oct 2015 07:28:00 GMT" gives four date parts, the time
// and the zone. The C locale keeps the English day and month names readable whatever the user's
// language is.
std::optional<QDateTime> httpDate(const QByteArray& value) {
    const QList<QByteArray> parts = value.simplified().split(' ');
    if (parts.size() != 6 || (parts[5] != "GMT" && parts[5] != "UTC"))
        return std::nullopt;
    const QDate date =
        QLocale::c().toDate(QString::fromLatin1(parts.mid(0, 4).join(' ')), "ddd, dd MMM yyyy");
    const QTime time = QLocale::c().toTime(QString::fromLatin1(parts[4]), "HH:mm:ss");
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

// A number is tried before a date. "120" gives 120.0, and with `now` at 07:27:30 GMT a date of
// 07:28:00 on the same day gives 30.0. Text that parses as infinity or NaN counts as a number but
// yields nothing.
std::optional<double> googleRetryAfter(const QByteArray& value, const QDateTime& now) {
    const QByteArray trimmed = value.trimmed();
    bool isNumber = false;
    const double seconds = trimmed.toDouble(&isNumber);
    if (isNumber)
        return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
    if (const auto date = httpDate(trimmed))
        return static_cast<double>(now.msecsTo(*date)) / 1000.0;
    return std::nullopt;
}

GoogleNetworkTransport::GoogleNetworkTransport(Scheduler& scheduler, const Clock& clock, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , clock_(clock) {
    manager_.setCache(nullptr);
    // The manager takes ownership of the jar, so it is not deleted here.
    manager_.setCookieJar(new ForgetfulCookieJar(&manager_));
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Replies are released by `take` or the destructor; if Qt deleted them as well, the pointers
    // in the map would dangle.
    manager_.setAutoDeleteReplies(false);
}

GoogleNetworkTransport::~GoogleNetworkTransport() {
    // Pending completions are dropped with their transport; the replies must not report into it.
    for (const auto& [id, exchange] : exchanges_) {
        // Must come before `abort()`, which emits `finished` at once: the handler would remove the
        // entry from the map while this loop walks over it.
        exchange.reply->disconnect(this);
        disconnect(exchange.contextWatch);
        exchange.reply->abort();
        delete exchange.reply;
    }
}

void GoogleNetworkTransport::send(const GoogleHTTPRequest& request, QObject* context, Completion done) {
    // Ids start at 1 and are not reused, so a late signal or timer of an ended exchange cannot hit
    // a newer one.
    const ExchangeId id = ++lastId_;
    QNetworkRequest qrequest(request.url);
    for (const auto& [name, value] : request.headers)
        qrequest.setRawHeader(name, value);
    qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qrequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qrequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = manager_.sendCustomRequest(qrequest, request.method, request.body);
    reply->setReadBufferSize(readBuffer);
    // The taken exchange is discarded here, and its completion with it, uncalled.
    const auto watch = connect(context, &QObject::destroyed, this, [this, id] {
        if (exchanges_.contains(id))
            take(id);
    });
    // The entry must exist before the signals are connected and the timers started, since their
    // handlers find the exchange only by its id.
    exchanges_.emplace(id, Exchange{reply, context, watch, std::move(done), {}, 0, 0});

    // Refuses a body by its declared length before it is read. Without a Content-Length, `known`
    // stays false and the count in `read` decides.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id, reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > bodyLimit)
            abort(id, GoogleCalendarError::invalidResponse);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { read(id); });
    // Progress in sending counts as activity too, so a slow upload is not taken for a silent
    // server.
    connect(reply, &QNetworkReply::uploadProgress, this, [this, id] { restartIdleTimer(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { finished(id); });

    // A request may shorten the limit but not extend it: 10 s stays 10 s, 90 s becomes 60 s.
    // Unlike the idle timer, this one is not restarted, so it also ends a reply that trickles in
    // steadily.
    const milliseconds whole = std::min(request.timeout, transferLimit);
    exchanges_.at(id).transferTimer =
        scheduler_.schedule(whole, this, [this, id] { abort(id, GoogleCalendarError::network); });
    restartIdleTimer(id);
}

void GoogleNetworkTransport::read(ExchangeId id) {
    const auto found = exchanges_.find(id);
    if (found == exchanges_.end())
        return;
    Exchange& exchange = found->second;
    restartIdleTimer(id);
    // Read no more than one byte past the limit: that byte is enough to refuse the body.
    const qint64 room = bodyLimit + 1 - exchange.body.size();
    // With exactly 4194304 bytes collected, `room` is 1; if one more byte arrives, the size passes
    // the limit and the exchange is aborted. Reading also frees Qt's bounded buffer, so that the
    // transfer can go on.
    exchange.body += exchange.reply->read(std::max<qint64>(room, 0));
    if (exchange.body.size() > bodyLimit)
        abort(id, GoogleCalendarError::invalidResponse);
}

void GoogleNetworkTransport::restartIdleTimer(ExchangeId id) {
    const auto found = exchanges_.find(id);
    if (found == exchanges_.end())
        return;
    scheduler_.cancel(found->second.idleTimer);
    found->second.idleTimer =
        scheduler_.schedule(idleLimit, this, [this, id] { abort(id, GoogleCalendarError::network); });
}

void GoogleNetworkTransport::finished(ExchangeId id) {
    if (!exchanges_.contains(id))
        return;
    // Fetches what Qt still holds, since the last bytes may not have been read when `finished`
    // arrives.
    read(id);
    if (!exchanges_.contains(id)) // refused while reading the rest
        return;
    // All that is needed from the reply is gathered before `take`, which clears the pointer and
    // schedules the reply's deletion.
    QNetworkReply* reply = exchanges_.at(id).reply;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    const bool hasRetryAfter = reply->hasRawHeader("Retry-After");

    Exchange exchange = take(id);
    GoogleResult<GoogleHTTPResponse> result;
    // A success status with an error means the body broke on the way, such as a compressed body
    // that does not inflate ("Decompression failed"): Google did answer, but the answer was lost.
    const bool brokenSuccess =
        error != QNetworkReply::NoError && status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
    // Cancellation is tested first because `belowHTTP` would claim it as a network failure. A 404
    // or 503 passes all these tests and is delivered as a response, leaving the status for the
    // caller to judge.
    if (error == QNetworkReply::OperationCanceledError)
        result = googleFailure(GoogleCalendarError::cancelled);
    else if (belowHTTP(error) || brokenSuccess)
        result = googleFailure(GoogleCalendarError::network);
    else if (!status.isValid())
        result = googleFailure(GoogleCalendarError::invalidResponse);
    else
        result =
            GoogleHTTPResponse{std::move(exchange.body), status.toInt(),
                               hasRetryAfter ? googleRetryAfter(retryAfter, clock_.now()) : std::nullopt};
    if (exchange.context)
        exchange.done(std::move(result));
}

void GoogleNetworkTransport::abort(ExchangeId id, GoogleCalendarError error) {
    if (!exchanges_.contains(id))
        return;
    Exchange exchange = take(id);
    // Queued because `abort` can be reached from inside one of the reply's own signals; the
    // caller's code then runs after that handler has returned.
    QMetaObject::invokeMethod(
        this, [done = std::move(exchange.done), error] { done(std::unexpected(error)); },
        Qt::QueuedConnection);
}

// `id` must be in the map: an empty node has no value to move out, so callers check first.
GoogleNetworkTransport::Exchange GoogleNetworkTransport::take(ExchangeId id) {
    auto node = exchanges_.extract(id);
    Exchange exchange = std::move(node.mapped());
    scheduler_.cancel(exchange.idleTimer);
    scheduler_.cancel(exchange.transferTimer);
    // Disconnected before `abort()`, which would otherwise call back into `finished` at once.
    exchange.reply->disconnect(this);
    disconnect(exchange.contextWatch);
    exchange.reply->abort();
    // Deleted later, not now, because this may be running inside a signal of the same reply.
    exchange.reply->deleteLater();
    exchange.reply = nullptr;
    return exchange;
}

} // namespace pallimar
