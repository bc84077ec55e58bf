#pragma once

#include "google/GoogleCalendarError.h"
#include "google/GoogleHTTPTransport.h"
#include "google/GoogleOAuthConfiguration.h"

#include <QStringList>

#include <map>

namespace pallimar {

// The scopes the program asks for, in this order: today's events and the list of calendars, both
// read-only.
const QStringList& googleCalendarScopes();

// What a finished browser sign-in yields.
struct GoogleAuthorization {
    QString code;
    QString redirectURI; // exactly as sent in the authorization URL
    QString verifier;

    friend bool operator==(const GoogleAuthorization&, const GoogleAuthorization&) = default;
};

// 32 bytes of the system's secure random source in unpadded Base64url: 43 characters. Used for
// the PKCE verifier and for the state of a sign-in.
QString randomValue();
// The S256 PKCE challenge of `verifier`: unpadded Base64url of its SHA-256, 43 characters.
QString codeChallenge(const QString& verifier);

// The URL the browser opens to sign in. The client secret is never part of it.
QUrl googleAuthorizationURL(const GoogleOAuthConfiguration& configuration, const QString& redirectURI,
                            const QString& state, const QString& challenge);

// Name=value pairs in the given order, joined by "&", with every byte outside A-Z a-z 0-9 "-._~"
// percent-encoded: one rule for URL queries and form bodies, so "+" never stands for a space.
QByteArray googleQuery(const QList<std::pair<QString, QString>>& pairs);

// Form fields by name; the body lists them in code-point order of their names.
using GoogleFormFields = std::map<QString, QString>;
// application/x-www-form-urlencoded with every byte outside A-Z a-z 0-9 "-._~" percent-encoded, so a
// space is "%20" and never "+".
QByteArray googleFormBody(const GoogleFormFields& fields);

// The two grants sent to the token endpoint. "client_secret" is sent only when the configuration has
// a non-empty one.
GoogleFormFields googleCodeExchangeFields(const GoogleOAuthConfiguration& configuration,
                                          const GoogleAuthorization& authorization);
GoogleFormFields googleRefreshFields(const GoogleOAuthConfiguration& configuration,
                                     const QString& refreshToken);

// The token endpoint's JSON answer; every key may be absent.
struct GoogleTokenResponse {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<double> expiresIn;
    std::optional<QString> tokenType;
    std::optional<QString> scope;
    std::optional<QString> error;

    // Absent unless `json` is an object whose known keys have their JSON types (null counts as absent).
    static std::optional<GoogleTokenResponse> fromJson(const QByteArray& json);

    friend bool operator==(const GoogleTokenResponse&, const GoogleTokenResponse&) = default;
};

using GoogleTokenCompletion = std::function<void(GoogleResult<GoogleTokenResponse>)>;

// The POST that carries `fields` to the token endpoint.
GoogleHTTPRequest googleTokenHTTPRequest(const QUrl& tokenEndpoint, const GoogleFormFields& fields);
// Judges the token endpoint's answer: throttling, OAuth errors, the status, the token's type, value,
// lifetime and granted scopes.
GoogleResult<GoogleTokenResponse> googleTokenResult(const GoogleHTTPResponse& response);
// Sends the token request and judges its answer. A transport failure is passed on unchanged; the
// request is never retried here.
void googleTokenRequest(const GoogleFormFields& fields, GoogleHTTPTransport& transport,
                        const QUrl& tokenEndpoint, QObject* context, GoogleTokenCompletion done);

using GoogleRevocationCompletion = std::function<void(GoogleResult<void>)>;

// Gives up `refreshToken`. Google answers 400 for a token it no longer knows, which counts as done.
GoogleHTTPRequest googleRevocationHTTPRequest(const QUrl& revocationEndpoint, const QString& refreshToken);
GoogleResult<void> googleRevocationResult(const GoogleHTTPResponse& response);
void googleRevoke(const QString& refreshToken, GoogleHTTPTransport& transport, const QUrl& revocationEndpoint,
                  QObject* context, GoogleRevocationCompletion done);

} // namespace pallimar
