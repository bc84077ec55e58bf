/*
 * Checks a typed feed address, then fetches it with one or more GETs over Qt's asynchronous
 * network stack. A request goes out through get(), its bytes gather in body_ through read(), and
 * finished() either starts the next hop of a redirect or turns the status into a result. Success
 * and failure both leave through takeDone(), which empties done_, so a second outcome finds
 * nothing to call. A null reply_ marks that no exchange is running, and handlers check it after
 * any step that may have ended the download.
 */
#include "ics/IcsDownload.h"

#include "ics/IcsError.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace pallimar {

namespace {

// Bytes Qt may hold for us before we read them; keeps a refused body from piling up in memory.
constexpr qint64 readBuffer = 256 * 1024;

AppError plainHttpRefused() {
    return icsError(IcsErrorCode::plainHttpRefused,
                    "Adres zaczyna się od http://, więc kalendarz płynąłby przez sieć niezaszyfrowany.");
}

AppError timedOut() {
    return icsError(IcsErrorCode::timedOut, "Serwer nie odpowiedział na czas.");
}

// Qt's own message names the address, which is a secret: the error's name says as much without it.
QString networkErrorName(QNetworkReply::NetworkError error) {
    // valueToKey() gives null for a value the enum does not list; the bare number is shown then.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QString::fromLatin1(name) : QString::number(int(error));
}

// 304 is left out on purpose: it answers a conditional request and is handled in finished().
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

Result<IcsAddress> icsAddress(QStringView text) {
    // StrictMode refuses malformed text, where Qt's default mode would try to repair it; only
    // blanks around the address are forgiven.
    QUrl url(text.trimmed().toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != u"https" && scheme != u"http" && scheme != u"webcal" && scheme != u"webcals"))
        return std::unexpected(
            icsError(IcsErrorCode::badAddress,
                     "Adres kalendarza musi zaczynać się od https://, webcal:// lub http://."));
    const bool plain = scheme == u"http";
    url.setScheme(plain ? QStringLiteral("http") : QStringLiteral("https"));
    return IcsAddress{url, plain};
}

std::unique_ptr<IcsDownload> IcsDownload::start(QNetworkAccessManager& network, Scheduler& scheduler,
                                                IcsRequest request, Done done, IcsDownloadLimits limits) {
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<IcsDownload> download(
        new IcsDownload(network, scheduler, std::move(request), std::move(done), limits));
    // Set once, before the first request, so one deadline covers all redirects together; get()
    // renews only the idle timer.
    download->wholeTimer_ =
        scheduler.schedule(limits.whole, download.get(), [d = download.get()] { d->fail(timedOut()); });
    if (download->request_.url.scheme() != u"https" && !download->request_.allowPlainHttp)
        download->fail(plainHttpRefused());
    else
        download->get(download->request_.url);
    return download;
}

IcsDownload::IcsDownload(QNetworkAccessManager& network, Scheduler& scheduler, IcsRequest request, Done done,
                         IcsDownloadLimits limits)
    : network_(network)
    , scheduler_(scheduler)
    , request_(std::move(request))
    , done_(std::move(done))
    , limits_(limits) {}

IcsDownload::~IcsDownload() {
    stop();
}

void IcsDownload::get(const QUrl& url) {
    QNetworkRequest request(url);
    // Qt would otherwise follow redirects itself, past the scheme checks and the count in
    // finished().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "text/calendar, */*;q=0.5");
    // These headers go out again on each redirect hop, since get() builds every request anew.
    if (!request_.validators.etag.isEmpty())
        request.setRawHeader("If-None-Match", request_.validators.etag);
    if (!request_.validators.lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", request_.validators.lastModified);

    body_.clear();
    reply_ = network_.get(request);
    reply_->setReadBufferSize(readBuffer);
    // A declared length over the cap ends the download before the body is read. A missing or
    // unreadable length passes here, and read() counts the bytes instead.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > limits_.maxBytes)
            fail(icsTooLarge(limits_.maxBytes));
    });
    connect(reply_, &QNetworkReply::readyRead, this, &IcsDownload::read);
    connect(reply_, &QNetworkReply::finished, this, &IcsDownload::finished);
    restartIdleTimer();
}

void IcsDownload::read() {
    if (!reply_)
        return;
    // Each arrival renews the idle limit, so a slow but steady server is stopped only by the
    // whole-download timer.
    restartIdleTimer();
    // One byte past the cap is enough to refuse the body.
    body_ += reply_->read(std::max<qint64>(limits_.maxBytes + 1 - body_.size(), 0));
    // With a cap of 20971520 bytes and 20971000 held, the read asks for at most 521: a body of
    // exactly the cap is kept, and one byte more refuses it.
    if (body_.size() > limits_.maxBytes)
        fail(icsTooLarge(limits_.maxBytes));
}

