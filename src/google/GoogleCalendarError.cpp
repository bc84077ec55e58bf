/*
 * Builds the error values that carry a number and turns an error into text, either a message key
 * for the user or a short name for logs. The factories start from the plain constructor and then
 * overwrite the one field that belongs to their case, so the other keeps its neutral value. Both
 * text methods switch over the case without a default branch, which lets the compiler point out an
 * enumerator that has no text yet.
 */
#include "google/GoogleCalendarError.h"

#include <algorithm>
#include <cmath>

namespace pallimar {

GoogleCalendarError::GoogleCalendarError(Case kind)
    : kind_(kind)
    , seconds_(kind == throttled ? minimumRetryAfter : 0) {}

GoogleCalendarError GoogleCalendarError::keychainStatus(std::int32_t status) {
    GoogleCalendarError error(keychain);
    error.status_ = status;
    return error;
}

GoogleCalendarError GoogleCalendarError::throttledFor(double seconds) {
    // The constructor has already set the minimum wait, so a NaN, which skips the assignment,
    // leaves 60. Other values go through the maximum: -5 and 12 become 60, while 120 stays 120.
    GoogleCalendarError error(throttled);
    // A NaN would make the wait meaningless; treat it like a past date.
    if (!std::isnan(seconds))
        error.seconds_ = std::max(seconds, minimumRetryAfter);
    return error;
}

GoogleCalendarError GoogleCalendarError::throttledAfter(std::optional<double> retryAfter) {
    // A value that is present but short is still raised by throttledFor: 0 gives 60, while no
    // value at all gives 300.
    return throttledFor(retryAfter.value_or(defaultRetryAfter));
}

// The returned text doubles as the lookup key, so changing even one character here also means
// changing the string table. Cases that call for the same reaction share one key and can be told
// apart only by kind() or name().
QString GoogleCalendarError::messageKey() const {
    switch (kind_) {
    case keychain:
        return QStringLiteral("Nie udało się uzyskać dostępu do Pęku kluczy macOS.");
    case throttled:
        return QStringLiteral("Google ograniczyło liczbę zapytań. Aplikacja spróbuje później.");
    case notConfigured:
        return QStringLiteral("Logowanie Google nie zostało skonfigurowane w tej wersji aplikacji.");
    case invalidClient:
        return QStringLiteral("Google odrzuciło konfigurację klienta aplikacji. Wymagana jest aktualna "
                              "konfiguracja od wydawcy.");
    case notConnected:
    case reconnect:
        return QStringLiteral("Połącz ponownie konto Google.");
    case denied:
        return QStringLiteral("Nie udzielono dostępu do kalendarza.");
    case cancelled:
        return QStringLiteral("Logowanie anulowane.");
    case timedOut:
        return QStringLiteral("Upłynął czas logowania. Spróbuj ponownie.");
    case invalidCallback:
    case invalidResponse:
    case tooManyPages:
        return QStringLiteral("Nie udało się odczytać odpowiedzi Google. Spróbuj ponownie.");
    case forbidden:
        return QStringLiteral("Brak dostępu do wybranego kalendarza. Sprawdź wybór kalendarzy.");
    case apiDisabled:
        return QStringLiteral("Usługa Google Calendar API nie jest włączona dla tej aplikacji.");
    case network:
        return QStringLiteral(
            "Nie udało się połączyć z Google. Dzisiejsza lista zostanie odświeżona później.");
    }
    // Reached only if kind_ holds a value outside the enumeration, since each enumerator returns
    // above.
    Q_UNREACHABLE();
    return {};
}

QString GoogleCalendarError::name() const {
    switch (kind_) {
    case keychain:
        return QStringLiteral("keychain(%1)").arg(status_);
    case throttled:
        return QStringLiteral("throttled(%1)").arg(seconds_);
    case notConfigured:
        return QStringLiteral("notConfigured");
    case invalidClient:
        return QStringLiteral("invalidClient");
    case notConnected:
        return QStringLiteral("notConnected");
    case reconnect:
        return QStringLiteral("reconnect");
    case denied:
        return QStringLiteral("denied");
    case cancelled:
        return QStringLiteral("cancelled");
    case timedOut:
        return QStringLiteral("timedOut");
    case invalidCallback:
        return QStringLiteral("invalidCallback");
    case invalidResponse:
        return QStringLiteral("invalidResponse");
    case forbidden:
        return QStringLiteral("forbidden");
    case apiDisabled:
        return QStringLiteral("apiDisabled");
    case network:
        return QStringLiteral("network");
    case tooManyPages:
        return QStringLiteral("tooManyPages");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace pallimar
