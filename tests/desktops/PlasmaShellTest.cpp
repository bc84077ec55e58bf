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
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Against a real plasmashell 5.27 on a headless kwin_wayland (one virtual output, Virtual-0),
// started by scripts/desktop-session.
namespace pallimar {
namespace {

using fakes::run;
using fakes::showsQuadrants;
using fakes::waitUntil;
using fakes::writeQuadrants;

// What KWin shows, through its screenshot interface: raw pixels written into a pipe once the
// reply is sent. Nothing when KWin refuses or writes nothing within a few seconds.
QImage kwinScreenshot() {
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

// Plasma's own scripting, asked directly: the image of every desktop containment.
QString imagesPlasmaKeeps() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << QStringLiteral(
        "var all = desktops(), images = [];\n"
        "for (var i = 0; i < all.length; ++i) {\n"
        "    all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
        "    images.push(all[i].wallpaperPlugin + \" \" + all[i].readConfig(\"Image\"));\n"
        "}\n"
        "print(images.join(\"\\n\"));\n");
    return QDBusConnection::sessionBus().call(call).arguments().value(0).toString().trimmed();
}

TEST(PlasmaShellTest, PlasmaShowsThePictureAndKeepsIt) {
    const QString size = qEnvironmentVariable("PALLIMAR_TEST_MONITORS");
    const Screen screen = fakes::makeScreen(QStringLiteral("Virtual-0"), size.section(u'x', 0, 0).toInt(),
                                            size.section(u'x', 1, 1).toInt());
    const QList<QColor> colors = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                  QColor(220, 220, 40)};
    const QString file =
        writeQuadrants(QDir(fakes::sessionFolder()).filePath(QStringLiteral("pictures")),
                       QStringLiteral("ekran-Virtual-0-a.png"), screen.frame.size().toSize(), colors);
    KdeDesktopPictures desktop{QDBusConnection::sessionBus()};
    ASSERT_TRUE(desktop.setPicture(screen, file));
    EXPECT_EQ(desktop.picture(screen), file);
    EXPECT_EQ(imagesPlasmaKeeps(),
              QStringLiteral("org.kde.image ") + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));

    // The panel sits along the bottom edge; the quadrants' middles are well above it.
    QImage shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = kwinScreenshot();
            return bool(showsQuadrants(shot, screen.frame.toRect(), colors));
        },
        std::chrono::seconds(60)))
        << showsQuadrants(shot, screen.frame.toRect(), colors).message();
    shot.save(QDir(fakes::sessionFolder()).filePath(QStringLiteral("kwin.png")));
}

// The scale KScreen reports for `output`.
double kscreenScale(const QString& output) {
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
    const QString output = QStringLiteral("Virtual-0");
    const QString size = qEnvironmentVariable("PALLIMAR_TEST_MONITORS");
    const QSize mode(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt());
    ASSERT_TRUE(run(QStringLiteral("kscreen-doctor"), {QStringLiteral("output.%1.scale.1.5").arg(output)}));
    ASSERT_TRUE(waitUntil([&] { return kscreenScale(output) == 1.5; }));
    EXPECT_EQ(waylandOutputPixels(
                  askWaylandOutputs(qEnvironmentVariable("WAYLAND_DISPLAY"), fakes::compositorAnswerMs)),
              (OutputPixels{{output, mode}}));

    QProcessEnvironment plasma;
    plasma.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    plasma.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    plasma.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    fakes::RunningProgram program(QStringLiteral("plasma"), QStringLiteral("UTC"), plasma);
    ASSERT_TRUE(
        waitUntil([&] { return program.newestWallpaper(output).has_value(); }, std::chrono::seconds(60)));
    const QString file = *program.newestWallpaper(output);
    EXPECT_EQ(QImageReader(file).size(), mode);
    // Plasma shows it, above its panel.
    QImage shot;
    const auto shown = [&] {
        shot = kwinScreenshot();
        return fakes::showsWithin(shot, QRect(0, 0, shot.width(), shot.height() * 9 / 10), file);
    };
    EXPECT_TRUE(waitUntil([&] { return bool(shown()); }, std::chrono::seconds(60))) << shown().message();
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
    QProcessEnvironment plasma;
    plasma.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    plasma.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    plasma.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    fakes::RunningProgram program(QStringLiteral("plasma-tray"), QStringLiteral("UTC"), plasma);
    std::optional<QString> item;
    ASSERT_TRUE(
        waitUntil([&] { return (item = fakes::programsTrayItem()).has_value(); }, std::chrono::seconds(60)))
        << "the item never reached Plasma's watcher";
    EXPECT_EQ(fakes::trayItemProperty(*item, QStringLiteral("ItemIsMenu")), QVariant(true));
    EXPECT_EQ(fakes::trayItemProperty(*item, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/MenuBar"));
    // The wallpaper settles first, so that only a window could change the screen.
    ASSERT_TRUE(waitUntil([&] { return program.newestWallpaper(QStringLiteral("Virtual-0")).has_value(); },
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
