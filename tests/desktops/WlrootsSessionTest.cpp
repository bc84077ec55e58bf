#include "DesktopTesting.h"
#include "RunningProgram.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// The real program on a compositor with no wallpaper of its own (labwc, Wayfire), headless, one
// output HEADLESS-1, started by scripts/desktop-session: its own swaybg shows the picture.
namespace pallimar {
namespace {

using namespace std::chrono_literals;

QImage screenshot() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    if (!fakes::run(QStringLiteral("grim"), {QStringLiteral("-o"), QStringLiteral("HEADLESS-1"), file}))
        return {};
    return QImage(file);
}

TEST(WlrootsSession, TheProgramsSwaybgShowsTheFilePixelForPixel) {
    fakes::RunningProgram program(QStringLiteral("wlroots"), QStringLiteral("UTC"),
                                  fakes::waylandSession(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
    ASSERT_TRUE(fakes::waitUntil(
        [&] { return program.newestWallpaper(QStringLiteral("HEADLESS-1")).has_value(); }, 60s));
    const QString file = *program.newestWallpaper(QStringLiteral("HEADLESS-1"));
    // grim captures the output at its own pixels: the file is made at those. labwc draws its
    // pointer into the picture.
    QImage shot;
    EXPECT_TRUE(fakes::waitUntil(
        [&] { return bool(fakes::samePixels(shot = screenshot(), QImage(file), true)); }, 20s))
        << fakes::samePixels(shot, QImage(file), true).message() << " (" << QImageReader(file).size().width()
        << "x" << QImageReader(file).size().height() << ")";
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("grim.png")));
    // The swaybg outlives the program by design; the session ends here.
    QFile record(
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pallimar/swaybg.pid")));
    if (record.open(QIODevice::ReadOnly))
        ::kill(pid_t(record.readAll().split(' ').value(0).toLongLong()), SIGTERM);
}

} // namespace
} // namespace pallimar
