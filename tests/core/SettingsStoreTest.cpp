#include "core/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WriteProtectedFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pallimar;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct stat entryOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    fakes::TempHome home;
    fakes::LogCapture log;
    QString path = JsonSettingsStore::defaultPath();
};

} // namespace

TEST_F(SettingsStoreTest, LivesInTheXdgConfigFolder) {
    EXPECT_EQ(path, home.configHome() + "/pallimar/settings.json");
}

TEST_F(SettingsStoreTest, TypedValuesRoundTripThroughTheFile) {
    auto store = JsonSettingsStore::open(path);
    EXPECT_FALSE(store->contains("palette"));
    ASSERT_TRUE(store->setText("palette", "ocean"));
    ASSERT_TRUE(store->setBoolean("gradient", false));
    ASSERT_TRUE(store->setStringList("googleCalendarSelection", {}));
    ASSERT_TRUE(store->setStringList("other", {"a@b", "zażółć"}));

    auto reopened = JsonSettingsStore::open(path);
    EXPECT_EQ(reopened->text("palette"), "ocean");
    EXPECT_EQ(reopened->boolean("gradient"), false);
    // An empty list is present, not absent: "chose nothing" differs from "never chose".
    EXPECT_TRUE(reopened->contains("googleCalendarSelection"));
    EXPECT_EQ(reopened->stringList("googleCalendarSelection"), QStringList());
    EXPECT_EQ(reopened->stringList("other"), QStringList({"a@b", "zażółć"}));

    ASSERT_TRUE(reopened->remove("palette"));
    EXPECT_FALSE(JsonSettingsStore::open(path)->contains("palette"));
}

TEST_F(SettingsStoreTest, WrongTypesReadAsAbsentAndSurviveOtherChanges) {
    const QByteArray stored =
        R"({"gradient": "yes", "palette": 7, "list": ["a", 1], "nested": {"x": [null]}})";
    writeAll(path, stored);
    auto store = JsonSettingsStore::open(path);
    EXPECT_TRUE(store->contains("gradient"));
    EXPECT_EQ(store->boolean("gradient"), std::nullopt);
    EXPECT_EQ(store->text("palette"), std::nullopt);
    EXPECT_EQ(store->stringList("list"), std::nullopt);
    EXPECT_EQ(store->text("missing"), std::nullopt);

    ASSERT_TRUE(store->setText("appearance", "dark"));
    QJsonObject expected = QJsonDocument::fromJson(stored).object();
    expected.insert("appearance", "dark");
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path)).object(), expected);
}

TEST_F(SettingsStoreTest, ACorruptFileGivesDefaultsAndIsKeptAsideBeforeTheNextWrite) {
    for (const QByteArray& bad :
         {QByteArray("{\"palette\": \"oce"), QByteArray("[1, 2]"), QByteArray("\xff\xfe")}) {
        SCOPED_TRACE(bad.toStdString());
        QDir(home.configHome() + "/pallimar").removeRecursively();
        writeAll(path, bad);
        auto store = JsonSettingsStore::open(path);
        EXPECT_FALSE(store->contains("palette"));
        EXPECT_EQ(readAll(path), bad) << "reading alone must not touch the file";

        ASSERT_TRUE(store->setText("palette", "forest"));
        EXPECT_EQ(readAll(path + ".corrupt"), bad);
        EXPECT_EQ(JsonSettingsStore::open(path)->text("palette"), "forest");
    }
    // A second corrupt file does not overwrite the first one kept aside.
    writeAll(path, "nonsense");
    ASSERT_TRUE(JsonSettingsStore::open(path)->setText("palette", "ocean"));
    EXPECT_EQ(readAll(path + ".corrupt.1"), "nonsense");
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheStoredFileAndTheValueForThisRun) {
    auto store = JsonSettingsStore::open(path);
    ASSERT_TRUE(store->setText("palette", "ocean"));
    const QByteArray before = readAll(path);

    const QString folder = QFileInfo(path).absolutePath();
    if (!fakes::WriteProtectedFolder::supported(folder))
        GTEST_SKIP() << "cannot write-protect a folder on this file system";
    Status written;
    {
        fakes::WriteProtectedFolder locked(folder);
        written = store->setText("palette", "forest");
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.error().description.isEmpty());
    EXPECT_EQ(store->text("palette"), "forest");
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.json"}));
}

