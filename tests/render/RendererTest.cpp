#include "render/Renderer.h"
#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/Colour.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

const QTimeZone utc = QTimeZone::utc();

WallpaperRequest request(int width, int height) {
    WallpaperRequest r;
    r.date = QDateTime(QDate(2026, 12, 16), QTime(12, 0), utc);
    r.timeZone = utc;
    r.width = width;
    r.height = height;
    r.palette = QStringLiteral("ocean");
    r.appearance = Appearance::Light;
    return r;
}

// A resource folder of the test's own; `grain` is written as textures/grain.png unless null.
class TextureFolder {
public:
    explicit TextureFolder(const QImage& grain = {}) {
        if (!grain.isNull()) {
            QDir(dir_.path()).mkpath(QStringLiteral("textures"));
            grain.save(dir_.filePath(QStringLiteral("textures/grain.png")));
        }
    }
    Resources resources() const { return Resources(dir_.path()); }

private:
    QTemporaryDir dir_;
};

QImage renderOrFail(const WallpaperRequest& r, const Resources& resources = TextureFolder().resources()) {
    Result<QImage> image = renderImage(r, resources);
    EXPECT_TRUE(image.has_value()) << (image ? QString() : image.error().domain).toStdString();
    return image.value_or(QImage());
}

bool near(QRgb a, QColor b, int tolerance = 1) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QColor inkOf(const BackgroundSpec& spec) {
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    return paintBackground(painter, image, spec);
}

} // namespace

TEST(Renderer, UltraWideScreenKeepsBackgroundOnlyMarginsBesideTheCanvas) {
    const QImage image = renderOrFail(request(3440, 1440));
    const QColor background = appearanceColours(Appearance::Light, color(u"78B7D4")).c1;
    for (int y = 0; y < image.height(); y += 7)
        for (int x : {0, 300, 567, 2872, 3200, 3439})
            ASSERT_TRUE(near(image.pixel(x, y), background)) << x << "," << y;
    // The first rule of the canvas (design x 186) lands at 568 + 186 * 1.44.
    const int rule = int(568 + 186 * 1.44);
    EXPECT_FALSE(near(image.pixel(rule, 720), background, 4));
}

TEST(Renderer, DesignCanvasMapsOneToOneOnItsOwnSize) {
    const QImage image = renderOrFail(request(1600, 1000));
    const QColor background = appearanceColours(Appearance::Light, color(u"78B7D4")).c1;
    // Rules of width 0.8 centred on x = 186 and 1414 touch only the pixels beside those edges.
    for (int x : {185, 1413})
        EXPECT_FALSE(near(image.pixel(x, 500), background, 4)) << x;
    for (int x : {183, 188, 1411, 1416})
        EXPECT_TRUE(near(image.pixel(x, 500), background)) << x;
    EXPECT_TRUE(near(image.pixel(185, 208), background));
    EXPECT_FALSE(near(image.pixel(185, 212), background, 4));
}

TEST(Renderer, FlatBackgroundsAndGradients) {
    WallpaperRequest dark = request(1600, 1000);
    dark.appearance = Appearance::Dark;
    const AppearanceColours darkColours = appearanceColours(Appearance::Dark, color(u"78B7D4"));
    EXPECT_TRUE(near(renderOrFail(dark).pixel(5, 5), darkColours.c1));

    // The strong gradient runs at 36 degrees from c0 in the lower-left to c2 in the upper-right corner.
    dark.gradient = true;
    const QImage strong = renderOrFail(dark);
    EXPECT_TRUE(near(strong.pixel(0, 999), darkColours.c0, 2));
    EXPECT_TRUE(near(strong.pixel(1599, 0), darkColours.c2, 2));
    // (437, 1) lies on the perpendicular through the centre, at the middle stop.
    EXPECT_TRUE(near(strong.pixel(437, 1), darkColours.c1, 2));

    // Vivid without gradient: the month's mood for seasonal, the derived middle stop for other palettes.
    WallpaperRequest vivid = request(1600, 1000);
    vivid.appearance = Appearance::Vivid;
    vivid.palette = QStringLiteral("seasonal");
    EXPECT_TRUE(near(renderOrFail(vivid).pixel(5, 5), color(u"548F7B")));
    vivid.palette = QStringLiteral("ocean");
    EXPECT_TRUE(near(renderOrFail(vivid).pixel(5, 5), vividStops(12, u"ocean", u"78B7D4").m));

    // Vivid gradient at -28 degrees: a in the upper-left, b in the lower-right, both beyond the glows.
    vivid.gradient = true;
    vivid.palette = QStringLiteral("seasonal");
    const QImage gradient = renderOrFail(vivid);
    EXPECT_TRUE(near(gradient.pixel(0, 0), color(u"48203F"), 2));
    EXPECT_TRUE(near(gradient.pixel(1599, 999), color(u"04604A"), 2));
    // The bright glow lights the lower-left corner.
    EXPECT_GT(qGray(gradient.pixel(96, 990)), qGray(gradient.pixel(800, 990)));
}

