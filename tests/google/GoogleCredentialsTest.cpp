/*
 * Checks the JSON form in which sign-in credentials are stored, by writing them with toJson and
 * reading them back with fromJson. Expiry times are stored as seconds from the start of 2001 in
 * UTC, with fractions. The remaining tests feed fromJson foreign, damaged and random input and
 * expect either complete credentials or nothing.
 */
#include "google/GoogleCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

QDateTime utc(int year, int month, int day, int h, int m, int s, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms), QTimeZone::utc());
}

// The odd 891 milliseconds make a lost fraction show up in the round trip.
GoogleCredentials sample() {
    return {"1234-abc.apps.googleusercontent.com", "ya29.access", "1//refresh",
            utc(2025, 3, 4, 5, 6, 7, 891)};
}

} // namespace

// 2025 begins 24 years after 2001, six of them leap years: 8766 days of 86400 seconds are
// 757382400. Times before 2001 become negative. The fractions .5 and .25 are exact in a double, so
// comparing with == is sound.
TEST(GoogleCredentials, StoredFormCountsSecondsFrom2001) {
    const struct {
        QDateTime expiresAt;
        double seconds;
    } cases[] = {
        {utc(2001, 1, 1, 0, 0, 0), 0},
        {utc(2000, 12, 31, 23, 59, 59, 500), -0.5},
        {utc(2025, 1, 1, 0, 0, 0), 757382400},
        {utc(2025, 1, 1, 0, 0, 0, 250), 757382400.25},
    };
    for (const auto& c : cases) {
        GoogleCredentials credentials = sample();
        credentials.expiresAt = c.expiresAt;
        const QByteArray json = credentials.toJson();
        EXPECT_FALSE(json.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about
        // the order in the text.
        EXPECT_EQ(object.keys(), (QStringList{"accessToken", "clientID", "expiresAt", "refreshToken"}));
        EXPECT_EQ(object.value("expiresAt").toDouble(), c.seconds);
        EXPECT_EQ(object.value("refreshToken").toString(), "1//refresh");
        EXPECT_EQ(GoogleCredentials::fromJson(json), credentials) << json.toStdString();
    }
}

// Unknown keys are skipped, and the .25 comes back as 250 milliseconds.
TEST(GoogleCredentials, ReadsWhatOthersWroteInAnyKeyOrder) {
    const QByteArray json = R"({ "expiresAt" : 757382400.25, "refreshToken":"r", "accessToken":"a",
                                 "clientID":"c", "extra": [1] })";
    EXPECT_EQ(GoogleCredentials::fromJson(json),
              (GoogleCredentials{"c", "a", "r", utc(2025, 1, 1, 0, 0, 0, 250)}));
}

TEST(GoogleCredentials, AnythingButTheFullFormIsRejected) {
    const QByteArray good = sample().toJson();
    // Leaves out the full length, the only one that parses.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_EQ(GoogleCredentials::fromJson(good.left(length)), std::nullopt)
            << good.left(length).toStdString();

    const char* bad[] = {
        R"({"clientID":"c","accessToken":"a","expiresAt":1})",                        // no refresh token
        R"({"clientID":"c","accessToken":"a","refreshToken":null,"expiresAt":1})",    // null is not a text
        R"({"clientID":"c","accessToken":"a","refreshToken":"r","expiresAt":"1"})",   // time as text
        R"({"clientID":"c","accessToken":"a","refreshToken":"r"})",                   // no time
        R"({"clientID":1,"accessToken":"a","refreshToken":"r","expiresAt":1})",       // wrong type
        R"({"clientID":"c","accessToken":["a"],"refreshToken":"r","expiresAt":1})",   // wrong type
        R"({"clientID":"c","accessToken":"a","refreshToken":"r","expiresAt":1e300})", // out of range
        R"({"clientID":"c","accessToken":"a","refreshToken":"r","expiresAt":1e400})", // beyond a double
        R"([{"clientID":"c","accessToken":"a","refreshToken":"r","expiresAt":1}])",
        "null",
        "",
    };
    for (const char* json : bad)
        EXPECT_EQ(GoogleCredentials::fromJson(json), std::nullopt) << json;

    QRandomGenerator random(42);
    for (int i = 0; i < 300; ++i) {
        QByteArray noise(random.bounded(1, 120), Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        // Odd rounds put a cut piece of valid JSON before the noise, so that the reader gets past
        // the first byte; the piece is always shorter than the whole.
        if (i % 2)
            noise.prepend(good.left(random.bounded(good.size())));
        EXPECT_EQ(GoogleCredentials::fromJson(noise), std::nullopt);
    }
}
