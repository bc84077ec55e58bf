#include "DesktopTesting.h"
#include "RunningProgram.h"

#include "app/linux/SwaybgDesktopPictures.h"
#include "app/linux/WaylandOutputs.h"

#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

// The real program on a real headless sway, which scripts/desktop-session starts with one output
// HEADLESS-1 at the settings the test's command line names. What the compositor shows is read back
// with grim, one output at a time, at the output's own pixels.
namespace pallimar {
namespace {

using fakes::run;
using fakes::RunningProgram;
using fakes::waitUntil;
using namespace std::chrono_literals;

QImage screenshot(const QString& output) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    if (!run(QStringLiteral("grim"), {QStringLiteral("-o"), output, file}))
        return {};
    return QImage(file);
}

::testing::AssertionResult outputShows(const QString& output, const QString& file) {
    const QImage shot = screenshot(output);
    return fakes::shows(shot, shot.rect(), file);
}

bool showsQuadrants(const QImage& shot, const QList<QColor>& colors) {
    return fakes::showsQuadrants(shot, shot.rect(), colors);
}

// The output's current mode, turned as the output is.
QSize currentPixels(const QString& output) {
    const auto answer = run(QStringLiteral("swaymsg"),
                            {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
    for (const QJsonValue value : QJsonDocument::fromJson(answer.value_or(QString()).toUtf8()).array()) {
        const QJsonObject o = value.toObject();
        if (o.value(QStringLiteral("name")).toString() != output)
            continue;
        const QJsonObject mode = o.value(QStringLiteral("current_mode")).toObject();
        const QSize size(mode.value(QStringLiteral("width")).toInt(),
                         mode.value(QStringLiteral("height")).toInt());
        const QString transform = o.value(QStringLiteral("transform")).toString();
        return transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270"))
                   ? size.transposed()
                   : size;
    }
    return {};
}

// The wallpaper of `output` is made at the output's pixels and is what the output shows.
void expectOwnPictureAtItsPixels(const RunningProgram& program, const QString& output) {
    ASSERT_TRUE(waitUntil([&] { return program.newestWallpaper(output).has_value(); }, 60s))
        << output.toStdString();
    const QString file = *program.newestWallpaper(output);
    EXPECT_EQ(QImageReader(file).size(), currentPixels(output)) << output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return bool(outputShows(output, file)); }, 20s))
        << outputShows(output, file).message();
}

QProcessEnvironment session(const char* desktop) {
    return fakes::waylandSession(QString::fromLatin1(desktop));
}

// Run at scale 1.5 (Qt sees 1066x666 at ratio 2): every step the user may take.
TEST(SwaySession, OwnPicturePerOutputEvenAfterReload) {
    RunningProgram program(QStringLiteral("sway"), QStringLiteral("UTC"), session("sway"));
    expectOwnPictureAtItsPixels(program, QStringLiteral("HEADLESS-1"));
    const QString first = *program.newestWallpaper(QStringLiteral("HEADLESS-1"));

    // sway's reload drops backgrounds set at run time; the program puts its own back.
    ASSERT_TRUE(run(QStringLiteral("swaymsg"), {QStringLiteral("reload")}));
    EXPECT_TRUE(waitUntil([&] { return bool(outputShows(QStringLiteral("HEADLESS-1"), first)); }, 10s))
        << outputShows(QStringLiteral("HEADLESS-1"), first).message();

    ASSERT_TRUE(run(QStringLiteral("swaymsg"), {QStringLiteral("create_output")}));
    expectOwnPictureAtItsPixels(program, QStringLiteral("HEADLESS-2"));
    EXPECT_TRUE(outputShows(QStringLiteral("HEADLESS-1"), first));
    EXPECT_TRUE(program.running());
}

// Run at scale 1: the screen is the file, pixel for pixel. At a fractional scale it is not, with
// sway 1.7 and swaybg 1.2.0 as with sway 1.10 and swaybg 1.2.1: swaybg knows no fractional scale,
// draws at the next whole buffer scale, and sway shrinks that (at 1920x1080 and 1.5, 98% of the
// pixels grim captures differ from the file).
TEST(SwaySession, TheScreenIsTheFilePixelForPixel) {
    RunningProgram program(QStringLiteral("exact"), QStringLiteral("UTC"), session("sway"));
    expectOwnPictureAtItsPixels(program, QStringLiteral("HEADLESS-1"));
    const QString file = *program.newestWallpaper(QStringLiteral("HEADLESS-1"));
    const QImage shot = screenshot(QStringLiteral("HEADLESS-1"));
    EXPECT_TRUE(fakes::samePixels(shot, QImage(file)));
    // Kept with the session (PALLIMAR_KEEP_SESSION=1) to be looked at.
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("grim-exact.png")));
}

