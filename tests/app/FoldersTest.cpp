/*
 * Checks on a real file system, inside a temporary home, where wallpapers are stored and how their
 * folder and files are kept private. ensurePrivateFolder prepares the folder and writePrivateFile
 * then fills it; both return either success or an error that logText turns into words. Modes,
 * links and contents are read back from disk, so a successful return alone does not pass.
 */
#include "app/Folders.h"

#include "l10n/ErrorText.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pallimar {
namespace {

// Keeps set-user-ID, set-group-ID and sticky beside the permission bits, so a stray special bit
// also fails a comparison with 0700. stat follows links, and after a failed call the zeroed struct
// gives 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST(Folders, FollowTheDataHome) {
    fakes::TempHome home;
    EXPECT_EQ(libraryFolder(), home.dataHome());
    EXPECT_EQ(wallpaperFolder(), home.dataHome() + QStringLiteral("/Orvelle"));
}

// Wallpapers can show event titles: the folder and its files are the user's alone, whatever the
// umask, and an existing folder with a wider mode is narrowed.
TEST(Folders, WallpaperFolderAndFilesArePrivate) {
    fakes::TempHome home;
    // A umask of 0 takes nothing off a requested mode, so the 0700 and 0600 below must come from
    // the helpers themselves.
    const mode_t previous = ::umask(0);
    const QString folder = wallpaperFolder();
    ASSERT_TRUE(ensurePrivateFolder(folder).has_value());
    EXPECT_EQ(modeOf(folder), 0700u);
    const QString file = QDir(folder).filePath(QStringLiteral("ekran-1-ab.png"));
    ASSERT_TRUE(writePrivateFile(file, "first").has_value());
    ASSERT_TRUE(writePrivateFile(file, "second").has_value());
    EXPECT_EQ(modeOf(file), 0600u);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("second"));

    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(ensurePrivateFolder(folder).has_value());
    EXPECT_EQ(modeOf(folder), 0700u);
    ::umask(previous);
}

// A wallpaper folder that is a link is refused: its target keeps its mode, and no file is written
// through a link at a wallpaper's name.
TEST(Folders, NothingIsChangedThroughALink) {
    fakes::TempHome home;
    const QString target = QDir(home.path()).filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(home.dataHome()));
    ASSERT_TRUE(QFile::link(target, wallpaperFolder()));
    const auto refused = ensurePrivateFolder(wallpaperFolder());
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(logText(refused.error()).contains(QStringLiteral("symbolic link")));
    EXPECT_EQ(modeOf(target), 0755u);

    const QString folder = QDir(home.path()).filePath(QStringLiteral("own"));
    ASSERT_TRUE(ensurePrivateFolder(folder).has_value());
    const QString outside = QDir(target).filePath(QStringLiteral("planted.png"));
    const QString file = QDir(folder).filePath(QStringLiteral("ekran-1-ab.png"));
    // This link dangles: a write that followed it would create planted.png in the shared folder.
    // The write must still succeed, leaving a regular file in the link's place.
    ASSERT_TRUE(QFile::link(outside, file));
    ASSERT_TRUE(writePrivateFile(file, "picture").has_value());
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(Folders, FailuresSayWhatAndWhere) {
    fakes::TempHome home;
    // A regular file where a parent folder is needed makes both calls fail even for root, whom
    // permissions would not stop.
    const QString blocker = QDir(home.path()).filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto folder = ensurePrivateFolder(blocker + QStringLiteral("/Orvelle"));
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(logText(folder.error()).contains(blocker));
    const auto write = writePrivateFile(blocker + QStringLiteral("/x.png"), "data");
    ASSERT_FALSE(write.has_value());
    EXPECT_TRUE(logText(write.error()).contains(QStringLiteral("x.png")));
}

} // namespace
} // namespace pallimar