// A FIFO would block the start for ever and a device never ends: only a regular file of a sane size is
// read; anything else is unreadable, gives the defaults and is set aside before the first write.
TEST_F(SettingsStoreTest, OnlyARegularFileOfSaneSizeIsRead) {
    const QByteArray name = QFile::encodeName(path);
    const struct {
        const char* what;
        std::function<void()> make;
        mode_t type;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); }, S_IFIFO},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0); }, S_IFLNK},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, S_IFDIR},
        {"17 MiB file",
         [&] {
             writeAll(path, "{}");
             ASSERT_EQ(::truncate(name.constData(), 17 << 20), 0);
         },
         S_IFREG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.configHome() + "/pallimar").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.configHome() + "/pallimar"));
        c.make();
        auto store = JsonSettingsStore::open(path);
        EXPECT_FALSE(store->contains("palette"));
        ASSERT_TRUE(store->setText("palette", "forest"));
        EXPECT_EQ(entryOf(path + ".corrupt").st_mode & S_IFMT, c.type);
        EXPECT_TRUE(S_ISREG(entryOf(path).st_mode));
        EXPECT_EQ(JsonSettingsStore::open(path)->text("palette"), "forest");
    }
}

// Any existing name is taken, a dangling link included: setting aside never writes through a link, and
// never replaces what is there.
TEST_F(SettingsStoreTest, SettingAsideNeverFollowsOrReplacesALink) {
    writeAll(path, "nonsense");
    const QString outside = home.path() + "/outside.json";
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path + ".corrupt").constData()),
        0);
    ASSERT_TRUE(JsonSettingsStore::open(path)->setText("palette", "ocean"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(QFileInfo(path + ".corrupt").symLinkTarget(), outside);
    EXPECT_EQ(readAll(path + ".corrupt.1"), "nonsense");
    EXPECT_EQ(JsonSettingsStore::open(path)->text("palette"), "ocean");
}

// The configuration folder is the user's: a settings file kept elsewhere through a link is written there,
// and the link stays.
TEST_F(SettingsStoreTest, ALinkedFileIsWrittenThroughItsLink) {
    const QString kept = home.path() + "/dotfiles/settings.json";
    writeAll(kept, R"({"palette": "ocean"})");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(kept, path));
    auto store = JsonSettingsStore::open(path);
    EXPECT_EQ(store->text("palette"), "ocean");
    ASSERT_TRUE(store->setText("palette", "forest"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(JsonSettingsStore::open(kept)->text("palette"), "forest");
}

// The file holds e-mail addresses (the calendar selection) and the user's own text: the folder is
// created 0700 and the file 0600 whatever the umask; a file the user made read-only is not written,
// whoever runs the program.
TEST_F(SettingsStoreTest, TheFolderAndTheFileAreTheUsersAlone) {
    const mode_t previous = ::umask(0);
    const QString folder = home.configHome() + "/pallimar";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(JsonSettingsStore::open(path)->setText("palette", "ocean"));
    EXPECT_EQ(entryOf(folder).st_mode & 07777, 0700u);
    EXPECT_EQ(entryOf(path).st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(JsonSettingsStore::open(path)->setText("palette", "forest"));
    EXPECT_EQ(entryOf(path).st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0400), 0);
    const QByteArray stored = readAll(path);
    const Status written = JsonSettingsStore::open(path)->setText("palette", "ocean");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().description, QStringLiteral("Plik ustawień %1 jest tylko do odczytu."));
    EXPECT_EQ(written.error().details, QStringList{path});
    EXPECT_EQ(readAll(path), stored);
    EXPECT_EQ(entryOf(path).st_mode & 07777, 0400u);
    ::umask(previous);
}

// Every change of a run with a read-only file is lost at the next start unless someone says so: the
// store reports the failure, and each change of it, until a write succeeds, which then keeps them all.
TEST_F(SettingsStoreTest, AFailedWriteIsReportedUntilAWriteSucceeds) {
    const auto store = JsonSettingsStore::open(path);
    int told = 0;
    store->onWriteErrorChanged = [&] { ++told; };
    ASSERT_TRUE(store->setText("palette", "ocean"));
    EXPECT_EQ(store->writeError(), std::nullopt);

    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), 0400), 0);
    EXPECT_FALSE(store->setText("palette", "forest"));
    EXPECT_FALSE(store->setText("appearance", "dark"));
    ASSERT_NE(store->writeError(), std::nullopt);
    EXPECT_EQ(store->writeError()->details, QStringList{path});
    EXPECT_EQ(told, 1);

    ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    ASSERT_TRUE(store->setBoolean("grainEnabled", false));
    EXPECT_EQ(store->writeError(), std::nullopt);
    EXPECT_EQ(told, 2);
    const auto reopened = JsonSettingsStore::open(path);
    EXPECT_EQ(reopened->text("palette"), "forest");
    EXPECT_EQ(reopened->text("appearance"), "dark");
}
