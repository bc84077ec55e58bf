/*
 * Checks the OAuth exchange with Google piece by piece: random values and the code challenge, the
 * authorization URL, form bodies, the requests built from them and the judging of the answers.
 * Most tests call a function and compare its exact output without sending anything. The last two
 * go through a ScriptedTransport whose answers arrive through the event loop, so they process
 * events before they look at a result. googleTokenRequest() ties the pieces together: it sends
 * what googleTokenHTTPRequest() builds and reports answers as googleTokenResult() judges them.
 * Where the log is captured, it must stay empty.
 */
#include "google/GoogleOAuth.h"

#include "EventLoop.h"
#include "ScriptedTransport.h"
#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace pallimar::fakes;

namespace {

const QString clientID = QStringLiteral("1234-abc.apps.googleusercontent.com");
const QString clientSecret = QStringLiteral("GOCSPX-client-secret");
// This token and the refresh token below are written out again inside goodToken(), because a raw
// string cannot take in a constant. Change both places together, or the comparison of accepted
// values fails.
const QString accessToken = QStringLiteral("ya29.access-token");
const QString refreshToken = QStringLiteral("1//refresh-token");
// An answer that lists its scopes must contain both this one and listScope; with one missing it is
// judged as denied.
const QByteArray eventsScope = "https://www.googleapis.com/auth/calendar.events.readonly";
const QByteArray listScope = "https://www.googleapis.com/auth/calendar.calendarlist.readonly";

// 43 is the length of 32 bytes in Base64 without padding: 256 bits at 6 bits a character make
// 42.7, rounded up. A padded value would have 44 characters, the last one "=", which the alphabet
// lacks.
bool isBase64Url43(const QString& text) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    return text.size() == 43 && std::ranges::all_of(text, [](QChar c) { return alphabet.contains(c); });
}

// A complete, acceptable token answer.
QByteArray goodToken() {
    // The scopes are put inside an open JSON string: the second piece ends with the quote that
    // opens the value, and the last piece closes the value and the object.
    return R"({"access_token":"ya29.access-token","refresh_token":"1//refresh-token","expires_in":3599,)"
           R"("token_type":"Bearer","scope":")" +
           eventsScope + " " + listScope + R"("})";
}

} // namespace

TEST(GoogleOAuth, RandomValuesAreFreshBase64UrlWithoutPadding) {
    const QString first = randomValue();
    const QString second = randomValue();
    EXPECT_TRUE(isBase64Url43(first)) << first.toStdString();
    EXPECT_TRUE(isBase64Url43(second)) << second.toStdString();
    // At this length two random values do not meet by chance, so equal ones would mean that the
    // source repeats itself.
    EXPECT_NE(first, second);
}

TEST(GoogleOAuth, ChallengeIsTheUnpaddedBase64UrlSha256OfTheVerifier) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const QString verifier = randomValue();
    const QString challenge = codeChallenge(verifier);
    EXPECT_TRUE(isBase64Url43(challenge));
    // Decoding gives back the raw digest of the verifier's text. This rules out hashing the bytes
    // which that text encodes, and also encoding the digest in hex before Base64.
    EXPECT_EQ(QByteArray::fromBase64(challenge.toLatin1(), QByteArray::Base64UrlEncoding),
              QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

TEST(GoogleOAuth, AuthorizationUrlCarriesTheNineParametersInOrder) {
    const QUrl url = googleAuthorizationURL({clientID, clientSecret}, "http://127.0.0.1:53682/oauth2callback",
                                            "st-ate_1", "chal-lenge_2");
    // The encoded bytes are compared as a whole, so the order of the parameters counts as well as
    // their escapes. The blank between the two scopes must be %20, not a plus sign.
    EXPECT_EQ(url.toEncoded(), "https://accounts.google.com/o/oauth2/v2/auth"
                               "?client_id=1234-abc.apps.googleusercontent.com"
                               "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Foauth2callback"
                               "&response_type=code"
                               "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.events.readonly"
                               "%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar.calendarlist.readonly"
                               "&state=st-ate_1"
                               "&code_challenge=chal-lenge_2"
                               "&code_challenge_method=S256"
                               "&access_type=offline"
                               "&prompt=consent%20select_account");
    // The secret is handed in with the configuration, yet it belongs in the token requests and not
    // in an address that a browser opens.
    EXPECT_FALSE(url.toEncoded().contains(clientSecret.toUtf8()));
    // A browser reading it back sees the same values.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              "http://127.0.0.1:53682/oauth2callback");
    EXPECT_EQ(query.queryItemValue("prompt", QUrl::FullyDecoded), "consent select_account");
}

TEST(GoogleOAuth, StateAndRedirectAreEncodedNotTrusted) {
    // Both values hold characters that have a meaning in a query. Left bare, the state would end
    // at its "&" and add a second prompt parameter, and the plus sign could be read back as a
    // blank.
    const QUrl url = googleAuthorizationURL({clientID, std::nullopt}, "http://127.0.0.1:1/cb?x=1&y=+",
                                            "a&prompt=none", "c");
    const QUrlQuery query(url);
    // One parameter more than nine would mean that part of a value was split off.
    EXPECT_EQ(query.queryItems().size(), 9);
    EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), "a&prompt=none");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:1/cb?x=1&y=+");
    // Asks for all values of this name, because a lookup of a single value would not reveal a
    // second prompt.
    EXPECT_EQ(query.allQueryItemValues("prompt", QUrl::FullyDecoded), QStringList{"consent select_account"});
}

