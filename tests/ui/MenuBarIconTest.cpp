#include "ui/MenuBarIcon.h"

#include "core/BundleIdentifier.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

namespace pallimar {
namespace {

int alphaAt(const QImage& image, qreal x, qreal y, qreal scale) {
    return qAlpha(image.pixel(int(x * scale), int(y * scale)));
}

TEST(MenuBarIcon, GlyphLandsWhereTheDesignPutsIt) {
    for (const qreal scale : {1.0, 2.0}) {
        const QImage image = menuBarIconImage(scale, Qt::black);
        ASSERT_EQ(image.size(), QSize(int(18 * scale), int(18 * scale)));
        // Frame edges, the header bar, a ring, today's dot and an ordinary dot are inked…
        EXPECT_GT(alphaAt(image, 1.5, 12, scale), 200) << scale;
        EXPECT_GT(alphaAt(image, 9, 16.4, scale), 150) << scale;
        EXPECT_GT(alphaAt(image, 9, 7.2, scale), 200) << scale;
        EXPECT_GT(alphaAt(image, 5.5, 2, scale), 200) << scale;
        EXPECT_GT(alphaAt(image, 10.4, 10.5, scale), 200) << scale;
        EXPECT_GT(alphaAt(image, 4.8, 13.6, scale), 150) << scale;
        // …while the outside, the gaps between dots and the space above the frame stay clear.
        EXPECT_EQ(alphaAt(image, 0.2, 0.2, scale), 0) << scale;
        EXPECT_EQ(alphaAt(image, 9, 1.2, scale), 0) << scale;
        EXPECT_EQ(alphaAt(image, 14.5, 12.5, scale), 0) << scale;
    }
    // Today's dot is the larger one.
    const QImage image = menuBarIconImage(4, Qt::black);
    const auto inkedWidth = [&](qreal cx, qreal cy) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, int(cy * 4))) > 128 && std::abs(x / 4.0 - cx) < 1.4;
        return count;
    };
    EXPECT_GE(inkedWidth(10.4, 10.5), inkedWidth(7.6, 10.5) + 3);
}

TEST(MenuBarIcon, DrawnInTheRequestedColour) {
    const QImage image = menuBarIconImage(2, QColor(200, 30, 40));
    const QColor centre = image.pixelColor(int(10.4 * 2), int(10.5 * 2));
    EXPECT_EQ(centre, QColor(200, 30, 40));
    const QIcon icon = menuBarIcon(Qt::white);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{18, 18}, {36, 36}}));
}

// The installed symbolic icon is the same drawing: panels show it instead of the pixmap.
TEST(MenuBarIcon, SymbolicSvgMatchesTheDrawing) {
    QSvgRenderer svg(QStringLiteral(PALLIMAR_DATA_DIR "/icons/tray-symbolic.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, 18, 18));
    for (const qreal scale : {1.0, 2.0, 4.0}) {
        const QImage drawn = menuBarIconImage(scale, Qt::black);
        QImage rendered(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        svg.render(&painter);
        painter.end();
        long total = 0;
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int difference = std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(rendered.pixel(x, y)));
                total += difference;
                worst = std::max(worst, difference);
            }
        }
        // Edge pixels may differ by anti-aliasing; shapes may not.
        EXPECT_LT(double(total) / (drawn.width() * drawn.height()), 4.0) << scale;
        EXPECT_LT(worst, 128) << scale;
    }
}

// Run from a build tree the panel gets pictures it does not recolour: drawn at the panel's sizes
// rather than scaled, and readable on a light and on a dark panel.
TEST(MenuBarIcon, BuildTreeIconIsSharpAndReadsOnLightAndDarkPanels) {
    QFile file(QStringLiteral(PALLIMAR_DATA_DIR "/icons/tray-symbolic.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QIcon icon = haloIcon(file.readAll());
    for (const int size : {16, 22}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage glyph = icon.pixmap(size).toImage();
        ASSERT_EQ(glyph.size(), QSize(size, size));
        for (const QColor panel : {QColor(Qt::white), QColor(0x2b, 0x2b, 0x2b)}) {
            QImage onPanel(glyph.size(), QImage::Format_RGB32);
            onPanel.fill(panel);
            QPainter painter(&onPanel);
            painter.drawImage(0, 0, glyph);
            painter.end();
            // Pixels that stand out clearly from the panel: a good part of the glyph.
            int contrasting = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    contrasting += std::abs(qGray(onPanel.pixel(x, y)) - qGray(panel.rgb())) > 96;
            EXPECT_GT(contrasting, size * size / 6) << panel.name().toStdString();
        }
    }
}

// Run from a build tree: the app's own icon, not a black glyph, and a name desktops can show.
TEST(MenuBarIcon, WindowsShowTheAppsIconAndNameInstalledOrNot) {
    fakes::TempHome home;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.path() + QStringLiteral("/system")));

    const QImage icon = appIcon().pixmap(128).toImage();
    ASSERT_EQ(icon.size(), QSize(128, 128));
    // The gradient ground of the icon, where a bare glyph would be transparent or black.
    const QColor ground = icon.pixelColor(14, 64);
    EXPECT_EQ(ground.alpha(), 255);
    EXPECT_GT(ground.hsvSaturation(), 100);
    EXPECT_GT(ground.value(), 100);
    // No entry installed: the program's name, which GNOME's top bar shows as it is.
    EXPECT_EQ(desktopFileName(), QStringLiteral("Pallimar"));

    // Installed for the user: the entry's name, through which desktops find its icon and name.
    ASSERT_TRUE(QDir().mkpath(home.dataHome() + QStringLiteral("/applications")));
    QFile entry(home.dataHome() + QStringLiteral("/applications/") + bundleIdentifier() +
                QStringLiteral(".desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Pallimar\nExec=pallimar\n");
    entry.close();
    EXPECT_EQ(desktopFileName(), bundleIdentifier());
    qputenv("XDG_DATA_DIRS", dataDirs);
}

} // namespace
} // namespace pallimar
