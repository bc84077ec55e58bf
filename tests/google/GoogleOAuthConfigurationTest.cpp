/*
 * Checks how a Google client configuration is read from JSON, judged, looked up and installed.
 * fromJson() takes one document apart, and isValid() and hasDesktopConfiguration() judge the
 * outcome. inFolder() combines the two client files of one folder, find() puts the user's folder
 * before the resources, and install() copies a chosen file to the place where inFolder() finds it.
 * The lookup and install tests work on real files in temporary folders, and the install tests
 * start with a working client in place, so that a refused file can be shown to leave it alone.
 */
#include "google/GoogleOAuthConfiguration.h"

#include "core/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pallimar;

namespace {

// Two well-formed identifiers, so an expected value shows which client was picked. The secrets
// "sa" and "sb" in the files below show in the same way which file a secret was taken from.
const QString clientA = QStringLiteral("1234-abc.apps.googleusercontent.com");
const QString clientB = QStringLiteral("5678-def.apps.googleusercontent.com");

// Returns an optional because fromJson(), inFolder() and find() do, so the results can be compared
// directly. A missing secret is nullopt here, which differs from an empty string.
std::optional<GoogleOAuthConfiguration> config(QString id, std::optional<QString> secret = std::nullopt) {
    return GoogleOAuthConfiguration{std::move(id), std::move(secret)};
}

// A failed assertion leaves this helper but not the calling test, which goes on with the failure
// recorded. The file is closed on return, so its content is written out before the code under test
// looks for it.
void put(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The text for an unreadable file matches no content the tests expect, so a missing file cannot be
// taken for an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// This client has the wrapped shape and desktopB the flat one, so find() meets both.
const QByteArray desktopA =
    R"({"installed":{"client_id":"1234-abc.apps.googleusercontent.com","client_secret":"sa"}})";
const QByteArray desktopB = R"({"client_id":"5678-def.apps.googleusercontent.com","client_secret":"sb"})";

} // namespace

// Only the shape of the document counts here: "a.b" is read as an identifier although isValid()
// would refuse it.
TEST(GoogleOAuthConfiguration, ReadsTheFlatAndTheWrappedShape) {
    // A secret that is absent or null gives a client without one, while a secret of another type,
    // such as 7, rejects the whole document. Keys the configuration does not use, such as
    // project_id, are passed over.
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
    // The lengths noted in the table rest on this number: 3 + 27 = 30 characters are refused and 4
    // + 27 = 31 are accepted, so at least four characters must stand before the suffix.
    ASSERT_EQ(suffix.size(), 27);
    // The refused identifiers each break one rule: nothing may surround the identifier,
    // underscores and letters outside ASCII are not allowed, and the suffix must have its exact
    // case and stand at the very end.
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
        // The extra parentheses keep the comma inside the braces from splitting the arguments of
        // the macro.
        EXPECT_EQ((GoogleOAuthConfiguration{c.id, std::nullopt}.isValid()), c.valid) << c.id.toStdString();
    }
}

TEST(GoogleOAuthConfiguration, ADesktopConfigurationNeedsAValidIdentifierAndASecret) {
    // An empty secret counts the same as none, and a secret does not make up for an identifier
    // that isValid() refuses.
    EXPECT_TRUE((GoogleOAuthConfiguration{clientA, "s"}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{clientA, ""}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{clientA, std::nullopt}).hasDesktopConfiguration());
    EXPECT_FALSE((GoogleOAuthConfiguration{"short", "s"}).hasDesktopConfiguration());
}

TEST(GoogleOAuthConfiguration, AFolderPrefersAMatchingClientWithASecret) {
    const QByteArray a = R"({"client_id":"1234-abc.apps.googleusercontent.com"})";
    const QByteArray aWithSecret =
        R"({"client_id":"1234-abc.apps.googleusercontent.com","client_secret":"sa"})";
    // Names the same client as a, but is the file with the secret "sb", so clientA with "sb" in a
    // result shows that the secret came from GoogleOAuth.json.
    const QByteArray bForA =
        R"({"installed":{"client_id":"1234-abc.apps.googleusercontent.com","client_secret":"sb"}})";
    const QByteArray bOther =
        R"({"installed":{"client_id":"5678-def.apps.googleusercontent.com","client_secret":"sb"}})";
    const QByteArray bEmptySecret =
        R"({"client_id":"1234-abc.apps.googleusercontent.com","client_secret":""})";
    const QByteArray invalid = R"({"client_id":"not-a-google-client","client_secret":"s"})";
    const struct {
        const char* name;
        // With nullopt the file is not written at all, which is a different case from a file that
        // exists but cannot be parsed, such as "{".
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
        // Each case gets a folder of its own, so a file from one case cannot complete the client
        // of the next.
        QTemporaryDir root;
        const auto putIf = [&](const char* file, const std::optional<QByteArray>& content) {
            if (content)
                put(QDir(root.path()).filePath(file), *content);
        };
        putIf("GoogleClientID.json", c.clientIDFile);
        putIf("GoogleOAuth.json", c.oauthFile);
        EXPECT_EQ(GoogleOAuthConfiguration::inFolder(root.path()), c.expected) << c.name;
    }
}

