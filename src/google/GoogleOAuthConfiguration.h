#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallimar {

class Resources;

// The OAuth desktop client the program signs in as. Its values come from a client file in the user's
// configuration folder or among the resources, never from the source code.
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

    // The client file `name`.json in `folder`, when it reads as a valid configuration.
    static std::optional<GoogleOAuthConfiguration> read(const QString& folder, const QString& name);
    // The choice among the client files of `folder`: "GoogleOAuth" when it carries a secret and names
    // the same client as "GoogleClientID" (or that file is missing); otherwise "GoogleClientID".
    static std::optional<GoogleOAuthConfiguration> inFolder(const QString& folder);
    // The choice in `userFolder` when it holds a valid client file, otherwise the one among the
    // resources: a folder is taken whole, so a user's client is never paired with a packaged one.
    // Reads the files on every call.
    static std::optional<GoogleOAuthConfiguration> find(const QString& userFolder,
                                                        const Resources& resources);
    // $XDG_CONFIG_HOME/pallimar: where a user's own client file goes.
    static QString userFolder();

    // Copies the client file at `source` into `userFolder` as "GoogleOAuth", a new file of mode 0600
    // (a link there is replaced, never written through), when it holds a desktop configuration.
    // Otherwise fails and leaves the folder as it was.
    static Result<GoogleOAuthConfiguration> install(const QString& source, const QString& userFolder);

    friend bool operator==(const GoogleOAuthConfiguration&, const GoogleOAuthConfiguration&) = default;
};

} // namespace pallimar
