#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallimar {

class Resources;

// The OAuth desktop client the program signs in as. Its values come from a client file among the
// resources, never from the source code.
struct GoogleOAuthConfiguration {
    QString clientID;
    std::optional<QString> clientSecret;

    // The suffix Google gives every OAuth client identifier.
    static constexpr auto clientIDSuffix = ".apps.googleusercontent.com";

    // Reads the flat shape {"client_id", "client_secret"} or the wrapped shape {"installed": {...}}
    // that Google's console gives out. Absent on anything else.
    static std::optional<GoogleOAuthConfiguration> fromJson(const QByteArray& json);

    // Whether `clientID` has the form of a Google client identifier.
    bool isValid() const;
    // A valid identifier with a secret: what the token endpoint needs from a desktop client.
    bool hasDesktopConfiguration() const;

    // The client file `name`.json at the top of the resources, when it reads as a valid configuration.
    static std::optional<GoogleOAuthConfiguration> read(const Resources& resources, const QString& name);
    // "GoogleOAuth" when it carries a secret and names the same client as "GoogleClientID" (or that
    // file is missing); otherwise "GoogleClientID". Reads the files on every call.
    static std::optional<GoogleOAuthConfiguration> bundled(const Resources& resources);

    friend bool operator==(const GoogleOAuthConfiguration&, const GoogleOAuthConfiguration&) = default;
};

} // namespace pallimar