TEST(GoogleOAuth, FormBodiesSortAndPercentEncode) {
    // Letters, digits and "-._~" stay as they are, and a blank becomes %20. Names sort by their
    // bytes: "B" is 0x42, "_" is 0x5F and "a" is 0x61. For the last case, U+1F600 begins with the
    // unit 0xD83D in UTF-16 and so would sort before U+FF21, but in UTF-8 it begins with F0, after
    // EF. Comparing QStrings directly would therefore give the wrong order.
    const struct {
        const char* name;
        GoogleFormFields fields;
        QByteArray body;
    } cases[] = {
        {"empty", {}, ""},
        {"reserved characters", {{"v", "a b&c=d+e/f~g.h-i_j"}}, "v=a%20b%26c%3Dd%2Be%2Ff~g.h-i_j"},
        {"UTF-8 in upper-case hex", {{"t", "zażółć"}}, "t=za%C5%BC%C3%B3%C5%82%C4%87"},
        {"names are encoded too", {{"a b", "1"}}, "a%20b=1"},
        {"byte order of names", {{"b", "1"}, {"a", "2"}, {"B", "3"}, {"_", "4"}}, "B=3&_=4&a=2&b=1"},
        // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
        {"code-point order", {{"😀", "1"}, {"Ａ", "2"}}, "%EF%BC%A1=2&%F0%9F%98%80=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(googleFormBody(c.fields), c.body) << c.name;
}

// Both grants are compared as finished bodies, so the fields appear sorted by name and not in the
// order they were added.
TEST(GoogleOAuth, GrantsSendTheSecretOnlyWhenThereIsOne) {
    const GoogleAuthorization authorization{"4/code", "http://127.0.0.1:5/oauth2callback", "verifier"};
    EXPECT_EQ(googleFormBody(googleRefreshFields({clientID, clientSecret}, refreshToken)),
              "client_id=1234-abc.apps.googleusercontent.com&client_secret=GOCSPX-client-secret"
              "&grant_type=refresh_token&refresh_token=1%2F%2Frefresh-token");
    // An absent secret and an empty one must lead to the same request.
    for (const std::optional<QString>& noSecret : {std::optional<QString>(), std::optional<QString>("")}) {
        EXPECT_EQ(googleFormBody(googleRefreshFields({clientID, noSecret}, refreshToken)),
                  "client_id=1234-abc.apps.googleusercontent.com&grant_type=refresh_token"
                  "&refresh_token=1%2F%2Frefresh-token");
        // The field has to be missing altogether; sending it with an empty value would not do.
        EXPECT_FALSE(googleCodeExchangeFields({clientID, noSecret}, authorization).contains("client_secret"));
    }
    // The redirect address goes along again although no redirect follows: OAuth requires it to
    // equal the one used in the authorization request.
    EXPECT_EQ(googleFormBody(googleCodeExchangeFields({clientID, clientSecret}, authorization)),
              "client_id=1234-abc.apps.googleusercontent.com&client_secret=GOCSPX-client-secret"
              "&code=4%2Fcode&code_verifier=verifier&grant_type=authorization_code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Foauth2callback");
}

TEST(GoogleOAuth, TokenAndRevocationRequestsArePlainFormPosts) {
    // Nothing is sent in this test. The endpoint is an argument of the builders, and the real
    // addresses come from GoogleEndpoints::published(), checked at the end.
    const QUrl endpoint("http://127.0.0.1:9/token");
    const GoogleHTTPRequest token = googleTokenHTTPRequest(endpoint, {{"grant_type", "refresh_token"}});
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.url, endpoint);
    // The parentheses keep the commas of the list from being read as further macro arguments.
    EXPECT_EQ(token.headers,
              (QList<QPair<QByteArray, QByteArray>>{{"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(token.body, "grant_type=refresh_token");
    EXPECT_EQ(token.timeout, std::chrono::seconds(60));

    const GoogleHTTPRequest revocation = googleRevocationHTTPRequest(endpoint, refreshToken);
    EXPECT_EQ(revocation.body, "token=1%2F%2Frefresh-token");
    EXPECT_EQ(revocation.headers, token.headers);
    EXPECT_EQ(revocation.method, "POST");
    EXPECT_EQ(revocation.timeout, std::chrono::seconds(60));

    const GoogleEndpoints google = GoogleEndpoints::published();
    EXPECT_EQ(google.token, QUrl("https://oauth2.googleapis.com/token"));
    EXPECT_EQ(google.revocation, QUrl("https://oauth2.googleapis.com/revoke"));
}

// The order of the checks decides when an answer fits several cases. 429 and 5xx come first, so a
// 502 with good tokens is still throttled. An error code in the body comes next and beats even
// status 200. Any other status than 200 is then invalid, tokens or not. What is left must have the
// right fields, and its scopes, if listed, must include both required ones.
TEST(GoogleOAuth, TokenAnswersAreJudgedInTheRightOrder) {
    using E = GoogleCalendarError;
    const QByteArray both = eventsScope + " " + listScope;
    const auto token = [](const QByteArray& fields) { return "{" + fields + "}"; };
    // The smallest set of fields that is accepted as it stands; it has neither a refresh token nor
    // a scope. Cases append to it, so what they add starts with a comma.
    const QByteArray base = R"("access_token":"ya29.access-token","expires_in":3599,"token_type":"Bearer")";
    const struct {
        const char* name;
        int status;
        // Seconds from the answer's header. The wait is at least 60 s and is 300 s when the header
        // is missing: 10 and -30 both become 60, while 120 stays 120.
        std::optional<double> retryAfter;
        QByteArray body;
        std::optional<GoogleCalendarError> error; // absent: accepted
    } cases[] = {
        {"503 with Retry-After 10", 503, 10, "", E::throttledFor(60)},
        {"429 with Retry-After 120", 429, 120, "", E::throttledFor(120)},
        {"500 without Retry-After", 500, std::nullopt, "", E::throttledFor(300)},
        {"Retry-After in the past", 429, -30, "", E::throttledFor(60)},
        {"a 5xx beats a good body", 502, std::nullopt, goodToken(), E::throttledFor(300)},
        {"invalid_grant", 400, std::nullopt, R"({"error":"invalid_grant"})", E::reconnect},
        {"unauthorized_client", 401, std::nullopt, R"({"error":"unauthorized_client"})", E::invalidClient},
        {"invalid_client", 401, std::nullopt, R"({"error":"invalid_client","error_description":"x"})",
         E::invalidClient},
        {"other error code", 400, std::nullopt, R"({"error":"invalid_request"})", E::invalidResponse},
        {"an error beats tokens and status 200", 200, std::nullopt,
         token(base + R"(,"error":"invalid_grant")"), E::reconnect},
        {"good answer", 200, std::nullopt, goodToken(), std::nullopt},
        {"lower-case bearer", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":1,"token_type":"bearer")"), std::nullopt},
        {"no scope, no refresh token", 200, std::nullopt, token(base), std::nullopt},
        {"null keys count as absent", 200, std::nullopt,
         token(base + R"(,"refresh_token":null,"scope":null)"), std::nullopt},
        {"scopes in any order with extras", 200, std::nullopt,
         token(base + R"(,"scope":"openid  )" + listScope + "   email " + eventsScope + R"( ")"),
         std::nullopt},
        {"only the events scope", 200, std::nullopt, token(base + R"(,"scope":")" + eventsScope + R"(")"),
         E::denied},
        {"empty scope", 200, std::nullopt, token(base + R"(,"scope":"")"), E::denied},
        {"a scope that only starts alike", 200, std::nullopt,
         token(base + R"(,"scope":")" + eventsScope + "x " + listScope + R"(")"), E::denied},
        {"201 with a good body", 201, std::nullopt, goodToken(), E::invalidResponse},
        {"400 with tokens and no error", 400, std::nullopt, goodToken(), E::invalidResponse},
        {"token type mac", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":1,"token_type":"mac")"), E::invalidResponse},
        {"no token type", 200, std::nullopt, token(R"("access_token":"a","expires_in":1)"),
         E::invalidResponse},
        {"expires_in 0", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":0,"token_type":"Bearer")"), E::invalidResponse},
        {"expires_in negative", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":-5,"token_type":"Bearer")"), E::invalidResponse},
        {"expires_in missing", 200, std::nullopt, token(R"("access_token":"a","token_type":"Bearer")"),
         E::invalidResponse},
        {"expires_in beyond a double", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":1e400,"token_type":"Bearer")"), E::invalidResponse},
        {"expires_in as text", 200, std::nullopt,
         token(R"("access_token":"a","expires_in":"3599","token_type":"Bearer")"), E::invalidResponse},
        {"empty access token", 200, std::nullopt,
         token(R"("access_token":"","expires_in":1,"token_type":"Bearer")"), E::invalidResponse},
        {"no access token", 200, std::nullopt, token(R"("expires_in":1,"token_type":"Bearer")"),
         E::invalidResponse},
        {"scope as a number", 200, std::nullopt, token(base + R"(,"scope":5)"), E::invalidResponse},
        {"error as a number", 400, std::nullopt, R"({"error":400})", E::invalidResponse},
        {"not JSON", 200, std::nullopt, "<html>Bad Gateway</html>", E::invalidResponse},
        {"a JSON array", 200, std::nullopt, "[" + goodToken() + "]", E::invalidResponse},
        {"empty body", 200, std::nullopt, "", E::invalidResponse},
        {"a redirect", 302, std::nullopt, "", E::invalidResponse},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const GoogleResult<GoogleTokenResponse> result = googleTokenResult({c.body, c.status, c.retryAfter});
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), *c.error) << c.name << ": " << result.error().name().toStdString();
            // The name and message key of an error must not carry tokens over from the body, even
            // where the refused body was full of them.
            for (const QString& secret : {accessToken, refreshToken})
                EXPECT_FALSE(result.error().name().contains(secret) ||
                             result.error().messageKey().contains(secret));
        } else {
            // The text after the check is built only when the check fails, so error() is not
            // called on a result that holds a value.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().name().toStdString();
        }
    }
    // Covers the whole table, accepted and refused answers alike: the log must not receive a line
    // from any of them.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(GoogleOAuth, AnAcceptedAnswerKeepsEveryValue) {
    const GoogleResult<GoogleTokenResponse> result = googleTokenResult({goodToken(), 200, std::nullopt});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->accessToken, accessToken);
    EXPECT_EQ(result->refreshToken, refreshToken);
    // The lifetime is kept in seconds just as it was sent and is not turned into a point in time
    // here.
    EXPECT_EQ(result->expiresIn, 3599);
    EXPECT_EQ(result->tokenType, "Bearer");
    EXPECT_EQ(result->error, std::nullopt);
}

