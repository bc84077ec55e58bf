#include "google/GoogleOAuthConfiguration.h"

#include "core/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

const QString clientA = QStringLiteral("1234-abc.apps.googleusercontent.com");
const QString clientB = QStringLiteral("5678-def.apps.googleusercontent.com");

std::optional<GoogleOAuthConfiguration> config(QString id, std::optional<QString> secret = std::nullopt) {
    return GoogleOAuthConfiguration{std::move(id), std::move(secret)};
}

} // namespace

TEST(GoogleOAuthConfiguration, ReadsTheFlatAndTheWrappedShape) {
    const struct {
        const char* json;
        std::optional<GoogleOAuthConfiguration> expected;
    } cases[] = {
        {R"({"client_id":"a.b","client_secret":"s"})", config("a.b", "s")},
        {R"({"client_id":"a.b"})", config("a.b")},
        {R"({"client_id":"a.b","client_secret":null,"project_id":"x"})", config("a.b")},
        {R"({"installed":{"client_id":"in","client_secret":"s","auth_uri":"u"}})", config("in", "s")},
        // "installed" wins over the top level, even when it is incomplete.
        {R"({"client_id":"top","client_secret":"t","installed":{"client_id":"in"}})", config("in")},
        {R"({"client_id":"top","installed":{"client_secret":"s"}})", std::nullopt},
        {R"({"client_id":"top","installed":null})", std::nullopt},
        {R"({"client_id":"top","installed":"x"})", std::nullopt},
        {R"({"client_secret":"s"})", std::nullopt},
        {R"({"client_id":42})", std::nullopt},
        {R"({"client_id":"a.b","client_secret":7})", std::nullopt},
        {R"(["client_id","a.b"])", std::nullopt},
        {R"({"client_id":"a.b")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleOAuthConfiguration::fromJson(c.json), c.expected) << c.json;
}

TEST(GoogleOAuthConfiguration, ValidIdentifiersHaveGooglesFormExactly) {
    const QString suffix = GoogleOAuthConfiguration::clientIDSuffix;
    ASSERT_EQ(suffix.size(), 27);
    const struct {
        QString id;
        bool valid;
    } cases[] = {
        {clientA, true},
        {"abc" + suffix, false},  // 30 characters
        {"abcd" + suffix, true},  // 31 characters
        {"a-b.c" + suffix, true}, // hyphens and full stops are allowed
        {"", false},
        {clientA + "\n", false}, // the file is not trimmed
        {clientA + " ", false},
        {" " + clientA, false},
        {"ab_cd" + suffix, false},
        {"abcdé" + suffix, false},
        {"abcd.apps.googleusercontent.COM", false},
        {"abcd.apps.googleusercontent.com.evil", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((GoogleOAuthConfiguration{c.id, std::nullopt}.isValid()), c.valid) << c.id.toStdString();
    }
}

TEST(GoogleOAuthConfiguration, ADesktopConfigurationNeedsAValidIdentifierAndASecret) {
    EXPECT_TRUE((GoogleOAuthConfiguration{clientA, "s"}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{clientA, ""}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{clientA, std::nullopt}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{"short", "s"}).hasDesktopConfiguration());
}

TEST(GoogleOAuthConfiguration, BundledPrefersAMatchingClientWithASecret) {
    const QByteArray a = R"({"client_id":"1234-abc.apps.googleusercontent.com"})";
    const QByteArray aWithSecret =
        R"({"client_id":"1234-abc.apps.googleusercontent.com","client_secret":"sa"})";
    const QByteArray bForA =
        R"({"installed":{"client_id":"1234-abc.apps.googleusercontent.com","client_secret":"sb"}})";
    const QByteArray bOther =
        R"({"installed":{"client_id":"5678-def.apps.googleusercontent.com","client_secret":"sb"}})";
    const QByteArray bEmptySecret =
        R"({"client_id":"1234-abc.apps.googleusercontent.com","client_secret":""})";
    const QByteArray invalid = R"({"client_id":"not-a-google-client","client_secret":"s"})";
    const struct {
        const char* name;
        std::optional<QByteArray> clientIDFile;
        std::optional<QByteArray> oauthFile;
        std::optional<GoogleOAuthConfiguration> expected;
    } cases[] = {
        {"neither file", std::nullopt, std::nullopt, std::nullopt},
        {"only GoogleClientID", a, std::nullopt, config(clientA)},
        {"only GoogleOAuth", std::nullopt, bForA, config(clientA, "sb")},
        {"same client, secret from GoogleOAuth", a, bForA, config(clientA, "sb")},
        {"different clients: GoogleClientID wins", aWithSecret, bOther, config(clientA, "sa")},
        {"GoogleOAuth with an empty secret alone", std::nullopt, bEmptySecret, std::nullopt},
        {"GoogleOAuth with an empty secret", a, bEmptySecret, config(clientA)},
        {"invalid GoogleClientID is ignored", invalid, bOther, config(clientB, "sb")},
        {"unreadable GoogleOAuth", a, QByteArray("{"), config(clientA)},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        const auto put = [&](const char* file, const std::optional<QByteArray>& content) {
            if (!content)
                return;
            QFile f(QDir(root.path()).filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*content);
        };
        put("GoogleClientID.json", c.clientIDFile);
        put("GoogleOAuth.json", c.oauthFile);
        EXPECT_EQ(GoogleOAuthConfiguration::bundled(Resources(root.path())), c.expected) << c.name;
    }
}

TEST(GoogleOAuthConfiguration, OnlyAFileAtTheTopOfTheResourcesCounts) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("google");
    QDir(root.path()).mkpath("GoogleOAuth.json");
    QFile nested(QDir(root.path()).filePath("google/GoogleClientID.json"));
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.write(R"({"client_id":"1234-abc.apps.googleusercontent.com"})");
    nested.close();
    EXPECT_EQ(GoogleOAuthConfiguration::bundled(Resources(root.path())), std::nullopt);
}
