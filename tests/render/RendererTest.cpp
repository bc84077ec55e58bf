/*
 * Renders calendar wallpapers through renderImage and checks single pixels against colours and
 * positions worked out from a 1600 x 1000 design canvas, which is scaled and centred on other
 * screens. The tests start from one base request for an ocean wallpaper in December and change
 * only the fields they are about. Resources come from temporary folders, with or without a grain
 * texture. The result is an image or an error with domain and code; render is tested for the PNG
 * bytes. The background painter's choice of ink and the bitmap allocation are also called
 * directly.
 */
#include "render/Renderer.h"
#include "l10n/ErrorText.h"
#include "render/Background.h"
#include "render/Bitmap.h"
#include "render/Colour.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace pallimar;

namespace {

const QTimeZone utc = QTimeZone::utc();

// Leaves `gradient` and `grainEnabled` at the defaults of WallpaperRequest. The tests that expect
// one flat background colour count on both being off.
WallpaperRequest request(int width, int height) {
    WallpaperRequest r;
    // Date and time zone are both UTC, so the month is December whatever zone the test machine is
    // in.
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
    // Holds just the path. The folder is deleted together with this object, so it must live as
    // long as the resources are read.
    Resources resources() const { return Resources(dir_.path()); }

private:
    QTemporaryDir dir_;
};

// The folder of the default argument is a temporary that lives until the end of the full
// expression with the call, long enough for the rendering.
QImage renderOrFail(const WallpaperRequest& r, const Resources& resources = TextureFolder().resources()) {
    Result<QImage> image = renderImage(r, resources);
    EXPECT_TRUE(image.has_value()) << (image ? QString() : image.error().domain).toStdString();
    // A failed rendering gives a null image here, which is why callers assert the size before they
    // read pixels.
    return image.value_or(QImage());
}

// Compares each colour channel on its own and ignores alpha.
bool near(QRgb a, QColor b, int tolerance = 1) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QColor hex(const char* rrggbb) {
    return QColor(QLatin1StringView("#") + QLatin1StringView(rrggbb));
}

QString hexOf(QRgb pixel) {
    return QColor(pixel).name().mid(1).toUpper();
}

// 320 x 200 has the proportions of the design canvas at a fifth of its size. The result is the ink
// that paintBackground returns; the painted pixels are dropped.
QColor inkOf(const BackgroundSpec& spec) {
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    return paintBackground(painter, image, spec);
}

} // namespace

TEST(Renderer, UltraWideScreenKeepsBackgroundOnlyMarginsBesideTheCanvas) {
    const QImage image = renderOrFail(request(3440, 1440));
    ASSERT_EQ(image.size(), QSize(3440, 1440));
    const QColor background = hex("D8E5E4"); // ocean mixed 0.75 toward the light base
    // The canvas is scaled by 1440 / 1000 = 1.44 to a width of 2304, which leaves (3440 - 2304) /
    // 2 = 568 pixels on each side. Columns 567 and 2872 are therefore the last and the first
    // beside the canvas.
    for (int y = 0; y < image.height(); y += 7)
        for (int x : {0, 300, 567, 2872, 3200, 3439})
            ASSERT_TRUE(near(image.pixel(x, y), background)) << x << "," << y;
    // The first rule of the canvas (design x 186) lands at 568 + 186 * 1.44.
    const int rule = int(568 + 186 * 1.44);
    // The position comes to 835.84, so column 835 is read. The wider tolerance makes sure the rule
    // is clearly visible and not just a rounding difference.
    EXPECT_FALSE(near(image.pixel(rule, 720), background, 4));
}

TEST(Renderer, DesignCanvasMapsOneToOneOnItsOwnSize) {
    const QImage image = renderOrFail(request(1600, 1000));
    ASSERT_EQ(image.size(), QSize(1600, 1000));
    const QColor background = hex("D8E5E4");
    // Rules of width 0.8 centred on x = 186 and 1414 touch only the pixels beside those edges.
    for (int x : {185, 1413})
        EXPECT_FALSE(near(image.pixel(x, 500), background, 4)) << x;
    // The rules cover 185.6 to 186.4 and 1413.6 to 1414.4. These columns lie two or more pixels
    // outside, so a rule that is too wide or shifted shows up here.
    for (int x : {183, 188, 1411, 1416})
        EXPECT_TRUE(near(image.pixel(x, 500), background)) << x;
    // Together with the next check this places the upper end of the rule between rows 208 and 212.
    EXPECT_TRUE(near(image.pixel(185, 208), background));
    EXPECT_FALSE(near(image.pixel(185, 212), background, 4));
}

