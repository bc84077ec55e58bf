#include "google/GoogleCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace pallimar {

namespace {

// The stored time base, kept from the format's first readers: 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// About ±8000 years around the time base: wide enough for any real expiry, and narrow enough that
// the milliseconds stay exact in a double and inside QDateTime's range.
constexpr double largestOffsetSeconds = 2.5e11;

} // namespace

QByteArray GoogleCredentials::toJson() const {
    const double seconds = static_cast<double>(referenceDate().msecsTo(expiresAt)) / 1000.0;
    const QJsonObject object{
        {QStringLiteral("clientID"), clientID},
        {QStringLiteral("accessToken"), accessToken},
        {QStringLiteral("refreshToken"), refreshToken},
        {QStringLiteral("expiresAt"), seconds},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<GoogleCredentials> GoogleCredentials::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue clientID = object.value(QLatin1String("clientID"));
    const QJsonValue accessToken = object.value(QLatin1String("accessToken"));
    const QJsonValue refreshToken = object.value(QLatin1String("refreshToken"));
    const QJsonValue expiresAt = object.value(QLatin1String("expiresAt"));
    if (!clientID.isString() || !accessToken.isString() || !refreshToken.isString() || !expiresAt.isDouble())
        return std::nullopt;
    const double seconds = expiresAt.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > largestOffsetSeconds)
        return std::nullopt;
    return GoogleCredentials{
        .clientID = clientID.toString(),
        .accessToken = accessToken.toString(),
        .refreshToken = refreshToken.toString(),
        .expiresAt = referenceDate().addMSecs(std::llround(seconds * 1000.0)),
    };
}

} // namespace pallimar
