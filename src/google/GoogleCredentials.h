#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pallimar {

// The tokens of one connection. An empty refresh token counts as no connection.
struct GoogleCredentials {
    QString clientID;
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;

    // The stored form: one JSON object with "clientID", "accessToken", "refreshToken" and "expiresAt"
    // in seconds since 2001-01-01 00:00:00 UTC, unindented.
    QByteArray toJson() const;
    // Absent when any of the four keys is missing or of the wrong type, or the time is out of range.
    static std::optional<GoogleCredentials> fromJson(const QByteArray& json);

    friend bool operator==(const GoogleCredentials&, const GoogleCredentials&) = default;
};

} // namespace pallimar