TEST(GoogleOAuthConfiguration, OnlyAFileAtTheTopOfAFolderCounts) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("google");
    // A folder with the very name of a client file: the name exists, but there is nothing in it to
    // read as a client.
    QDir(root.path()).mkpath("GoogleOAuth.json");
    // The content is a valid client, so only its place one level down can be the reason why it is
    // passed over.
    QFile nested(QDir(root.path()).filePath("google/GoogleClientID.json"));
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.write(R"({"client_id":"1234-abc.apps.googleusercontent.com"})");
    // Closing writes out the buffered content; until then the file on disk could still be empty
    // when inFolder() looks.
    nested.close();
    EXPECT_EQ(GoogleOAuthConfiguration::inFolder(root.path()), std::nullopt);
}

TEST(GoogleOAuthConfiguration, TheUsersClientFilesWinOverTheResources) {
    const struct {
        const char* name;
        // A null pointer leaves the user's folder empty.
        const char* file;
        QByteArray content;
        std::optional<GoogleOAuthConfiguration> expected;
    } cases[] = {
        {"nothing of the user's", nullptr, {}, config(clientA, "sa")},
        {"the user's GoogleOAuth", "GoogleOAuth.json", desktopB, config(clientB, "sb")},
        // A folder is taken whole: the resources' client never pairs with the user's identifier.
        {"the user's GoogleClientID alone", "GoogleClientID.json",
         R"({"client_id":"5678-def.apps.googleusercontent.com"})", config(clientB)},
        {"a broken file of the user's", "GoogleOAuth.json", "{", config(clientA, "sa")},
        {"a file of the user's that is no client", "GoogleOAuth.json", R"({"client_id":"x"})",
         config(clientA, "sa")},
    };
    for (const auto& c : cases) {
        QTemporaryDir user;
        QTemporaryDir resources;
        // The resources hold clientA with "sa" in each case, so expecting that client means the
        // user's folder gave nothing usable, whether it was empty, broken or held an invalid
        // identifier.
        put(QDir(resources.path()).filePath("GoogleOAuth.json"), desktopA);
        if (c.file)
            put(QDir(user.path()).filePath(c.file), c.content);
        EXPECT_EQ(GoogleOAuthConfiguration::find(user.path(), Resources(resources.path())), c.expected)
            << c.name;
    }
    // The user's folder may keep the file elsewhere, behind a link; a missing folder is no error.
    QTemporaryDir user;
    QTemporaryDir elsewhere;
    put(QDir(elsewhere.path()).filePath("client.json"), desktopB);
    // The first argument is the existing file and the second the link to make, so GoogleOAuth.json
    // in the user's folder leads to client.json.
    ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath("client.json"),
                            QDir(user.path()).filePath("GoogleOAuth.json")));
    // The resources point to a folder that does not exist, so clientB can come only through the
    // link.
    EXPECT_EQ(GoogleOAuthConfiguration::find(user.path(), Resources(elsewhere.path() + "/none")),
              config(clientB, "sb"));
    // The roles are swapped: the user's folder is now the missing one and the folder with the link
    // serves as the resources, so the search has to go on past the first.
    EXPECT_EQ(GoogleOAuthConfiguration::find(user.path() + "/none", Resources(user.path())),
              config(clientB, "sb"));
}

// The user's configuration folder with a client file already in it, and files to choose from.
class ClientFileInstall : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        put(installed, desktopA);
    }

    // Files to choose from lie beside the config folder, not in it, so a listing of that folder
    // shows just what install() left there.
    QString source(const QString& name) const { return QDir(files.path()).filePath(name); }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    QTemporaryDir files;
    QString folder = QDir(files.path()).filePath("config/pallimar");
    QString installed = QDir(folder).filePath("GoogleOAuth.json");
};

