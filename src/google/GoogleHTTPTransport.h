#pragma once

#include "google/GoogleCalendarError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace pallimar {

// One HTTP request of the Google client as a plain value: what is sent, nothing about how.
struct GoogleHTTPRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they are sent
    QByteArray body;
    std::chrono::milliseconds timeout{60'000};

    friend bool operator==(const GoogleHTTPRequest&, const GoogleHTTPRequest&) = default;
};

// The result of one HTTP exchange.
struct GoogleHTTPResponse {
    QByteArray data;
    int status = 0;
    // Seconds from the Retry-After header; negative when it names a past date.
    std::optional<double> retryAfter;
};

// All HTTP traffic of the Google client passes through this seam, so tests can answer in its place.
class GoogleHTTPTransport {
public:
    using Completion = std::function<void(GoogleResult<GoogleHTTPResponse>)>;

    virtual ~GoogleHTTPTransport() = default;
    // Sends `request`; `done` runs once, later, on the main thread. When `context` is destroyed first
    // the exchange is abandoned and `done` never runs.
    virtual void send(const GoogleHTTPRequest& request, QObject* context, Completion done) = 0;
};

// Where Google's services live. The program uses `published()`; tests point the same classes at a
// server of their own through constructor arguments.
struct GoogleEndpoints {
    QUrl authorization;
    QUrl token;
    QUrl revocation;
    QUrl api; // the Calendar API base, ending in "/"

    static GoogleEndpoints published();
};

} // namespace pallimar
