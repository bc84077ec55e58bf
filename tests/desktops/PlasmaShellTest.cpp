#include "DesktopTesting.h"
#include "RunningProgram.h"
#include "support/FakeScreenSource.h"

#include "app/linux/KdeDesktopPictures.h"
#include "app/linux/WaylandOutputs.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Against a real plasmashell (5.27 or 6.3) on a headless kwin_wayland, started by
// scripts/desktop-session: on KWin's virtual outputs Virtual-0, Virtual-1…, or for Plasma 6 where
// there is no render node nested in a headless sway, outputs WL-0, WL-1….
namespace pallimar {
namespace {

using fakes::run;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

// What KWin shows, through its screenshot interface: raw pixels written into a pipe once the
// reply is sent. Nothing when KWin refuses or writes nothing within a few seconds.
QImage kwinScreenshot() {
    // Nested in a headless sway (Plasma 6 without a render node): KWin's windows, as sway shows them.
    if (const QString outer = qEnvironmentVariable("PALLIMAR_TEST_SCREEN_DISPLAY"); !outer.isEmpty()) {
        QProcess grim;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), outer);
        grim.setProcessEnvironment(environment);
        grim.start(QStringLiteral("grim"), {QStringLiteral("-")});
        if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
            return {};
        return QImage::fromData(grim.readAllStandardOutput(), "PNG");
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    ::close(ends[1]);
    QByteArray data;
    char buffer[65536];
    for (int waited = 0; waited < 10000;) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN) {
            pollfd readable{ends[0], POLLIN, 0};
            ::poll(&readable, 1, 100);
            waited += 100;
        } else {
            break;
        }
    }
    ::close(ends[0]);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << "KWin's screenshot: " << reply.errorMessage().toStdString();
        return {};
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    if (data.size() < qsizetype(stride) * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format).copy();
}

// What a script run by Plasma's own scripting prints.
QString plasmaPrints(const QString& script) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    return QDBusConnection::sessionBus().call(call).arguments().value(0).toString().trimmed();
}

// Plasma's own scripting, asked directly: "SCREEN PLUGIN IMAGE" for every desktop containment, of
// every activity (Plasma 6's desktops() gives those of the activity shown, and those of the others
// no screen but the one their settings keep).
QStringList imagesPlasmaKeeps() {
    const QString script = QStringLiteral(
        "var all = [], images = [], ids = activities();\n"
        "for (var a = 0; a < ids.length; ++a) {\n"
        "    var some = desktopsForActivity(ids[a]);\n"
        "    for (var i = 0; i < some.length; ++i) all.push(some[i]);\n"
        "}\n"
        "for (var i = 0; i < all.length; ++i) {\n"
        "    all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
        "    var screen = all[i].screen;\n"
        "    if (screen < 0) {\n"
        "        all[i].currentConfigGroup = [];\n"
        "        screen = all[i].readConfig(\"lastScreen\", -1);\n"
        "        all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
        "    }\n"
        "    images.push(screen + \" \" + all[i].wallpaperPlugin + \" \" + all[i].readConfig(\"Image\"));\n"
        "}\n"
        "print(images.join(\"\\n\"));\n");
    QStringList images = plasmaPrints(script).split(u'\n', Qt::SkipEmptyParts);
    images.sort();
    return images;
}

QDBusMessage activityCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.ActivityManager"), QStringLiteral("/ActivityManager/Activities"),
        QStringLiteral("org.kde.ActivityManager.Activities"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// KWin's outputs, left to right, all of the first size given.
QString outputName(qsizetype index) {
    return qEnvironmentVariable("PALLIMAR_TEST_OUTPUT_PREFIX") + QString::number(index);
}

QList<Screen> plasmaScreens() {
    const QString size = qEnvironmentVariable("PALLIMAR_TEST_MONITORS").section(u',', 0, 0);
    const int width = size.section(u'x', 0, 0).toInt();
    const int height = size.section(u'x', 1, 1).toInt();
    QList<Screen> screens;
    for (qsizetype i = 0, count = qEnvironmentVariable("PALLIMAR_TEST_MONITORS").count(u',') + 1; i < count;
         ++i)
        screens.append(fakes::makeScreen(outputName(i), width, height, 1, i * width));
    return screens;
}

const QList<QList<QColor>> palettes = {
    {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 40)},
    {QColor(30, 200, 200), QColor(200, 30, 200), QColor(120, 60, 0), QColor(240, 240, 240)},
};