TEST(Renderer, BackgroundPixelsFollowTheDesign) {
    // Pixels beside the canvas's content: the four corners, the middle stop of each gradient on the top
    // edge ((437, 0) at 36 degrees, (1066, 0) at -28 degrees), the middles of the edges, and the pixels
    // nearest the centres of the two vivid glows, (96, 1020) and (1632, 140). The expected colours
    // were worked out by hand from the stops, the angles, the glows' radii, alphas and powers.
    const std::array<QPoint, 12> points{{{0, 0},
                                         {1599, 0},
                                         {0, 999},
                                         {1599, 999},
                                         {437, 0},
                                         {1066, 0},
                                         {0, 500},
                                         {1599, 500},
                                         {800, 0},
                                         {800, 999},
                                         {96, 999},
                                         {1599, 140}}};
    using Row = std::array<const char*, 12>;
    struct Case {
        Appearance appearance;
        const char* palette;
        bool gradient;
        Row pixels; // a flat background gives only the first
    };
    // In the light, dark and colorful ocean rows the fifth gradient entry, the middle stop at
    // (437, 0), equals the flat colour of the same look. Those gradients run from the bottom left
    // to the top right, the vivid ones from the top left to the bottom right. A changed stop
    // therefore touches several entries of a row.
    const Case cases[] = {
        {Appearance::Light, "ocean", false, {"D8E5E4"}},
        {Appearance::Light,
         "ocean",
         true,
         {"E4EAE6", "A5CCDB", "F8F4E9", "C5DCE1", "D8E5E4", "BCD8DF", "EEEFE7", "B5D4DE", "C8DDE1", "E2EAE5",
          "F5F3E9", "A9CFDC"}},
        {Appearance::Dark, "ocean", false, {"273D47"}},
        {Appearance::Dark,
         "ocean",
         true,
         {"1E2F37", "4B7386", "0F171C", "35515E", "273D47", "3B5A69", "162329", "406272", "334E5A", "203139",
          "111A1F", "486E80"}},
        {Appearance::Colorful, "ocean", false, {"C2DAE0"}},
        {Appearance::Colorful,
         "ocean",
         true,
         {"D6E4E3", "78B7D4", "F8F4E9", "A6CDDC", "C2DAE0", "9AC7DA", "E7ECE6", "8FC2D8", "ABCFDC", "D3E2E3",
          "F4F2E8", "7FBAD5"}},
        // Vivid without gradient: December's mood for seasonal, the derived middle stop for others.
        {Appearance::Vivid, "seasonal", false, {"548F7B"}},
        {Appearance::Vivid,
         "seasonal",
         true,
         {"48203F", "1E5647", "B6B8B7", "04604A", "514351", "546F65", "6E5D6C", "155A48", "596161", "557A6E",
          "C6C9C6", "175042"}},
        {Appearance::Vivid, "ocean", false, {"30BAD0"}},
        {Appearance::Vivid,
         "ocean",
         true,
         {"186A58", "236FAD", "B6D5D3", "286AD4", "228B89", "2DADC6", "4D9891", "256EBC", "2AA6B2", "3FADD3",
          "CCE0DD", "2165A6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.appearance).toStdString() + " " + c.palette +
                     (c.gradient ? " gradient" : ""));
        WallpaperRequest r = request(1600, 1000);
        r.appearance = c.appearance;
        r.palette = QString::fromLatin1(c.palette);
        r.gradient = c.gradient;
        const QImage image = renderOrFail(r);
        ASSERT_EQ(image.size(), QSize(1600, 1000));
        for (size_t i = 0; i < points.size(); ++i) {
            // A flat row sets only its first entry and leaves the other eleven pointers null, so
            // all twelve points are compared with that one colour.
            const char* expected = c.pixels[c.gradient ? i : 0];
            EXPECT_TRUE(near(image.pixel(points[i]), hex(expected), 3))
                << "(" << points[i].x() << ", " << points[i].y() << ") is "
                << hexOf(image.pixel(points[i])).toStdString() << ", not " << expected;
        }
    }
}

TEST(Renderer, NumeralIsDrawnInTheInk) {
    // Column 3's text area holds only the numeral. Its strokes are wide enough to cover whole pixels,
    // and those show the ink itself: the dark ink 181E19 on light looks, the light ink F1F0E7 on dark
    // ones, the vivid look choosing by its background (petrol's middle stop 006167 is dark).
    struct Case {
        Appearance appearance;
        const char* palette;
        const char* background;
        const char* ink;
    };
    for (const Case& c : {Case{Appearance::Light, "ocean", "D8E5E4", "181E19"},
                          Case{Appearance::Dark, "ocean", "273D47", "F1F0E7"},
                          Case{Appearance::Vivid, "retro-petrol", "006167", "F1F0E7"}}) {
        SCOPED_TRACE(rawValue(c.appearance).toStdString());
        WallpaperRequest r = request(1600, 1000);
        r.appearance = c.appearance;
        r.palette = QString::fromLatin1(c.palette);
        const QImage image = renderOrFail(r);
        ASSERT_EQ(image.size(), QSize(1600, 1000));
        const QColor background = hex(c.background);
        // Starting at -1 lets the first pixel replace it even when it equals the background.
        int inked = 0, farthest = -1;
        QRgb farthestPixel = 0;
        for (int y = 234; y < 781; ++y)
            for (int x = 824; x < 1083; ++x) {
                const QRgb pixel = image.pixel(x, y);
                inked += near(pixel, hex(c.ink), 2);
                // Pixels on the edge of a stroke mix ink and background, so they lie closer to the
                // background than the ink does. The farthest pixel must then be pure ink: from
                // D8E5E4 to 181E19 the sum is 192 + 199 + 203 = 594.
                const int distance = std::abs(qRed(pixel) - background.red()) +
                                     std::abs(qGreen(pixel) - background.green()) +
                                     std::abs(qBlue(pixel) - background.blue());
                if (distance > farthest) {
                    farthest = distance;
                    farthestPixel = pixel;
                }
            }
        // The area has 259 * 547 = 141673 pixels. Without a minimum, a few stray pixels in the
        // right colour would pass as a numeral.
        EXPECT_GT(inked, 500);
        EXPECT_TRUE(near(farthestPixel, hex(c.ink), 2)) << hexOf(farthestPixel).toStdString();
    }
}

TEST(Renderer, InkReadsOnItsBackground) {
    EXPECT_EQ(inkOf({12, QStringLiteral("ocean"), Appearance::Dark, false}), color(u"F1F0E7"));
    // The same palette gets dark ink in the light and colorful looks and light ink in the vivid
    // one below, so the choice cannot depend on the palette alone.
    EXPECT_EQ(inkOf({12, QStringLiteral("retro-petrol"), Appearance::Light, true}), color(u"181E19"));
    EXPECT_EQ(inkOf({12, QStringLiteral("retro-petrol"), Appearance::Colorful, true}), color(u"181E19"));
    // Flat vivid seasonal uses the colour of the month: January's 245A73 is dark and takes the
    // light ink, June's EAC65E is bright and takes the dark one.
    EXPECT_EQ(inkOf({1, QStringLiteral("seasonal"), Appearance::Vivid, false}), color(u"F1F0E7"));
    EXPECT_EQ(inkOf({6, QStringLiteral("seasonal"), Appearance::Vivid, false}), color(u"181E19"));
    EXPECT_EQ(inkOf({6, QStringLiteral("retro-petrol"), Appearance::Vivid, true}), color(u"F1F0E7"));
}

TEST(Renderer, GrainTilesStartAtTheBottomLeftCorner) {
    // A transparent tile with one opaque red pixel at its top-left corner.
    QImage tile(512, 512, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    // Needs a name, because the texture is used by two renderings and the folder must exist for
    // both.
    const TextureFolder folder(tile);
    WallpaperRequest r = request(1600, 1000);
    r.grainEnabled = true;
    const QImage image = renderOrFail(r, folder.resources());
    // Counted from the bottom, the lowest tile begins at row 1000 - 512 = 488, and columns repeat
    // at 0, 512, 1024 and 1536. The tile above begins at -24, so its marked pixel is cut off.
    for (QPoint mark : {QPoint(0, 488), QPoint(1536, 488)})
        EXPECT_EQ(image.pixel(mark), qRgb(255, 0, 0)) << mark.x() << "," << mark.y();
    // Tiles laid from the top left would put their marks on these two pixels.
    EXPECT_NE(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(1536, 0), qRgb(255, 0, 0));

    // On the dark appearance the grain is softer.
    r.appearance = Appearance::Dark;
    const QColor c1 = hex("273D47");
    const QRgb soft = renderOrFail(r, folder.resources()).pixel(1536, 488);
    // The opaque red is laid on at 65 %: 0.65 * 255 + 0.35 * 39 gives about 179.
    EXPECT_NEAR(qRed(soft), 0.65 * 255 + 0.35 * c1.red(), 2);
}

TEST(Renderer, MissingTextureFailsOnlyWithGrainOn) {
    WallpaperRequest r = request(1600, 1000);
    r.language = QStringLiteral("de");
    // Without grain the texture is not needed, so even a folder that does not exist must not make
    // the rendering fail.
    EXPECT_TRUE(renderImage(r, Resources(QStringLiteral("/nonexistent"))).has_value());
    r.grainEnabled = true;
    const Result<QImage> missing = renderImage(r, Resources(QStringLiteral("/nonexistent")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().domain, "Orvelle");
    EXPECT_EQ(missing.error().code, 3);
    EXPECT_EQ(describe(missing.error(), r.language),
              "Texturdatei fehlt. Installiere das vollständige Anwendungspaket erneut.");

    // A file that is not an image counts as missing.
    QTemporaryDir dir;
    // Built by hand because TextureFolder can only store real images.
    QDir(dir.path()).mkpath(QStringLiteral("textures"));
    QFile junk(dir.filePath(QStringLiteral("textures/grain.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    EXPECT_EQ(renderImage(r, Resources(dir.path())).error().code, 3);
}

TEST(Renderer, ImpossibleBitmapIsARendererError) {
    // One impossible side is enough. render must hand back the renderer's error and not a PNG
    // error.
    const Result<QByteArray> png = render(request(0, 1000), TextureFolder().resources());
    ASSERT_FALSE(png.has_value());
    EXPECT_EQ(png.error().domain, "Renderer");
    EXPECT_EQ(png.error().code, 1);
    EXPECT_EQ(describe(png.error(), QStringLiteral("fr")), "Impossible de dessiner le fond d’écran.");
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
        // The temporary painter is gone at the end of this statement, so drawing has finished
        // before the image is copied.
        QPainter(&bitmap).fillRect(2990, 1990, 10, 10, Qt::blue);
        // The copy shares its pixels with `bitmap`, which is destroyed at the end of the block.
        // The reads below therefore check that the memory lives until the last handle goes, up to
        // the final pixel.
        copy = bitmap;
    }
    EXPECT_EQ(copy.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(copy.pixel(2999, 1999), qRgb(0, 0, 255));
    // Impossible sizes give a null image, so callers of newBitmap must test for it before they
    // paint.
    EXPECT_TRUE(newBitmap(0, 10).isNull());
    EXPECT_TRUE(newBitmap(10, -1).isNull());
}

// A gigantic bitmap is refused before anything is drawn, and the error says why.
TEST(Renderer, RefusesAGiganticBitmapWithAReason) {
    // 8000 x 6000 is 48 million pixels, a little over the limit of 40 million; the first size is
    // over a thousand million.
    for (const QSize size : {QSize(32767, 32767), QSize(8000, 6000)}) {
        const Result<QImage> image =
            renderImage(request(size.width(), size.height()), TextureFolder().resources());
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().domain, "Renderer");
        EXPECT_EQ(image.error().code, 1);
        // Domain and code are the same as for a width of 0, so the reason is looked for in the log
        // text.
        EXPECT_EQ(logText(image.error()),
                  QStringLiteral(
                      "A wallpaper of %1 × %2 pixels is larger than the 40 million pixels the app draws.")
                      .arg(size.width())
                      .arg(size.height()));
    }
    // 7680 x 4320 is about 33.2 million pixels and must stay below the limit.
    EXPECT_TRUE(renderImage(request(7680, 4320), TextureFolder().resources()).has_value()) << "an 8K monitor";
}
