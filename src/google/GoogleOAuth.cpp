/*
 * Builds the requests of Google's OAuth sign-in with PKCE and judges the answers. A sign-in starts
 * with a random verifier and state, sends the verifier's challenge in the authorization URL, and
 * later trades the returned code together with the verifier for tokens; a refresh needs only the
 * refresh token. Both grants become form fields, go out as one POST through the given transport
 * and end in `googleTokenResult`; revocation takes a similar path with a judge of its own. No
 * tokens or sign-in state are kept here, so the caller must hold the verifier, state and redirect
 * address between the steps.
 */
#include "google/GoogleOAuth.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>

namespace pallimar {

namespace {

constexpr auto formContentType = "application/x-www-form-urlencoded";

// This alphabet uses "-" and "_" and drops the "=" padding, so the result passes through
// percent-encoding unchanged.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An empty secret is treated like a missing one, so the server is not sent a blank
// `client_secret`.
GoogleFormFields withSecret(GoogleFormFields fields, const GoogleOAuthConfiguration& configuration) {
    if (configuration.clientSecret && !configuration.clientSecret->isEmpty())
        fields[QStringLiteral("client_secret")] = *configuration.clientSecret;
    return fields;
}

GoogleHTTPRequest formPost(const QUrl& endpoint, const GoogleFormFields& fields) {
    return GoogleHTTPRequest{
        .method = "POST",
        .url = endpoint,
        .headers = {{"Content-Type", formContentType}},
        .body = googleFormBody(fields),
        .timeout = std::chrono::seconds(60),
    };
}

// A key that is absent or null reads as absent; any other type than the expected one fails.
template <typename T> bool readOptional(const QJsonObject& object, const char* key, std::optional<T>& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // The type must match exactly: for a number, 3599 is read as 3599.0 but the string "3599"
    // fails. An absent key leaves `out` untouched, so it stays empty only if the caller passes it
    // empty.
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            return false;
        out = value.toString();
    } else {
        if (!value.isDouble())
            return false;
        out = value.toDouble();
    }
    return true;
}

// Compares whole scope names, in any order and with extra ones allowed. A grant of the events
// scope alone fails, because the calendar list scope is missing.
bool grantsEveryScope(const QString& scope) {
    const QStringList granted = scope.split(u' ', Qt::SkipEmptyParts);
    return std::ranges::all_of(googleCalendarScopes(),
                               [&](const QString& wanted) { return granted.contains(wanted); });
}

} // namespace

GoogleEndpoints GoogleEndpoints::published() {
    return GoogleEndpoints{
        .authorization = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
        .token = QUrl(QStringLiteral("https://oauth2.googleapis.com/token")),
        .revocation = QUrl(QStringLiteral("https://oauth2.googleapis.com/revoke")),
        .api = QUrl(QStringLiteral("https://www.googleapis.com/calendar/v3/")),
    };
}

// Built on first use and kept for the life of the program, so the returned reference stays valid.
const QStringList& googleCalendarScopes() {
    static const QStringList scopes{
        QStringLiteral("https://www.googleapis.com/auth/calendar.events.readonly"),
        QStringLiteral("https://www.googleapis.com/auth/calendar.calendarlist.readonly"),
    };
    return scopes;
}

QString randomValue() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Eight words of four bytes give the 32 bytes. Their byte order differs between machines,
    // which does not matter for random data.
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words));
}

QString codeChallenge(const QString& verifier) {
    // Hashes the verifier's text, not the 32 bytes it encodes, as PKCE demands: the server repeats
    // this hash on the `code_verifier` string it receives.
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// `state` and `challenge` are only passed through; the verifier itself must not appear here, as it
// is the proof sent later with the code. "offline" asks Google for a refresh token, and "consent"
// makes it issue one again to a user who has already agreed. The address is the published one,
// whatever endpoints the other calls are given.
QUrl googleAuthorizationURL(const GoogleOAuthConfiguration& configuration, const QString& redirectURI,
                            const QString& state, const QString& challenge) {
    const QByteArray query = googleQuery({
        {QStringLiteral("client_id"), configuration.clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), googleCalendarScopes().join(u' ')},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent select_account")},
    });
    QUrl url = GoogleEndpoints::published().authorization;
    // The query is percent-encoded already, with the space between the scopes as "%20", so QUrl is
    // told to take it as it stands and not to repair it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Encodes name and value separately, so that "&" and "=" inside them cannot be taken for
// separators: the pair ("a b", "c&d") becomes "a%20b=c%26d". An empty list gives an empty result.
QByteArray googleQuery(const QList<std::pair<QString, QString>>& pairs) {
    QByteArray joined;
    for (const auto& [name, value] : pairs) {
        if (!joined.isEmpty())
            joined += '&';
        joined += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return joined;
}

QByteArray googleFormBody(const GoogleFormFields& fields) {
    // UTF-8 byte order is code-point order; QString's own order compares UTF-16 units.
    QList<std::pair<QString, QString>> pairs(fields.begin(), fields.end());
    // The two orders part only beyond the basic plane: U+1F600 starts with the UTF-16 unit D83D
    // and would sort before U+FF5E, but its UTF-8 form starts with F0 and sorts after EF.
    std::ranges::sort(pairs, {}, [](const auto& pair) { return pair.first.toUtf8(); });
    return googleQuery(pairs);
}

// `redirect_uri` and `code_verifier` must belong to the same sign-in as the code. Google compares
// the first with the one in the authorization URL and the hash of the second with the challenge.
GoogleFormFields googleCodeExchangeFields(const GoogleOAuthConfiguration& configuration,
                                          const GoogleAuthorization& authorization) {
    return withSecret(
        {
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("client_id"), configuration.clientID},
            {QStringLiteral("code"), authorization.code},
            {QStringLiteral("redirect_uri"), authorization.redirectURI},
            {QStringLiteral("code_verifier"), authorization.verifier},
        },
        configuration);
}

// No scope is named, which in OAuth asks for the same scopes that were granted at sign-in.
GoogleFormFields googleRefreshFields(const GoogleOAuthConfiguration& configuration,
                                     const QString& refreshToken) {
    return withSecret(
        {
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("client_id"), configuration.clientID},
            {QStringLiteral("refresh_token"), refreshToken},
        },
        configuration);
}