TEST_F(ClientFileInstall, AFileThatIsNoDesktopClientChangesNothing) {
    // 100 << 10 is 102,400 blanks in front of a valid client. JSON allows leading blanks, so only
    // the size can be the reason for refusal, and the expected message is the one for a file that
    // could not be read.
    put(source("huge.json"), QByteArray(100 << 10, ' ') + desktopB);
    QDir(files.path()).mkpath("folder.json");
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here. An install() that opened it that way would hang this test.
    ASSERT_EQ(mkfifo(source("fifo.json").toUtf8().constData(), 0600), 0);
    // The link leads to a file that is never made.
    ASSERT_TRUE(QFile::link(source("missing.json"), source("dangling.json")));
    // The cases fall into two groups with different messages: files whose content was read but
    // holds no desktop client, and files that could not be read. A client wrapped in "web" belongs
    // to the first group, because only "installed" is a known wrapper.
    const struct {
        const char* name;
        std::optional<QByteArray> content; // none: made above
        // The start of the Polish message with its %1 still in place; the path is checked
        // separately, in the details.
        const char* description;
    } cases[] = {
        {"no-secret.json", R"({"installed":{"client_id":"5678-def.apps.googleusercontent.com"}})",
         "Plik %1 nie jest plikiem klienta"},
        {"empty-secret.json", R"({"client_id":"5678-def.apps.googleusercontent.com","client_secret":""})",
         "Plik %1 nie jest plikiem klienta"},
        {"web-client.json",
         R"({"web":{"client_id":"5678-def.apps.googleusercontent.com","client_secret":"s"}})",
         "Plik %1 nie jest plikiem klienta"},
        {"short-id.json", R"({"client_id":"a.apps.googleusercontent.com","client_secret":"s"})",
         "Plik %1 nie jest plikiem klienta"},
        {"not-json.json", "client_id=5678", "Plik %1 nie jest plikiem klienta"},
        {"huge.json", std::nullopt, "Nie udało się odczytać pliku %1"},
        {"folder.json", std::nullopt, "Nie udało się odczytać pliku %1"},
        {"fifo.json", std::nullopt, "Nie udało się odczytać pliku %1"},
        {"dangling.json", std::nullopt, "Nie udało się odczytać pliku %1"},
        {"absent.json", std::nullopt, "Nie udało się odczytać pliku %1"},
    };
    for (const auto& c : cases) {
        if (c.content)
            put(source(c.name), *c.content);
        const Result<GoogleOAuthConfiguration> result =
            GoogleOAuthConfiguration::install(source(c.name), folder);
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().description.startsWith(QString::fromUtf8(c.description)))
            << c.name << ": " << result.error().description.toStdString();
        // value(0) gives an empty string when there are no details, so the check fails instead of
        // reading past the end of the list.
        EXPECT_TRUE(result.error().details.value(0).endsWith(c.name)) << c.name;
        EXPECT_EQ(contentOf(installed), desktopA) << c.name;
        // Hidden entries are listed too, so a temporary file left over from a refused copy would
        // show.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"GoogleOAuth.json"})
            << c.name;
    }
}

TEST_F(ClientFileInstall, ADesktopClientIsCopiedAsAPrivateFileOfItsOwn) {
    const Result<GoogleOAuthConfiguration> clientBInstalled = *config(clientB, "sb");
    put(source("client_secret_5678.json"), desktopB);
    ASSERT_TRUE(QFile::link(source("client_secret_5678.json"), source("linked.json")));
    // A link where the copy goes is replaced; the file it led to is not the program's to write.
    put(source("dotfiles.json"), "kept");
    // QFile::link() does not replace an existing file, so the client from SetUp() has to go before
    // the link can take its place.
    ASSERT_TRUE(QFile::remove(installed));
    ASSERT_TRUE(QFile::link(source("dotfiles.json"), installed));
    // The first round replaces the link to dotfiles.json. The second replaces the regular file
    // left by the first, and its source is itself reached through a link.
    for (const char* chosen : {"client_secret_5678.json", "linked.json"}) {
        EXPECT_EQ(GoogleOAuthConfiguration::install(source(chosen), folder), clientBInstalled) << chosen;
        const QFileInfo copy(installed);
        EXPECT_FALSE(copy.isSymLink()) << chosen;
        EXPECT_EQ(contentOf(installed), desktopB) << chosen;
        // The word struct is needed because the function stat() hides the type of the same name.
        struct stat status {};
        ASSERT_EQ(stat(installed.toUtf8().constData(), &status), 0);
        // The mask drops the bits for the file type and keeps the permissions; 0600 lets the owner
        // read and write and gives the others nothing.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << chosen;
        EXPECT_EQ(GoogleOAuthConfiguration::inFolder(folder), config(clientB, "sb")) << chosen;
    }
    // Writing through the link would have put desktopB into this file.
    EXPECT_EQ(contentOf(source("dotfiles.json")), "kept");
    EXPECT_TRUE(QFileInfo(source("linked.json")).isSymLink()) << "the chosen file is only read";

    // A folder that does not exist yet is made, private to the user.
    const QString fresh = QDir(files.path()).filePath("new-config/pallimar");
    // Neither new-config nor the folder inside it exists yet, so both levels have to be made.
    EXPECT_EQ(GoogleOAuthConfiguration::install(source("linked.json"), fresh), clientBInstalled);
    EXPECT_EQ(contentOf(QDir(fresh).filePath("GoogleOAuth.json")), desktopB);
    // The read bits for the group and for others are picked out, and the remainder must be empty.
    EXPECT_EQ(QFileInfo(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
