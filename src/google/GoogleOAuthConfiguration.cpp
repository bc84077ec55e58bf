#include "google/GoogleOAuthConfiguration.h"

#include "core/Resources.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pallimar {

namespace {

std::optional<GoogleOAuthConfiguration> fromFlatObject(const QJsonObject& object) {
    const QJsonValue id = object.value(QLatin1String("client_id"));
    const QJsonValue secret = object.value(QLatin1String("client_secret"));
    if (!id.isString())
        return std::nullopt;
    GoogleOAuthConfiguration configuration{id.toString(), std::nullopt};
    if (secret.isString())
        configuration.clientSecret = secret.toString();
    else if (!secret.isUndefined() && !secret.isNull())
        return std::nullopt;
    return configuration;
}

} // namespace

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    // Google's file nests the client under "installed"; its top level is then never read.
    if (top.contains(QLatin1String("installed"))) {
        const QJsonValue installed = top.value(QLatin1String("installed"));
        return installed.isObject() ? fromFlatObject(installed.toObject()) : std::nullopt;
    }
    return fromFlatObject(top);
}

bool GoogleOAuthConfiguration::isValid() const {
    static const QString allowed =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
    if (!clientID.endsWith(QLatin1String(clientIDSuffix)) || clientID.size() <= 30)
        return false;
    return std::ranges::all_of(clientID, [](QChar c) { return allowed.contains(c); });
}

bool GoogleOAuthConfiguration::hasDesktopConfiguration() const {
    return isValid() && clientSecret && !clientSecret->isEmpty();
}

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::read(const Resources& resources,
                                                                       const QString& name) {
    // Every failure is silent: a missing or broken file just means this client is not configured.
    const std::optional<QString> path = resources.file(name, QStringLiteral("json"));
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<GoogleOAuthConfiguration> configuration = fromJson(file.readAll());
    if (!configuration || !configuration->isValid())
        return std::nullopt;
    return configuration;
}

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::bundled(const Resources& resources) {
    std::optional<GoogleOAuthConfiguration> clientID = read(resources, QStringLiteral("GoogleClientID"));
    std::optional<GoogleOAuthConfiguration> oauth = read(resources, QStringLiteral("GoogleOAuth"));
    if (oauth && oauth->hasDesktopConfiguration() && (!clientID || clientID->clientID == oauth->clientID))
        return oauth;
    return clientID;
}

} // namespace pallimar
