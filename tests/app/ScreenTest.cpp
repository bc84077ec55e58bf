/*
 * Checks how a screen description becomes an identifier, a picture size and a file name. Screens
 * are built in memory and the pictures are arbitrary bytes, so nothing is rendered and no file is
 * written. An identifier ends up inside a file name, which is why the last test feeds in text that
 * no path should contain. Sizes come back as an optional, and an empty one means that the frame
 * cannot be used.
 */
#include "app/Screen.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <limits>

namespace pallimar {
namespace {

TEST(Screen, IdentifierIsTheOutputElseNameAndFrame) {
    EXPECT_EQ(
        screenID(Screen{QRectF(0, 0, 1600, 1000), 1, QStringLiteral("DP-1"), QStringLiteral("Dell"), {}}),
        QStringLiteral("DP-1"));
    // Without an output the frame tells two monitors of the same name apart; a negative origin and
    // a half point must survive in the text.
    EXPECT_EQ(screenID(Screen{QRectF(1600, -20, 1280, 800.5), 2, std::nullopt, QStringLiteral("Dell"), {}}),
              QStringLiteral("Dell-(1600, -20, 1280, 800.5)"));
}

TEST(Screen, PixelSizeKeepsAspectAboveTheDesignMinimum) {
    struct Case {
        QSizeF points;
        qreal scale;
        QSize pixels;
    };
    // Width is settled first: 1080 is raised to 1600, and the height follows as 1600 * 1920 / 1080
    // = 2844. For 1366 x 768 at 1.25 the product is 1707.5 x 960; the half pixel is dropped and
    // only the height is raised, to 1000.
    const Case cases[] = {
        {{1440, 900}, 2, {2880, 1800}},  {{1280, 800}, 1, {1600, 1000}},    {{1920, 1080}, 1, {1920, 1080}},
        {{1080, 1920}, 1, {1600, 2844}}, {{1366, 768}, 1.25, {1707, 1000}}, {{3440, 1440}, 1, {3440, 1440}},
    };
    for (const Case& c : cases) {
        const Screen screen{QRectF(QPointF(0, 0), c.points), c.scale, QStringLiteral("X"), {}, {}};
        EXPECT_EQ(wallpaperPixelSize(screen), std::optional(c.pixels))
            << c.points.width() << "x" << c.points.height() << "@" << c.scale;
    }
}

// Qt at 1.5 reports 1066 x 666 at ratio 2; the compositor's own mode wins, under the same minimums.
TEST(Screen, TheOutputsOwnPixelsWinOverFrameTimesScale) {
    // An empty size counts as not known, so the last row falls back to the frame: 1066 * 2 by 666
    // * 2 is 2132 x 1332.
    const std::pair<QSize, QSize> cases[] = {{{1600, 1000}, {1600, 1000}},
                                             {{2560, 1440}, {2560, 1440}},
                                             {{1000, 1600}, {1600, 2560}},
                                             {{1280, 1024}, {1600, 1280}},
                                             {{0, 0}, {2132, 1332}}};
    for (const auto& [pixels, expected] : cases) {
        Screen screen{QRectF(0, 0, 1066, 666), 2, QStringLiteral("HEADLESS-1"), {}, {}};
        screen.pixels = pixels;
        EXPECT_EQ(wallpaperPixelSize(screen), std::optional(expected))
            << pixels.width() << "x" << pixels.height();
    }
}

TEST(Screen, UnusableFramesGiveNoPixelSize) {
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    // 1e9 still fits a 32-bit int, so guarding the conversion alone would not refuse it. In the
    // last row, raising the width from 100 to 1600 would take the height to 1.6e10.
    const std::pair<QSizeF, qreal> cases[] = {{{0, 1000}, 1},   {{1600, 0}, 1},      {{1600, 1000}, 0},
                                              {{nan, 1000}, 1}, {{1600, 1000}, inf}, {{-1600, 1000}, 1},
                                              {{1e9, 1000}, 1}, {{100, 1e9}, 1}};
    for (const auto& [points, scale] : cases) {
        const Screen screen{QRectF(QPointF(0, 0), points), scale, QStringLiteral("X"), {}, {}};
        EXPECT_EQ(wallpaperPixelSize(screen), std::nullopt) << points.width() << "x" << points.height();
    }
}

// The same bytes give the same name and other bytes a new one, so a changed picture never reuses
// the name of the old one.
TEST(Screen, FileNameCarriesTheDigestOfThePng) {
    const QByteArray png("not really a png");
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(wallpaperFileName(QStringLiteral("DP-1"), png),
              QStringLiteral("ekran-DP-1-%1.png").arg(digest));
}

// Whatever a monitor calls itself, its file stays a plain name inside the wallpaper folder, and two
// different monitors never share a name part.
TEST(Screen, HostileIdentifiersStayInsideTheFolder) {
    // DP_1 and DP-1 would collide if one character simply stood in for the other, and the two long
    // names differ only after 300 characters, where plain truncation would make them equal.
    const QString hostile[] = {
        QStringLiteral("../../.bashrc"), QStringLiteral("/etc/passwd"), QStringLiteral(".."),
        QStringLiteral("a/../../b"),     QStringLiteral("Dell\nU2720"), QStringLiteral("Zoë 27\" (HDR)"),
        QStringLiteral("DP_1"),          QStringLiteral("DP-1"),        QString(300, u'x'),
        QString(300, u'x') + u'y',       QStringLiteral("~x"),          QString(),
    };
    const QDir folder(QStringLiteral("/data/Orvelle"));
    QSet<QString> parts;
    for (const QString& id : hostile) {
        const QString name = wallpaperFileName(id, QByteArray("png"));
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        EXPECT_FALSE(fileNamePart(id).contains(u'.')) << name.toStdString();
        // Counted in UTF-8 bytes, as Linux file systems limit a name to 255 bytes, not characters.
        EXPECT_LE(name.toUtf8().size(), 255);
        // cleanPath works on the text alone, so the folder need not exist; an unchanged path has
        // no dot segments or doubled slashes left in it.
        EXPECT_EQ(QDir::cleanPath(folder.filePath(name)), folder.filePath(name));
        parts.insert(fileNamePart(id));
    }
    // The set drops duplicates, so equal counts mean that each identifier got a part of its own.
    EXPECT_EQ(parts.size(), qsizetype(std::size(hostile)));
}

} // namespace
} // namespace pallimar