TEST(GoogleOAuth, MalformedTokenAnswersAreRejectedWhole) {
    const QByteArray good = goodToken();
    // Cuts the answer at each length from 0 to one byte short of the whole. Even the longest piece
    // lacks the closing brace, so none of them is complete JSON, though the later ones already
    // contain both tokens.
    for (qsizetype length = 0; length < good.size(); ++length) {
        const GoogleResult<GoogleTokenResponse> result =
            googleTokenResult({good.left(length), 200, std::nullopt});
        ASSERT_FALSE(result.has_value()) << good.left(length).toStdString();
        EXPECT_EQ(result.error(), GoogleCalendarError::invalidResponse);
    }
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int i = 0; i < 300; ++i) {
        // The upper bound is excluded, so the noise is 1 to 199 bytes long. The piece of good
        // answer put before it is likewise shorter than the whole.
        QByteArray noise(random.bounded(1, 200), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // Half of them start like JSON, so the parser gets further.
        if (i % 2)
            noise.prepend(good.left(random.bounded(good.size())));
        // Only the refusal is asked for here; the kind of error is left open.
        EXPECT_FALSE(googleTokenResult({noise, 200, std::nullopt}).has_value());
    }
    const char* keys[] = {"access_token", "refresh_token", "expires_in", "token_type", "scope", "error"};
    // Each value has the wrong type for at least some of the keys. null is not among them, because
    // a null key counts as absent and is accepted.
    const char* wrongValues[] = {"true", "[]", "{}", "\"1\"", "1"};
    for (const char* key : keys) {
        for (const char* value : wrongValues) {
            // expires_in takes the number 1 and the other keys take the text "1"; that one pairing
            // is skipped, which leaves four wrong values for each key.
            const bool rightType =
                QByteArray(key) == "expires_in" ? QByteArray(value) == "1" : QByteArray(value) == "\"1\"";
            if (rightType)
                continue;
            const QByteArray json = QByteArray("{\"") + key + "\":" + value + "}";
            // Calls the parser directly. googleTokenResult() would refuse these documents with
            // their single key anyway, because other fields are missing, and that would hide
            // whether the type was checked.
            EXPECT_EQ(GoogleTokenResponse::fromJson(json), std::nullopt) << json.toStdString();
        }
    }
}

