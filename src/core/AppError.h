#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace pallimar {

// The application's error: a domain, a code and what the user is told. The program's own domains are
// "Renderer" (1), "PNG" (2) and "Orvelle" (3 texture missing, 4 no screens); platform failures carry
// platformDomain and the facility's own code or 0.
struct AppError {
    QString domain;
    int code = 0;
    // The sentence for the user, as an interface text in its Polish source form: shown in the
    // interface language and logged in English (l10n/ErrorText.h). "%1", "%2"… stand for `details`.
    QString description;
    // What reads the same in every language: names, paths, numbers, a system's own words.
    QStringList details = {};

    friend bool operator==(const AppError&, const AppError&) = default;
};

template <typename T> using Result = std::expected<T, AppError>;
using Status = std::expected<void, AppError>;

inline std::unexpected<AppError> failure(QString domain, int code, QString description,
                                         QStringList details = {}) {
    return std::unexpected(AppError{std::move(domain), code, std::move(description), std::move(details)});
}

// The domain of platform failures (files, desktop, bus); the code is the facility's own or 0.
inline constexpr auto platformDomain = "Platform";

// A platform failure without a code of its own.
inline AppError platformError(QString description, QStringList details = {}) {
    return AppError{QString::fromLatin1(platformDomain), 0, std::move(description), std::move(details)};
}

} // namespace pallimar
