/*
 * Sets pictures through LxqtDesktopPictures on a live desktop and judges them by what the root
 * window shows, not just by what picture reads back. QtScreenSource supplies the monitors. One
 * test swaps the settings file for a FIFO, and the shared contract then runs with the session's
 * real settings file. Drawing happens in another process after setPicture returns, so the screen
 * is polled.
 */
#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"

#include "app/linux/LxqtDesktopPictures.h"
#include "app/linux/QtScreenSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

// Against a real pcmanfm-qt desktop on Xvfb (one monitor, 1600x1000), started by
// scripts/desktop-session.
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

TEST(LxqtTest, TheDesktopShowsThePictureAndItsSettingsKeepIt) {
    QtScreenSource source;
    const QDir session(fakes::sessionFolder());
    LxqtDesktopPictures desktop(source, session.filePath(QStringLiteral("pictures/spanned")),
                                LxqtDesktopPictures::sessionSettingsFile());
    const Screen screen = source.screens().value(0);
    // Four different colours make a picture that is shifted, flipped or shown on part of the
    // screen fail the check; the file has the monitor's exact size.
    const QList<QColor> colors = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                  QColor(220, 220, 40)};
    const QString file = writeQuadrants(session.filePath(QStringLiteral("pictures")),
                                        QStringLiteral("ekran-screen-a.png"), QSize(1600, 1000), colors);
    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(desktop.picture(screen), file);
    // Polls because the desktop repaints in its own time. On failure the message comes from a
    // fresh grab, not from the last one polled.
    EXPECT_TRUE(waitUntil([&] {
        return bool(showsQuadrants(grabRootWindow(), QRect(0, 0, 1600, 1000), colors));
    })) << showsQuadrants(grabRootWindow(), QRect(0, 0, 1600, 1000), colors).message();
    // Saved even when the expectation above failed, as EXPECT does not end the test.
    grabRootWindow().save(session.filePath(QStringLiteral("lxqt.png")));
}

// pcmanfm-qt's settings are read only from a regular file: a FIFO in their place holds nothing up.
TEST(LxqtTest, ReadsItsSettingsOnlyFromARegularFile) {
    QtScreenSource source;
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("settings.conf"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does here, so a plain open in picture would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    const LxqtDesktopPictures desktop(source, folder.filePath(QStringLiteral("spanned")), settings);
    // Settings that cannot be read count as no known picture.
    EXPECT_EQ(desktop.picture(source.screens().value(0)), std::nullopt);
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;

// Takes the one-screen contract alone, since the session has a single monitor.
INSTANTIATE_TEST_SUITE_P(Live, DesktopPicturesContract,
                         testing::Values(DesktopPicturesBackend{
                             "Lxqt",
                             [] {
                                 // Holds the screen source beside the folder because
                                 // LxqtDesktopPictures is built on a reference to it; passing the
                                 // environment to the subject keeps both alive.
                                 struct Environment {
                                     QTemporaryDir folder;
                                     QtScreenSource screens;
                                 };
                                 auto environment = std::make_shared<Environment>();
                                 // Spanned pictures go to the temporary folder, but the settings
                                 // are those of the running session, so these tests change its
                                 // real wallpaper.
                                 return DesktopPicturesSubject{
                                     std::make_unique<LxqtDesktopPictures>(
                                         environment->screens,
                                         environment->folder.filePath(QStringLiteral("spanned")),
                                         LxqtDesktopPictures::sessionSettingsFile()),
                                     environment->screens.screens(), environment->folder.path(), true,
                                     environment};
                             }}),
                         contract::backendName);

} // namespace
} // namespace pallimar
