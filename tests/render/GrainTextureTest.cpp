/*
 * Checks the grain tile in the source tree and the function that loads such tiles. The shipped PNG
 * is measured pixel by pixel for strength and seamless edges and compared with what its Python
 * generator writes now. The loader tests then fill a temporary resource folder with good, small,
 * damaged or oversized files and call grainTexture by name, without the extension. A success must
 * be a 512 x 512 premultiplied image, a failure the one texture error that describe turns into
 * text.
 */
#include "render/GrainTexture.h"

#include "l10n/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

const QString shippedTexture = QStringLiteral(PALLIMAR_SOURCE_DIR "/resources/textures/grain.png");

// A resource folder of the test's own with a textures subfolder.
struct TextureFolder {
    // Must stay above `resources`: members are initialised in the order of declaration, and
    // `resources` reads this folder's path.
    QTemporaryDir dir;
    Resources resources{dir.path()};
    TextureFolder() { QDir(dir.path()).mkpath(QStringLiteral("textures")); }
    QString path(const QString& name) const { return dir.filePath(QStringLiteral("textures/") + name); }
};

// Mean step in alpha, on the 0 to 255 scale, between two columns over all rows. Columns 511 and 0
// touch when the tile repeats, so that pair measures the seam.
double meanAbsoluteAlphaDifference(const QImage& image, int columnA, int columnB) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += std::abs(qAlpha(image.pixel(columnA, y)) - qAlpha(image.pixel(columnB, y)));
    return sum / image.height();
}

} // namespace

// Fine, transparent and seamless: light enough to sit on any background, no pixel opaque, and the
// step across the wrap-around edge looks like any step inside the tile.
TEST(GrainTexture, ShippedTileIsFineTransparentAndTileable) {
    QImage tile(shippedTexture);
    ASSERT_EQ(tile.size(), QSize(512, 512));
    tile.convertTo(QImage::Format_ARGB32);
    double alphaSum = 0;
    int maxAlpha = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            alphaSum += qAlpha(tile.pixel(x, y));
            maxAlpha = std::max(maxAlpha, qAlpha(tile.pixel(x, y)));
        }
    // Scaled to 0..1, so the limits below stand for a mean alpha between about 5 and 31 of 255.
    const double meanAlpha = alphaSum / (512 * 512) / 255;
    EXPECT_GT(meanAlpha, 0.02);
    EXPECT_LT(meanAlpha, 0.12);
    EXPECT_LT(maxAlpha, 64);

    // Two neighbouring columns in the middle of the tile give the normal step. The seams may
    // differ from it by a fifth: with a normal step of 5, from 4 to 6.
    const double inside = meanAbsoluteAlphaDifference(tile, 255, 256);
    EXPECT_NEAR(meanAbsoluteAlphaDifference(tile, 511, 0), inside, inside * 0.2);
    // A quarter turn makes rows into columns, so the same column helper measures the seam between
    // the top and bottom edges.
    QImage transposed = tile.transformed(QTransform().rotate(90));
    EXPECT_NEAR(meanAbsoluteAlphaDifference(transposed, 511, 0), inside, inside * 0.2);
}

TEST(GrainTexture, GeneratorReproducesTheShippedTile) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("grain.png"));
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {QStringLiteral(PALLIMAR_SOURCE_DIR "/resources/textures/make_grain.py"), output});
    // Also false when python3 cannot be started, so the test needs it on the path. The limit is
    // two minutes.
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    // Both sides are converted to one format, so only pixels count and not how the PNG files store
    // them.
    EXPECT_EQ(QImage(output).convertToFormat(QImage::Format_ARGB32),
              QImage(shippedTexture).convertToFormat(QImage::Format_ARGB32));
}

TEST(GrainTexture, LoadsAsA512PremultipliedTileDecodedOnce) {
    TextureFolder folder;
    ASSERT_TRUE(QFile::copy(shippedTexture, folder.path(QStringLiteral("grain.png"))));
    const auto first = grainTexture(folder.resources, QStringLiteral("grain"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(512, 512));
    EXPECT_EQ(first->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(*first, QImage(shippedTexture).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const auto second = grainTexture(folder.resources, QStringLiteral("grain"));
    ASSERT_TRUE(second);
    // An equal cache key means both images share the same pixel data; a second decode would have
    // produced a new key.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());

    // Any other size is brought to the tile size.
    QImage small(100, 60, QImage::Format_ARGB32);
    // 100 x 60 is not square, so reaching 512 x 512 means the proportions are not kept.
    small.fill(qRgba(255, 255, 255, 20));
    ASSERT_TRUE(small.save(folder.path(QStringLiteral("small.png"))));
    const auto scaled = grainTexture(folder.resources, QStringLiteral("small"));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), QSize(512, 512));
}

TEST(GrainTexture, MissingOrUnreadableIsTheTextureErrorInTheLanguage) {
    TextureFolder folder;
    QFile broken(folder.path(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A complete 8-byte PNG signature followed by ten bytes that form no chunk, so a check of the
    // signature alone would accept the file.
    broken.write(QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    broken.close();
    // A directory with the name of a texture: the path exists but cannot be read as an image.
    ASSERT_TRUE(QDir(folder.path(QStringLiteral("folder.png"))).mkpath(QStringLiteral(".")));
    QImage oversized(4097, 1, QImage::Format_ARGB32); // no tile is this large: a damaged file
    oversized.fill(Qt::transparent);
    ASSERT_TRUE(oversized.save(folder.path(QStringLiteral("oversized.png"))));
    // Four different causes must give the same domain and code. The Italian case expects the
    // English sentence.
    struct Case {
        QString name, language, description;
    };
    for (const Case& c :
         {Case{"grain", "de", "Texturdatei fehlt. Installiere das vollständige Anwendungspaket erneut."},
          Case{"broken", "en", "Texture file missing. Reinstall the complete application package."},
          Case{"oversized", "en", "Texture file missing. Reinstall the complete application package."},
          Case{"folder", "it", "Texture file missing. Reinstall the complete application package."}}) {
        const auto texture = grainTexture(folder.resources, c.name);
        ASSERT_FALSE(texture) << c.name.toStdString();
        EXPECT_EQ(texture.error().domain, "Orvelle");
        EXPECT_EQ(texture.error().code, 3);
        EXPECT_EQ(describe(texture.error(), c.language), c.description) << c.name.toStdString();
    }
}