// Each screen its own picture, on every activity: Plasma 6 takes the shown one through its own
// method, the others (and all of Plasma 5's) through a script.
TEST(PlasmaShellTest, PlasmaShowsEachScreensPictureOnEveryActivity) {
    const QList<Screen> screens = plasmaScreens();
    // A second activity, as a user makes one: Plasma gives it a desktop of its own on every screen.
    const QDBusMessage added = activityCall(QStringLiteral("AddActivity"), {QStringLiteral("Zweite")});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const QString second = added.arguments().value(0).toString();
    const QString first = activityCall(QStringLiteral("CurrentActivity")).arguments().value(0).toString();
    // Plasma 6 makes an activity's desktops when it is first shown.
    ASSERT_EQ(activityCall(QStringLiteral("SetCurrentActivity"), {second}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return imagesPlasmaKeeps().size() == 2 * screens.size(); }))
        << imagesPlasmaKeeps().join(u'|').toStdString();
    ASSERT_EQ(activityCall(QStringLiteral("SetCurrentActivity"), {first}).type(), QDBusMessage::ReplyMessage);

    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    QStringList files, expected;
    for (const Screen& screen : screens) {
        const qsizetype i = files.size();
        files.append(writeQuadrants(QDir(fakes::sessionFolder()).filePath(QStringLiteral("pictures")),
                                    QStringLiteral("ekran-%1-a.png").arg(screen.displayNumber.value()),
                                    screen.frame.size().toSize(), palettes[i % 2]));
        ASSERT_TRUE(desktop.setPicture(screen, files.back()));
        const QString kept = QStringLiteral("%1 org.kde.image %2")
                                 .arg(i)
                                 .arg(QUrl::fromLocalFile(files.back()).toString(QUrl::FullyEncoded));
        expected << kept << kept;
    }
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_EQ(desktop.picture(screens[i]), files[i]) << screens[i].displayNumber.value().toStdString();
    EXPECT_EQ(imagesPlasmaKeeps(), expected);

    // The panel sits along the bottom edge; the quadrants' middles are well above it.
    QImage shot;
    const auto showsEach = [&] {
        shot = kwinScreenshot();
        for (qsizetype i = 0; i < screens.size(); ++i)
            if (!showsQuadrants(shot, screens[i].frame.toRect(), palettes[i % 2]))
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(showsEach, std::chrono::seconds(60)))
        << showsQuadrants(shot, screens[0].frame.toRect(), palettes[0]).message();
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin.png")));

    // The other activity shows the same pictures. Its first showing loads its desktops and their
    // wallpapers from nothing, which takes as long as the first picture did on a busy machine.
    ASSERT_EQ(activityCall(QStringLiteral("SetCurrentActivity"), {second}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil(showsEach, std::chrono::seconds(60)))
        << showsQuadrants(shot, screens[0].frame.toRect(), palettes[0]).message();
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin-second-activity.png")));
}

// The real program's calendar, each screen's own, above the panel.
TEST(PlasmaShellTest, TheProgramShowsItsCalendarOnEveryScreen) {
    fakes::RunningProgram program(QStringLiteral("plasma"), QStringLiteral("UTC"),
                                  fakes::waylandSession(QStringLiteral("KDE")));
    const KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    QImage shot;
    for (const Screen& screen : plasmaScreens()) {
        ASSERT_TRUE(
            waitUntil([&] { return program.newestWallpaper(screen.displayNumber.value()).has_value(); },
                      std::chrono::seconds(60)))
            << screen.displayNumber.value().toStdString();
        const QString file = *program.newestWallpaper(screen.displayNumber.value());
        EXPECT_EQ(QImageReader(file).size(), screen.frame.size().toSize());
        EXPECT_TRUE(waitUntil([&] { return desktop.picture(screen) == file; })) << file.toStdString();
        const QRect area = screen.frame.toRect();
        const auto shown = [&] {
            shot = kwinScreenshot();
            return fakes::showsWithin(shot.copy(area), QRect(0, 0, area.width(), area.height() * 9 / 10),
                                      file);
        };
        EXPECT_TRUE(waitUntil([&] { return bool(shown()); }, std::chrono::seconds(60))) << shown().message();
    }
    // Kept with the session (PALLIMAR_KEEP_SESSION=1) to be looked at.
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin-program.png")));
}

// The scale KScreen reports for `output`.
double kscreenScale(const QString& output) {
    // If the command fails or the output is not listed, the result is 0, which is no real scale,
    // so a caller that polls simply tries again.
    const auto answer = run(QStringLiteral("kscreen-doctor"), {QStringLiteral("-j")});
    const QJsonArray outputs = QJsonDocument::fromJson(answer.value_or(QString()).toUtf8())
                                   .object()
                                   .value(QStringLiteral("outputs"))
                                   .toArray();
    for (const QJsonValue value : outputs)
        if (value.toObject().value(QStringLiteral("name")).toString() == output)
            return value.toObject().value(QStringLiteral("scale")).toDouble();
    return 0;
}

