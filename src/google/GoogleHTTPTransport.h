#pragma once

#include "google/GoogleCalendarError.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace pallimar {

// One HTTP request of the Google client.
struct GoogleHTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Limit for the whole exchange.
    std::chrono::milliseconds timeout{60000};
};

// The result of one HTTP exchange.
struct GoogleHTTPResponse {
    QByteArray data;
    int status = 0;
    // Seconds to wait from the Retry-After header; negative when it names a past date.
    std::optional<double> retryAfter;
};

using GoogleHTTPResult = std::expected<GoogleHTTPResponse, GoogleCalendarError>;

// All HTTP traffic of the Google client passes here, so tests can put a fake in its place.
class GoogleHTTPTransport {
public:
    using ExchangeId = std::uint64_t; // 0 is never a valid id
    using Completion = std::function<void(GoogleHTTPResult)>;

    virtual ~GoogleHTTPTransport() = default;

    // Starts one exchange. `done` runs exactly once, later, from the main thread's event loop (never
    // from inside send or cancel); it is dropped only if the transport is destroyed first.
    virtual ExchangeId send(GoogleHTTPRequest request, Completion done) = 0;
    // Ends a pending exchange early; its completion then gets `cancelled`. Finished or unknown ids
    // are ignored.
    virtual void cancel(ExchangeId id) = 0;
};

} // namespace pallimar
