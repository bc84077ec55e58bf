#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace pallimar {

// Every failure of the Google client and of the sign-in. Two cases carry a value: `keychain` the
// keyring's status code, `throttled` the seconds until a retry makes sense (never below 60).
class GoogleCalendarError {
public:
    enum Case {
        keychain,
        throttled,
        notConfigured,
        invalidClient,
        notConnected,
        reconnect,
        denied,
        cancelled,
        timedOut,
        invalidCallback,
        invalidResponse,
        forbidden,
        apiDisabled,
        network,
        tooManyPages,
    };

    static constexpr double minimumRetryAfter = 60;
    static constexpr double defaultRetryAfter = 300;

    // A case without a value; `keychain` gets status 0 and `throttled` the minimum wait.
    GoogleCalendarError(Case kind);
    static GoogleCalendarError keychainStatus(std::int32_t status);
    // `throttled` with `seconds` raised to the minimum.
    static GoogleCalendarError throttledFor(double seconds);
    // `throttled` for an answer's Retry-After: its value when present, else the default wait.
    static GoogleCalendarError throttledAfter(std::optional<double> retryAfter);

    Case kind() const { return kind_; }
    std::int32_t status() const { return status_; }
    double seconds() const { return seconds_; }

    // The Polish source text of the string table; the interface translates it where it is shown.
    QString messageKey() const;
    // The case and its value, for log lines and test output ("throttled(120)"); never a secret.
    QString name() const;

    friend bool operator==(const GoogleCalendarError&, const GoogleCalendarError&) = default;

private:
    Case kind_;
    std::int32_t status_ = 0;
    double seconds_ = 0;
};

template <typename T> using GoogleResult = std::expected<T, GoogleCalendarError>;

inline std::unexpected<GoogleCalendarError> googleFailure(GoogleCalendarError error) {
    return std::unexpected(error);
}

} // namespace pallimar