std::optional<GoogleTokenResponse> GoogleTokenResponse::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    GoogleTokenResponse response;
    // Stops at the first key of the wrong type and then rejects the whole answer. An empty object
    // is accepted with every field absent; whether that is enough is left to `googleTokenResult`.
    const bool ok = readOptional(object, "access_token", response.accessToken) &&
                    readOptional(object, "refresh_token", response.refreshToken) &&
                    readOptional(object, "expires_in", response.expiresIn) &&
                    readOptional(object, "token_type", response.tokenType) &&
                    readOptional(object, "scope", response.scope) &&
                    readOptional(object, "error", response.error);
    if (!ok)
        return std::nullopt;
    return response;
}

GoogleHTTPRequest googleTokenHTTPRequest(const QUrl& tokenEndpoint, const GoogleFormFields& fields) {
    return formPost(tokenEndpoint, fields);
}

GoogleResult<GoogleTokenResponse> googleTokenResult(const GoogleHTTPResponse& response) {
    // Checked before the body is parsed, because an overloaded server may answer with something
    // other than JSON. A 503 with "Retry-After: 120" becomes a throttling error carrying 120
    // seconds.
    if (response.status == 429 || response.status >= 500)
        return googleFailure(GoogleCalendarError::throttledAfter(response.retryAfter));
    std::optional<GoogleTokenResponse> token = GoogleTokenResponse::fromJson(response.data);
    if (!token)
        return googleFailure(GoogleCalendarError::invalidResponse);
    // Looked at before the status is, since OAuth errors come with a status such as 400 and would
    // otherwise all end as an invalid response.
    if (token->error) {
        // The code or refresh token has expired or was revoked, so only a new sign-in helps.
        if (*token->error == QLatin1String("invalid_grant"))
            return googleFailure(GoogleCalendarError::reconnect);
        // Here the client ID or secret is at fault, which signing in again would not cure, so it
        // is reported apart from `reconnect`.
        if (*token->error == QLatin1String("invalid_client") ||
            *token->error == QLatin1String("unauthorized_client"))
            return googleFailure(GoogleCalendarError::invalidClient);
        return googleFailure(GoogleCalendarError::invalidResponse);
    }
    // An infinite lifetime (a number too large for a double) would overflow the expiry time.
    const bool usable = response.status == 200 && token->tokenType &&
                        token->tokenType->compare(QLatin1String("bearer"), Qt::CaseInsensitive) == 0 &&
                        token->accessToken && !token->accessToken->isEmpty() && token->expiresIn &&
                        *token->expiresIn > 0 && std::isfinite(*token->expiresIn);
    // Status 200 with type "Bearer", a non-empty token and a lifetime of 3599 passes; a lifetime
    // of 0 or a missing one does not.
    if (!usable)
        return googleFailure(GoogleCalendarError::invalidResponse);
    // A user may grant only part of what was asked, and the token would then fail on later calls.
    // An absent scope is accepted, because OAuth lets the server leave it out when it equals the
    // one requested.
    if (token->scope && !grantsEveryScope(*token->scope))
        return googleFailure(GoogleCalendarError::denied);
    return *token;
}

// The fields are encoded into the request before it is sent, so `fields` need not outlive this
// call, whereas `done` is moved into the transport's callback.
void googleTokenRequest(const GoogleFormFields& fields, GoogleHTTPTransport& transport,
                        const QUrl& tokenEndpoint, QObject* context, GoogleTokenCompletion done) {
    transport.send(googleTokenHTTPRequest(tokenEndpoint, fields), context,
                   [done = std::move(done)](GoogleResult<GoogleHTTPResponse> response) {
                       done(response ? googleTokenResult(*response) : googleFailure(response.error()));
                   });
}

GoogleHTTPRequest googleRevocationHTTPRequest(const QUrl& revocationEndpoint, const QString& refreshToken) {
    return formPost(revocationEndpoint, {{QStringLiteral("token"), refreshToken}});
}

// Any other status, 429 and 5xx included, becomes a plain network error, and a Retry-After value
// is not passed on.
GoogleResult<void> googleRevocationResult(const GoogleHTTPResponse& response) {
    if (response.status == 200 || response.status == 400)
        return {};
    return googleFailure(GoogleCalendarError::network);
}

// Only tells Google; removing the stored credentials is left to the caller. On a failure the token
// may still be valid.
void googleRevoke(const QString& refreshToken, GoogleHTTPTransport& transport, const QUrl& revocationEndpoint,
                  QObject* context, GoogleRevocationCompletion done) {
    transport.send(googleRevocationHTTPRequest(revocationEndpoint, refreshToken), context,
                   [done = std::move(done)](GoogleResult<GoogleHTTPResponse> response) {
                       done(response ? googleRevocationResult(*response) : googleFailure(response.error()));
                   });
}

} // namespace pallimar