TEST(GoogleOAuth, TokenRequestSendsThroughTheTransportAndPassesFailuresOn) {
    LogCapture log;
    ScriptedTransport transport;
    QObject context;
    const QUrl endpoint("http://127.0.0.1:9/token");
    // One answer for each request, used in this order: an accepted one, a failure of the transport
    // itself and an error sent by the server.
    transport.answers = {GoogleHTTPResponse{goodToken(), 200, std::nullopt},
                         googleFailure(GoogleCalendarError::cancelled),
                         GoogleHTTPResponse{R"({"error":"invalid_grant"})", 400, std::nullopt}};
    std::vector<GoogleResult<GoogleTokenResponse>> results;
    const GoogleFormFields fields = googleRefreshFields({clientID, clientSecret}, refreshToken);
    for (int i = 0; i < 3; ++i)
        googleTokenRequest(fields, transport, endpoint, &context,
                           [&](GoogleResult<GoogleTokenResponse> result) { results.push_back(result); });
    // Nothing may be reported while googleTokenRequest() is still running, so a caller can finish
    // its own set-up before the completion is called.
    EXPECT_TRUE(results.empty()) << "answers arrive through the event loop";
    ASSERT_TRUE(processEventsUntil([&] { return results.size() == 3; }));

    EXPECT_TRUE(results[0].has_value());
    // A failure of the transport comes through unchanged, because there is no answer to judge. The
    // third result, by contrast, is status 400 with invalid_grant, which googleTokenResult() turns
    // into reconnect.
    EXPECT_EQ(results[1].error(), GoogleCalendarError::cancelled);
    EXPECT_EQ(results[2].error(), GoogleCalendarError::reconnect);
    // Stops the test if a request is missing, because the next line reads the first one.
    ASSERT_EQ(transport.sent.size(), 3);
    EXPECT_EQ(transport.sent[0], googleTokenHTTPRequest(endpoint, fields));
    EXPECT_TRUE(log.lines.isEmpty()) << "token requests log nothing: their bodies hold secrets";
}

