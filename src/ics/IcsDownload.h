#pragma once

#include "core/AppError.h"
#include "core/Scheduler.h"
#include "ics/IcsError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace pallimar {

// A feed's address as the user typed it, made fetchable: "webcal://" and "webcals://" are read as
// https, "https://" as it is, and "http://" is kept but marked, since the caller must warn before using
// it. Anything else is refused.
struct IcsAddress {
    QUrl url;
    bool plainHttp = false;
};
Result<IcsAddress> icsAddress(QStringView text);

// What a conditional GET sends back: the validators of the copy already held.
struct IcsValidators {
    QByteArray etag;
    QByteArray lastModified;

    friend bool operator==(const IcsValidators&, const IcsValidators&) = default;
};

struct IcsRequest {
    QUrl url;                    // from icsAddress
    IcsValidators validators;    // empty: fetch unconditionally
    bool allowPlainHttp = false; // the user was warned and agreed
};

// A completed download: a new body with its validators, or "not modified" (304) with an empty body.
struct IcsResponse {
    bool notModified = false;
    QByteArray body;
    IcsValidators validators;
};

struct IcsDownloadLimits {
    qint64 maxBytes = 20 * 1024 * 1024;
    milliseconds idle{30000};  // without a byte arriving
    milliseconds whole{60000}; // from start to the last byte
    int maxRedirects = 5;
};

// One GET of a feed over `network`. Redirects are followed by hand, at most `maxRedirects`, never from
// https to http (nor to http at all unless allowed); nothing is cached or kept in cookies; the body is
// refused as soon as it passes `maxBytes`. `done` runs once, from the event loop, unless the download
// is destroyed first, which cancels it. Usable from the tray program and from a one-shot export alike.
class IcsDownload : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(Result<IcsResponse>)>;

    static std::unique_ptr<IcsDownload> start(QNetworkAccessManager& network, Scheduler& scheduler,
                                              IcsRequest request, Done done, IcsDownloadLimits limits = {});
    ~IcsDownload() override;

private:
    IcsDownload(QNetworkAccessManager& network, Scheduler& scheduler, IcsRequest request, Done done,
                IcsDownloadLimits limits);
    void get(const QUrl& url);
    void read();
    void finished();
    void fail(AppError error);
    // Ends the download for good and hands out the callback, to be called once.
    Done takeDone();
    void restartIdleTimer();
    void stop();

    QNetworkAccessManager& network_;
    Scheduler& scheduler_;
    IcsRequest request_;
    Done done_;
    IcsDownloadLimits limits_;
    QNetworkReply* reply_ = nullptr;
    QByteArray body_;
    int redirects_ = 0;
    Scheduler::TaskId idleTimer_ = 0;
    Scheduler::TaskId wholeTimer_ = 0;
};

} // namespace pallimar
