/*
 * Checks the root window backend from outside, as another X client would see it: pixels are
 * grabbed from the root window, properties are read with xprop, and pixmaps are looked up over a
 * separate connection. The main test sets two pictures one after the other and follows the pixmap
 * named in _XROOTPMAP_ID from the first to the second, then lets a foreign value take its place.
 * The contract suite at the end runs the same backend on screens of its own.
 */
#include "DesktopPicturesContract.h"
#include "DesktopTesting.h"
#include "support/FakeScreenSource.h"

#include "app/linux/X11RootDesktopPictures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// Against Xvfb with no desktop at all (1600x1000): the root window shows the background.
namespace pallimar {
namespace {

using fakes::grabRootWindow;
using fakes::showsQuadrants;
using fakes::writeQuadrants;

bool pixmapExists(unsigned long pixmap) {
    // A connection of its own, so the answer comes from the server and not from anything the
    // backend holds.
    Display* display = XOpenDisplay(nullptr);
    // Xlib's default handler ends the program on an error, and asking about a freed pixmap is one.
    // With this handler XGetGeometry returns 0 instead. It stays set for the whole process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    const bool exists = XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) != 0;
    XCloseDisplay(display);
    return exists;
}

// xprop prints the id in hexadecimal after "0x"; the part behind it is parsed with base 16. An
// unset property prints no "0x" and gives no value.
std::optional<unsigned long> rootPixmap() {
    const auto value =
        fakes::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_XROOTPMAP_ID")});
    if (!value || !value->contains(QStringLiteral("0x")))
        return std::nullopt;
    return value->section(QStringLiteral("0x"), 1).trimmed().toULong(nullptr, 16);
}

TEST(X11RootTest, EachMonitorShowsItsPictureAtItsPlace) {
    const QString pictures = QDir(fakes::sessionFolder()).filePath(QStringLiteral("pictures"));
    const QList<QColor> leftColors = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250),
                                      QColor(250, 250, 0)};
    const QList<QColor> rightColors = {QColor(0, 250, 250), QColor(250, 0, 250), QColor(120, 60, 0),
                                       Qt::white};
    // Two monitors side by side on the one X screen, as RandR would arrange them.
    fakes::FakeScreenSource screens;
    const Screen left = fakes::makeScreen(QStringLiteral("DP-1"), 800, 1000, 1, 0);
    const Screen right = fakes::makeScreen(QStringLiteral("DP-2"), 800, 600, 1, 800);
    screens.list = {left, right};
    // Twice the monitor's size in the same proportions, 1600x2000 for 800x1000, so scaling crops
    // nothing and each colour fills its quarter.
    const QString leftFile =
        writeQuadrants(pictures, QStringLiteral("left.png"), QSize(1600, 2000), leftColors);
    const QString rightFile =
        writeQuadrants(pictures, QStringLiteral("right.png"), QSize(1600, 1200), rightColors);

    X11RootDesktopPictures desktop(screens);
    ASSERT_TRUE(desktop.setPicture(left, leftFile));
    // Remembered to show later that the second setPicture replaced this pixmap and freed it.
    const auto first = rootPixmap();
    ASSERT_TRUE(desktop.setPicture(right, rightFile));
    EXPECT_EQ(desktop.picture(left), leftFile);
    EXPECT_EQ(desktop.picture(right), rightFile);

    const QImage screen = grabRootWindow();
    // The second picture was drawn without losing the first: both are looked for in one grab, the
    // right one from x 800.
    EXPECT_TRUE(showsQuadrants(screen, QRect(0, 0, 800, 1000), leftColors));
    EXPECT_TRUE(showsQuadrants(screen, QRect(800, 0, 800, 600), rightColors));

    // The previous background was freed, the new one published under both names.
    ASSERT_TRUE(first);
    const auto second = rootPixmap();
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(pixmapExists(*first));
    EXPECT_TRUE(pixmapExists(*second));
    const auto esetroot =
        fakes::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("ESETROOT_PMAP_ID")});
    // Converted to hexadecimal without a prefix, the form in which it appears in xprop's output.
    EXPECT_TRUE(esetroot && esetroot->contains(QString::number(*second, 16)));

    // Another background setter took over: the screens no longer show ours.
    ASSERT_TRUE(fakes::run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_XROOTPMAP_ID"),
                            QStringLiteral("32x"), QStringLiteral("-set"), QStringLiteral("_XROOTPMAP_ID"),
                            QStringLiteral("0x1234")}));
    // 0x1234 is not the pixmap the backend published, so its remembered files no longer count.
    EXPECT_EQ(desktop.shownPicture(left), ShownPicture::other());
    // X keeps no file names: a new run of ours cannot tell what the root window shows.
    EXPECT_EQ(X11RootDesktopPictures(screens).shownPicture(left), ShownPicture::unknown());
}

using contract::DesktopPicturesBackend;
using contract::DesktopPicturesContract;
using contract::DesktopPicturesSubject;
using contract::TwoScreenDesktopPicturesContract;

INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(
    Live, testing::Values(DesktopPicturesBackend{
              "X11Root", [] {
                  // Keeps the screen source at a fixed address, since the backend is given a
                  // reference to it. The subject shares ownership, so it outlasts this function.
                  struct Environment {
                      QTemporaryDir folder;
                      fakes::FakeScreenSource screens;
                  };
                  auto environment = std::make_shared<Environment>();
                  environment->screens.list = {fakes::makeScreen(QStringLiteral("DP-1"), 800, 1000),
                                               fakes::makeScreen(QStringLiteral("DP-2"), 800, 600, 1, 800)};
                  return DesktopPicturesSubject{
                      std::make_unique<X11RootDesktopPictures>(environment->screens),
                      environment->screens.list, environment->folder.path(), true, environment};
              }}));

} // namespace
} // namespace pallimar