TEST(GoogleOAuth, RevocationCountsGoneTokensAsDone) {
    // Revoking aims at a token that no longer works, so a 400 with invalid_token is as good as a
    // 200. The other statuses become a plain network failure, and the Retry-After of the 429 is
    // not passed on. A failure of the transport keeps its own kind, as cancelled shows.
    const struct {
        GoogleResult<GoogleHTTPResponse> answer;
        GoogleResult<void> expected;
    } cases[] = {
        {GoogleHTTPResponse{"{}", 200, std::nullopt}, {}},
        {GoogleHTTPResponse{R"({"error":"invalid_token"})", 400, std::nullopt}, {}},
        {GoogleHTTPResponse{"", 500, std::nullopt}, googleFailure(GoogleCalendarError::network)},
        {GoogleHTTPResponse{"", 429, 120.0}, googleFailure(GoogleCalendarError::network)},
        {GoogleHTTPResponse{"", 302, std::nullopt}, googleFailure(GoogleCalendarError::network)},
        {googleFailure(GoogleCalendarError::cancelled), googleFailure(GoogleCalendarError::cancelled)},
    };
    ScriptedTransport transport;
    QObject context;
    for (const auto& c : cases) {
        transport.answers = {c.answer};
        // A new empty optional for each case, so the wait below cannot be satisfied by the result
        // of the case before.
        std::optional<GoogleResult<void>> result;
        googleRevoke(refreshToken, transport, QUrl("http://127.0.0.1:9/revoke"), &context,
                     [&](GoogleResult<void> r) { result = r; });
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.expected);
    }
    // The token travels in the form body with its slashes encoded, in the same form that
    // googleRevocationHTTPRequest() builds.
    EXPECT_EQ(transport.sent.last().body, "token=1%2F%2Frefresh-token");
}
