#pragma once

#include <QString>

#include <expected>

namespace pallimar {

// The application's error: a domain, a code and the text a user may see. The program's own domains
// are "Renderer" (1), "PNG" (2) and "Orvelle" (3 texture missing, 4 no screens); platform failures
// carry a domain naming the facility and an untranslated description.
struct AppError {
    QString domain;
    int code = 0;
    QString description;

    friend bool operator==(const AppError&, const AppError&) = default;
};

// The text to show and log for `error`: its description, or for an error without one a sentence that
// names its domain and code, so no message is ever empty.
inline QString describe(const AppError& error) {
    if (!error.description.isEmpty())
        return error.description;
    return QStringLiteral("The operation could not be completed. (%1 error %2.)")
        .arg(error.domain)
        .arg(error.code);
}

template <typename T> using Result = std::expected<T, AppError>;
using Status = std::expected<void, AppError>;

inline std::unexpected<AppError> failure(QString domain, int code, QString description) {
    return std::unexpected(AppError{std::move(domain), code, std::move(description)});
}

// The domain of platform failures (files, desktop, bus); the code is the facility's own or 0.
inline constexpr auto platformDomain = "Platform";

} // namespace pallimar