void IcsDownload::finished() {
    // Bytes may still be buffered when the reply finishes; they must be in body_ before the status
    // is judged.
    read();
    if (!reply_) // refused while reading the rest
        return;
    // Without an HTTP answer the attribute is invalid and status is 0, which is reported as a
    // network error. A 404 also sets an error on the reply, but having a status outside 2xx it is
    // reported by its code.
    const QVariant statusAttribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    if (statusAttribute.isValid() && isRedirect(status)) {
        // Location may be relative, so it is resolved against the address that sent it.
        const QUrl target = reply_->url().resolved(QUrl::fromEncoded(reply_->rawHeader("Location")));
        const bool wasSecure = reply_->url().scheme() == u"https";
        // With the default limit of 5, the sixth redirect fails.
        if (++redirects_ > limits_.maxRedirects)
            return fail(icsError(IcsErrorCode::tooManyRedirects, "Zbyt wiele przekierowań (ponad %1).",
                                 {QString::number(limits_.maxRedirects)}));
        // Refused even when allowPlainHttp is set: that consent does not cover a downgrade from
        // https.
        if (target.scheme() == u"http" && wasSecure)
            return fail(icsError(IcsErrorCode::redirectToPlainHttp,
                                 "Serwer przekierował z bezpiecznego adresu https na niezaszyfrowany http, "
                                 "więc kalendarza nie pobrano."));
        if (target.scheme() != u"https" && !(target.scheme() == u"http" && request_.allowPlainHttp))
            return fail(plainHttpRefused());
        // The old reply must be let go first, as get() overwrites reply_.
        stop();
        get(target);
        return;
    }
    // A body cut short keeps the 200 the server began with: the connection failed, not the server.
    if (reply_->error() != QNetworkReply::NoError && (!statusAttribute.isValid() || status / 100 == 2))
        return fail(icsError(IcsErrorCode::network, "Nie udało się pobrać kalendarza: %1",
                             {networkErrorName(reply_->error())}));
    // A 304 makes sense only if validators were sent; otherwise it falls through to the HTTP
    // status error.
    const bool conditional =
        !request_.validators.etag.isEmpty() || !request_.validators.lastModified.isEmpty();
    IcsResponse response;
    if (status == 304 && conditional) {
        response.notModified = true;
        response.validators = request_.validators;
    } else if (status == 200 && reply_->error() == QNetworkReply::NoError) {
        response.body = std::move(body_);
        // A header the server left out gives an empty validator, and get() sends no condition for
        // an empty one.
        response.validators = {reply_->rawHeader("ETag"), reply_->rawHeader("Last-Modified")};
    } else {
        return fail(icsError(IcsErrorCode::httpStatus, "Serwer odpowiedział kodem HTTP %1.",
                             {QString::number(status)}));
    }
    // The callback may destroy this download: nothing of it is touched afterwards.
    Done done = takeDone();
    done(std::move(response));
}

// Queued, so that start() can return the download before its caller hears of a failure. With
// `this` as context, destroying the download drops the pending call. The callback is taken at
// once, not when the call runs, so a later failure returns early.
void IcsDownload::fail(AppError error) {
    if (!done_)
        return;
    QMetaObject::invokeMethod(
        this, [done = takeDone(), error = std::move(error)] { done(std::unexpected(error)); },
        Qt::QueuedConnection);
}

IcsDownload::Done IcsDownload::takeDone() {
    stop();
    scheduler_.cancel(wholeTimer_);
    wholeTimer_ = 0;
    // exchange leaves done_ surely empty, which a plain move from a std::function does not
    // promise; fail() relies on it.
    return std::exchange(done_, nullptr);
}

void IcsDownload::restartIdleTimer() {
    scheduler_.cancel(idleTimer_);
    idleTimer_ = scheduler_.schedule(limits_.idle, this, [this] { fail(timedOut()); });
}

// Ends the current exchange; the whole-download timer stays until the download is done or destroyed.
void IcsDownload::stop() {
    scheduler_.cancel(idleTimer_);
    idleTimer_ = 0;
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    // Cleared and disconnected before abort(), which emits finished() at once and would otherwise
    // re-enter this object.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    // stop() may be running inside one of the reply's own signals, so the reply is deleted later,
    // from the event loop.
    reply->deleteLater();
}

} // namespace pallimar
