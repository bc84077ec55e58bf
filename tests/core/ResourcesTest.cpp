/*
 * Checks that a resource is found only as an existing file in the exact folder asked for, and that
 * the program's resource root is derived from where its executable lies.
 */
#include "core/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallimar;

TEST(Resources, FindsFilesOnlyWhereTheyExist) {
    QTemporaryDir root;
    // mkpath also creates the parent textures folder, without which opening grain.png below would
    // fail.
    QDir(root.path()).mkpath("textures/grain.png.d");
    QFile grain(root.filePath("textures/grain.png"));
    ASSERT_TRUE(grain.open(QIODevice::WriteOnly));
    grain.close();
    const Resources resources(root.path());

    EXPECT_EQ(resources.file("grain", "png", "textures"), QDir(root.path()).filePath("textures/grain.png"));
    // Without a folder argument only the root itself is searched, not its subfolders.
    EXPECT_EQ(resources.file("grain", "png"), std::nullopt);
    EXPECT_EQ(resources.file("grain", "png", "missing"), std::nullopt);
    EXPECT_EQ(resources.file("grain.png", "d", "textures"), std::nullopt) << "a folder is not a resource";
}

TEST(Resources, TheProgramsFolderIsBesideItsBinFolder) {
    // cleanPath resolves the "..", so /x/bin/../share/pallimar becomes /x/share/pallimar.
    const QString expected = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/pallimar");
    EXPECT_EQ(Resources::forExecutable().root(), expected);
}