TEST(Renderer, InkReadsOnItsBackground) {
    EXPECT_EQ(inkOf({12, QStringLiteral("ocean"), Appearance::Dark, false}), color(u"F1F0E7"));
    EXPECT_EQ(inkOf({12, QStringLiteral("retro-petrol"), Appearance::Light, true}), color(u"181E19"));
    EXPECT_EQ(inkOf({12, QStringLiteral("retro-petrol"), Appearance::Colorful, true}), color(u"181E19"));
    EXPECT_EQ(inkOf({1, QStringLiteral("seasonal"), Appearance::Vivid, false}), color(u"F1F0E7"));
    EXPECT_EQ(inkOf({6, QStringLiteral("seasonal"), Appearance::Vivid, false}), color(u"181E19"));
    EXPECT_EQ(inkOf({6, QStringLiteral("retro-petrol"), Appearance::Vivid, true}), color(u"F1F0E7"));
}

TEST(Renderer, GrainTilesStartAtTheBottomLeftCorner) {
    // A transparent tile with one opaque red pixel at its top-left corner.
    QImage tile(512, 512, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    const TextureFolder folder(tile);
    WallpaperRequest r = request(1600, 1000);
    r.grainEnabled = true;
    const QImage image = renderOrFail(r, folder.resources());
    for (QPoint mark : {QPoint(0, 488), QPoint(1536, 488)})
        EXPECT_EQ(image.pixel(mark), qRgb(255, 0, 0)) << mark.x() << "," << mark.y();
    EXPECT_NE(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(1536, 0), qRgb(255, 0, 0));

    // On the dark appearance the grain is softer.
    r.appearance = Appearance::Dark;
    const QColor c1 = appearanceColours(Appearance::Dark, color(u"78B7D4")).c1;
    const QRgb soft = renderOrFail(r, folder.resources()).pixel(1536, 488);
    EXPECT_NEAR(qRed(soft), 0.65 * 255 + 0.35 * c1.red(), 2);
}

TEST(Renderer, MissingTextureFailsOnlyWithGrainOn) {
    WallpaperRequest r = request(1600, 1000);
    r.language = QStringLiteral("de");
    EXPECT_TRUE(renderImage(r, Resources(QStringLiteral("/nonexistent"))).has_value());
    r.grainEnabled = true;
    const Result<QImage> missing = renderImage(r, Resources(QStringLiteral("/nonexistent")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().domain, "Orvelle");
    EXPECT_EQ(missing.error().code, 3);
    EXPECT_EQ(missing.error().description,
              "Texturdatei fehlt. Installiere das vollständige Anwendungspaket erneut.");

    // A file that is not an image counts as missing.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("textures"));
    QFile junk(dir.filePath(QStringLiteral("textures/grain.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    EXPECT_EQ(renderImage(r, Resources(dir.path())).error().code, 3);
}

TEST(Renderer, ImpossibleBitmapIsARendererError) {
    const Result<QByteArray> png = render(request(0, 1000), TextureFolder().resources());
    ASSERT_FALSE(png.has_value());
    EXPECT_EQ(png.error(), (AppError{QStringLiteral("Renderer"), 1, {}}));
}

TEST(Renderer, ProducesAPngOfTheRequestedSize) {
    const Result<QByteArray> png = render(request(1920, 1080), TextureFolder().resources());
    ASSERT_TRUE(png.has_value());
    const QImage decoded = QImage::fromData(*png, "PNG");
    EXPECT_EQ(decoded.size(), QSize(1920, 1080));
}

TEST(Bitmap, IsAWritablePremultipliedImageThatOutlivesItsFirstHandle) {
    QImage copy;
    {
        QImage bitmap = newBitmap(3000, 2000);
        ASSERT_FALSE(bitmap.isNull());
        EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::red);
        QPainter(&bitmap).fillRect(2990, 1990, 10, 10, Qt::blue);
        copy = bitmap;
    }
    EXPECT_EQ(copy.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(copy.pixel(2999, 1999), qRgb(0, 0, 255));
    EXPECT_TRUE(newBitmap(0, 10).isNull());
    EXPECT_TRUE(newBitmap(10, -1).isNull());
}

// A gigantic bitmap is refused before anything is drawn, and the error says why.
TEST(Renderer, RefusesAGiganticBitmapWithAReason) {
    for (const QSize size : {QSize(32767, 32767), QSize(8000, 6000)}) {
        const Result<QImage> image =
            renderImage(request(size.width(), size.height()), TextureFolder().resources());
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().domain, "Renderer");
        EXPECT_EQ(image.error().code, 1);
        EXPECT_TRUE(image.error().description.contains(
            QStringLiteral("%1 × %2 pixels").arg(size.width()).arg(size.height())))
            << image.error().description.toStdString();
    }
    EXPECT_TRUE(renderImage(request(7680, 4320), TextureFolder().resources()).has_value()) << "an 8K monitor";
}