// Run at scale 1 and with a turned output: only the size and the screen.
TEST(SwaySession, PictureAtTheOutputsPixels) {
    RunningProgram program(QStringLiteral("pixels"), QStringLiteral("UTC"), session("sway"));
    expectOwnPictureAtItsPixels(program, QStringLiteral("HEADLESS-1"));
}

// Run at scale 1.5 (after a second output came) and turned: the compositor's own answer over
// Wayland, with sway's IPC out of reach, is each output's current mode as sway's IPC tells it.
// The windows sway holds whose app id is `appId`, as its tree lists them: their titles.
QStringList windowsOf(const QString& appId) {
    const auto tree = run(QStringLiteral("swaymsg"),
                          {QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")});
    QStringList titles;
    QList<QJsonObject> pending{QJsonDocument::fromJson(tree.value_or(QString()).toUtf8()).object()};
    while (!pending.isEmpty()) {
        const QJsonObject node = pending.takeFirst();
        if (node.value(QStringLiteral("app_id")).toString() == appId)
            titles.append(node.value(QStringLiteral("name")).toString());
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                pending.append(child.toObject());
    }
    return titles;
}

// Run from the build tree, with no desktop entry installed, the window names itself as people read
// the program's name, not by a reverse-DNS identifier nobody installed an entry for.
TEST(SwaySession, WindowWithoutATrayNamesItselfFromTheBuildTree) {
    RunningProgram program(QStringLiteral("app-id"), QStringLiteral("UTC"), session("sway"));
    ASSERT_TRUE(
        waitUntil([&] { return program.newestWallpaper(QStringLiteral("HEADLESS-1")).has_value(); }, 60s));
    ASSERT_TRUE(program.launchAgain()); // a bare sway has no tray: the window is the way in
    QStringList windows;
    ASSERT_TRUE(waitUntil([&] { return !(windows = windowsOf(QStringLiteral("Pallimar"))).isEmpty(); }, 40s))
        << "no window with the app id Pallimar";
    EXPECT_EQ(windows, QStringList{QStringLiteral("Pallimar")});
    // Tiled to the whole output, kept with the session (PALLIMAR_KEEP_SESSION=1) to be looked at.
    waitUntil([] { return false; }, 1500ms);
    screenshot(QStringLiteral("HEADLESS-1"))
        .save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("sway-window.png")));
}

TEST(SwaySession, WaylandOutputsAreTheCurrentModes) {
    OutputPixels expected;
    const auto outputs = run(QStringLiteral("swaymsg"),
                             {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
    for (const QJsonValue output : QJsonDocument::fromJson(outputs.value_or(QString()).toUtf8()).array()) {
        const QString name = output.toObject().value(QStringLiteral("name")).toString();
        expected.insert(name, currentPixels(name));
    }
    ASSERT_FALSE(expected.isEmpty());
    qunsetenv("SWAYSOCK");
    const OutputPixels answer = waylandOutputPixels(
        askWaylandOutputs(qEnvironmentVariable("WAYLAND_DISPLAY"), fakes::compositorAnswerMs));
    EXPECT_EQ(answer, expected);
    // As the program asks where swaymsg cannot reach sway.
    EXPECT_EQ(outputPixelQuery(DesktopKind::Sway, QStringLiteral("wayland"))(), expected);
}

// A compositor the program knows no IPC of (river here, played by sway): its own swaybg shows the
// picture, survives the program, and is taken over by the next run; someone else's swaybg is left alone.
TEST(SwaySession, OwnSwaybgWhereTheCompositorHasNoWallpaper) {
    QTemporaryDir dir;
    QImage red(64, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("theirs.png"))));
    qint64 theirs = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("swaybg"),
                                        {QStringLiteral("-o"), QStringLiteral("HEADLESS-2"),
                                         QStringLiteral("-i"), dir.filePath(QStringLiteral("theirs.png"))},
                                        QString(), &theirs));

    QProcessEnvironment river = session("river");
    river.insert(QStringLiteral("SWAYSOCK"), QString());
    const QString pidFile =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pallimar/swaybg.pid"));
    QString file;
    QByteArray ours;
    {
        RunningProgram program(QStringLiteral("river"), QStringLiteral("UTC"), river);
        expectOwnPictureAtItsPixels(program, QStringLiteral("HEADLESS-1"));
        file = *program.newestWallpaper(QStringLiteral("HEADLESS-1"));
        QFile record(pidFile);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        ours = record.readAll();
        program.crash();
        QThread::msleep(500);
        EXPECT_TRUE(outputShows(QStringLiteral("HEADLESS-1"), file)) << "the picture outlives the program";
    }
    {
        RunningProgram again(QStringLiteral("river"), QStringLiteral("UTC"), river);
        EXPECT_TRUE(
            waitUntil([&] { return again.newestWallpaper(QStringLiteral("HEADLESS-1")).has_value(); }, 60s));
        QThread::msleep(3000);
        QFile record(pidFile);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_EQ(record.readAll(), ours) << "the running swaybg already shows this picture: it is adopted";
        EXPECT_TRUE(outputShows(QStringLiteral("HEADLESS-1"), file));
    }
    EXPECT_EQ(::kill(pid_t(theirs), 0), 0) << "someone else's swaybg keeps running";
    ::kill(pid_t(theirs), SIGTERM);
    ::kill(pid_t(ours.split(' ').value(0).toLongLong()), SIGTERM);
}

