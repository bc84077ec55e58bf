#include "google/GoogleOAuthConfiguration.h"

#include "core/FileSystem.h"
#include "core/Resources.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace pallimar {

namespace {

const QString oauthName = QStringLiteral("GoogleOAuth");
const QString clientIDName = QStringLiteral("GoogleClientID");
// Google's file is well under a kilobyte; anything far larger is not a client file.
constexpr qint64 maxClientFileBytes = 64 << 10;
// "%1" is the file's name: the user has just chosen it.
const QString notAClientFileKey = QStringLiteral(
    "Plik %1 nie jest plikiem klienta Google typu „Aplikacja komputerowa”. Nic nie zmieniono.");

QString clientFilePath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name + QStringLiteral(".json"));
}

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

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::read(const QString& folder,
                                                                       const QString& name) {
    // Every failure is silent: a missing or broken file just means this client is not configured. The
    // user's configuration folder may hold links into a folder kept elsewhere: they are followed.
    const Result<QByteArray> content =
        readRegularFile(clientFilePath(folder, name), maxClientFileBytes, Links::follow);
    if (!content)
        return std::nullopt;
    std::optional<GoogleOAuthConfiguration> configuration = fromJson(*content);
    if (!configuration || !configuration->isValid())
        return std::nullopt;
    return configuration;
}

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::inFolder(const QString& folder) {
    std::optional<GoogleOAuthConfiguration> clientID = read(folder, clientIDName);
    std::optional<GoogleOAuthConfiguration> oauth = read(folder, oauthName);
    if (oauth && oauth->hasDesktopConfiguration() && (!clientID || clientID->clientID == oauth->clientID))
        return oauth;
    return clientID;
}

std::optional<GoogleOAuthConfiguration> GoogleOAuthConfiguration::find(const QString& userFolder,
                                                                       const Resources& resources) {
    if (std::optional<GoogleOAuthConfiguration> own = inFolder(userFolder))
        return own;
    return inFolder(resources.root());
}

QString GoogleOAuthConfiguration::userFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pallimar"));
}

Result<GoogleOAuthConfiguration> GoogleOAuthConfiguration::install(const QString& source,
                                                                   const QString& userFolder) {
    // The file the user picked may be a link (into a downloads or dotfiles folder): its content is
    // what counts, and only a regular file's content is read.
    const Result<QByteArray> content = readRegularFile(source, maxClientFileBytes, Links::follow);
    if (!content)
        return std::unexpected(content.error());
    const std::optional<GoogleOAuthConfiguration> configuration = fromJson(*content);
    if (!configuration || !configuration->hasDesktopConfiguration())
        return std::unexpected(platformError(notAClientFileKey, {QFileInfo(source).fileName()}));
    if (Status folder = makeFolders(userFolder); !folder)
        return std::unexpected(folder.error());
    // The copy is this program's own: written fresh, private, and never into a link's target.
    if (Status written = writeFileAtomically(clientFilePath(userFolder, oauthName), *content, 0600); !written)
        return std::unexpected(written.error());
    return *configuration;
}

} // namespace pallimar