// Run on its own: it leaves the output at scale 1.5, where Qt sees 1067x667 at ratio 2. The whole
// program renders the output's own 1600x1000 all the same, and Plasma shows that file.
TEST(PlasmaShellTest, TheProgramRendersTheOutputsPixelsAtAFractionalScale) {
    const QString output = outputName(0);
    const QString size = qEnvironmentVariable("PALLIMAR_TEST_MONITORS");
    const QSize mode(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt());
    ASSERT_TRUE(run(QStringLiteral("kscreen-doctor"), {QStringLiteral("output.%1.scale.1.5").arg(output)}));
    ASSERT_TRUE(waitUntil([&] { return kscreenScale(output) == 1.5; }));
    EXPECT_EQ(waylandOutputPixels(
                  askWaylandOutputs(qEnvironmentVariable("WAYLAND_DISPLAY"), fakes::compositorAnswerMs)),
              (OutputPixels{{output, mode}}));
    // KScreen answers for KWin; Plasma takes the scale later, seconds later on a busy machine. A
    // picture handed to it before then can stay laid out for the unscaled output, 1600x1000 on the
    // 1067x667 screen, showing only its top left corner. Nested, the screen is not judged (below).
    const QString scaled =
        QStringLiteral("%1x%2").arg(qRound(mode.width() / 1.5)).arg(qRound(mode.height() / 1.5));
    const auto plasmaScreenSize = [] {
        return plasmaPrints(QStringLiteral("var g = screenGeometry(0); print(g.width + \"x\" + g.height);"));
    };
    if (!qEnvironmentVariableIsSet("PALLIMAR_TEST_SCREEN_DISPLAY")) {
        ASSERT_TRUE(waitUntil([&] { return plasmaScreenSize() == scaled; }, std::chrono::seconds(60)))
            << "Plasma's screen stays " << plasmaScreenSize().toStdString();
    }

    fakes::RunningProgram program(QStringLiteral("plasma"), QStringLiteral("UTC"),
                                  fakes::waylandSession(QStringLiteral("KDE")));
    ASSERT_TRUE(
        waitUntil([&] { return program.newestWallpaper(output).has_value(); }, std::chrono::seconds(60)));
    const QString file = *program.newestWallpaper(output);
    EXPECT_EQ(QImageReader(file).size(), mode);
    const QString kept =
        QStringLiteral("0 org.kde.image ") + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    EXPECT_TRUE(waitUntil([&] { return imagesPlasmaKeeps().contains(kept); }))
        << imagesPlasmaKeeps().join(u'|').toStdString();
    // Nested, KWin draws a scaled output into a corner of its window, and shows the default picture
    // there: what is on screen can be judged only on KWin's own outputs.
    if (qEnvironmentVariableIsSet("PALLIMAR_TEST_SCREEN_DISPLAY"))
        GTEST_SKIP() << "nested KWin does not draw a scaled output whole";
    // Plasma shows it, above its panel.
    QImage shot;
    const auto shown = [&] {
        shot = kwinScreenshot();
        return fakes::showsWithin(shot, QRect(0, 0, shot.width(), shot.height() * 9 / 10), file);
    };
    // Plasma's screen size tells a picture laid out too big from a screenshot cut too small.
    EXPECT_TRUE(waitUntil([&] { return bool(shown()); }, std::chrono::seconds(60)))
        << shown().message() << "; Plasma's screen is " << plasmaScreenSize().toStdString();
    // Kept with the session (PALLIMAR_KEEP_SESSION=1) to be looked at.
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin-scaled.png")));
}

// Pixels that differ between two screenshots within `area`.
int changedPixels(const QImage& before, const QImage& after, QRect area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// Plasma sends a left click to the item as Activate unless the item says it is a menu; either way
// the panel must end up drawing the menu, and nothing may open as a window of its own (on Wayland
// the program cannot place a popup at the panel: Qt would show it as a top-level window).
TEST(PlasmaShellTest, ALeftClickOnTheTrayItemOpensNoWindow) {
    const QProcessEnvironment plasma = fakes::waylandSession(QStringLiteral("KDE"));
    fakes::RunningProgram program(QStringLiteral("plasma-tray"), QStringLiteral("UTC"), plasma);
    std::optional<QString> item;
    ASSERT_TRUE(
        waitUntil([&] { return (item = fakes::programsTrayItem()).has_value(); }, std::chrono::seconds(60)))
        << "the item never reached Plasma's watcher";
    EXPECT_EQ(fakes::trayItemProperty(*item, QStringLiteral("ItemIsMenu")), QVariant(true));
    EXPECT_EQ(fakes::trayItemProperty(*item, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/MenuBar"));
    // The wallpaper settles first, so that only a window could change the screen.
    ASSERT_TRUE(waitUntil([&] { return program.newestWallpaper(outputName(0)).has_value(); },
                          std::chrono::seconds(60)));
    waitUntil([] { return false; }, std::chrono::seconds(5));
    const QImage before = kwinScreenshot();
    ASSERT_FALSE(before.isNull());

    // What Plasma sends for a left click: the pointer's place on the panel.
    QDBusMessage activate = QDBusMessage::createMethodCall(
        item->section(u'/', 0, 0), u'/' + item->section(u'/', 1),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    activate << before.width() - 60 << before.height() - 20;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(activate);
    // Refused: Plasma then opens the item's menu itself, as for a right click.
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    waitUntil([] { return false; }, std::chrono::seconds(2));
    const QImage after = kwinScreenshot();
    const QRect aboveThePanel(0, 0, after.width(), after.height() * 9 / 10);
    EXPECT_LT(changedPixels(before, after, aboveThePanel),
              aboveThePanel.width() * aboveThePanel.height() / 400)
        << "something opened on the screen";
    after.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin-after-activate.png")));
}

} // namespace
} // namespace pallimar