// Replacing one picture by another never shows the bare background in between.
TEST(SwaySession, SwaybgHandsOverWithoutABareFrame) {
    QTemporaryDir dir;
    const QList<QColor> a = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    const QList<QColor> b = {Qt::cyan, Qt::magenta, Qt::darkGreen, Qt::darkBlue};
    const QString first = fakes::writeQuadrants(dir.path(), QStringLiteral("a.png"), QSize(1600, 1000), a);
    const QString second = fakes::writeQuadrants(dir.path(), QStringLiteral("b.png"), QSize(1600, 1000), b);
    const Screen output{
        QRectF(0, 0, 1600, 1000), 1, QStringLiteral("HEADLESS-1"), QStringLiteral("headless"), {}};
    SwaybgDesktopPictures pictures(dir.filePath(QStringLiteral("runtime")));
    ASSERT_TRUE(pictures.setPicture(output, first));
    ASSERT_TRUE(waitUntil([&] { return bool(showsQuadrants(screenshot(QStringLiteral("HEADLESS-1")), a)); }));

    // grim takes screenshots as fast as it can while the next swaybg takes over.
    QProcess shots;
    shots.setWorkingDirectory(dir.path());
    shots.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("i=0; while [ ! -e stop ]; do i=$((i+1)); grim -o HEADLESS-1 shot-$i.png; done")});
    QThread::msleep(300);
    ASSERT_TRUE(pictures.setPicture(output, second));
    EXPECT_TRUE(waitUntil([&] { return showsQuadrants(screenshot(QStringLiteral("HEADLESS-1")), b); }));
    // The shot being taken now may have begun before the hand-over; the one after it shows its end.
    const auto shotCount = [&] { return QDir(dir.path()).entryList({QStringLiteral("shot-*.png")}).size(); };
    const qsizetype shotsBefore = shotCount();
    EXPECT_TRUE(waitUntil([&] { return shotCount() >= shotsBefore + 2; }));
    QFile(dir.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(shots.waitForFinished(10000));

    const QFileInfoList taken = QDir(dir.path()).entryInfoList({QStringLiteral("shot-*.png")}, QDir::Files);
    EXPECT_GE(taken.size(), 2);
    int showingSecond = 0;
    for (const QFileInfo& shot : taken) {
        const QImage image(shot.absoluteFilePath());
        const bool isFirst = showsQuadrants(image, a);
        const bool isSecond = showsQuadrants(image, b);
        EXPECT_TRUE(isFirst || isSecond) << shot.fileName().toStdString() << " shows neither picture";
        showingSecond += isSecond;
    }
    EXPECT_GE(showingSecond, 1);
    EXPECT_LT(showingSecond, taken.size());
    QFile record(dir.filePath(QStringLiteral("runtime/swaybg.pid")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    ::kill(pid_t(record.readAll().split(' ').value(0).toLongLong()), SIGTERM);
}

} // namespace
} // namespace pallimar
