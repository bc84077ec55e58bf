/*
 * Encodes generated images with encodePng and checks the bytes in two ways. Qt's reader decodes
 * them for a comparison pixel by pixel, and a small chunk parser with libdeflate examines the
 * file's structure directly. The file stores straight alpha, so when the source was premultiplied
 * the decoded image goes through premultiplyInPlace before it is compared. The generated images
 * depend only on their size, the translucent flag and the seed, so a failure can be repeated.
 */
#include "render/PngEncoder.h"

#include "render/Bitmap.h"

#include <QImage>
#include <QtEndian>

#include <libdeflate.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace pallimar;

namespace {

// A calm gradient with noise on top, like a grainy wallpaper; `translucent` varies alpha over all values.
QImage sample(int width, int height, bool translucent, unsigned seed = 7) {
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Gives -4 to 4. The cast comes before the subtraction because random() is unsigned
            // and would wrap below zero.
            const int noise = int(random() % 9) - 4;
            // At x = 10, y = 20 the alpha is 130 to 134. A translucent image draws two random
            // numbers per pixel and an opaque one a single number, so their noise differs even
            // with the same seed.
            const int alpha = translucent ? int((x * 7 + y * 3 + random() % 5) % 256) : 255;
            line[x] = qRgba(std::clamp(40 + x % 200 + noise, 0, 255),
                            std::clamp(90 + y % 150 + noise, 0, 255), std::clamp(160 + noise, 0, 255), alpha);
        }
    }
    return image;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If decoding fails
// the image stays null, and firstDifference then reports a different size.
QImage decodeWithQt(const QByteArray& png) {
    QImage decoded;
    EXPECT_TRUE(decoded.loadFromData(png, "PNG"));
    return decoded.convertToFormat(QImage::Format_ARGB32);
}

// First differing pixel as text, or empty when the images are identical.
std::string firstDifference(const QImage& expected, const QImage& actual) {
    if (expected.size() != actual.size())
        return "size differs";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": expected " +
                       std::to_string(expected.pixel(x, y)) + " got " + std::to_string(actual.pixel(x, y));
    return {};
}

// Takes the image by value because premultiplyInPlace changes the one it is given.
QImage premultipliedPixels(QImage image) {
    premultiplyInPlace(image);
    return image;
}

struct Chunk {
    std::string type;
    QByteArray data;
    bool crcOk;
};

// Walks the chunks behind the 8-byte signature. Each has 12 bytes around its data: length, type
// and CRC of four bytes each. IHDR starts at 8 with 13 bytes of data, so its data is at 16, its
// CRC at 29 and the next chunk at 33.
std::vector<Chunk> chunks(const QByteArray& png) {
    std::vector<Chunk> result;
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto length = qsizetype(qFromBigEndian<quint32>(bytes + at));
        if (at + 12 + length > png.size())
            break;
        const auto crc = qFromBigEndian<quint32>(bytes + at + 8 + length);
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the four extra bytes.
        result.push_back({std::string(png.constData() + at + 4, 4), png.mid(at + 8, length),
                          crc == libdeflate_crc32(0, bytes + at + 4, std::size_t(length) + 4)});
        at += 12 + length;
    }
    // Also fails for a cut file: a chunk that claims more bytes than remain ends the loop before
    // the end is reached.
    EXPECT_EQ(at, png.size()) << "trailing bytes";
    return result;
}

} // namespace

// Straight alpha in the file must premultiply back to exactly the pixels that were drawn.
TEST(PngEncoder, DecodesPixelIdenticalWithQtsReader) {
    struct Case {
        int width, height;
        bool translucent;
    };
    // 1×1, odd sizes, and images large enough to be compressed in several slices on two threads.
    for (const Case c : {Case{1, 1, false}, Case{1, 1, true}, Case{3, 5, true}, Case{257, 131, false},
                         Case{1203, 517, false}, Case{1203, 517, true}, Case{2, 300, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.translucent ? " translucent" : " opaque"));
        const QImage straight = sample(c.width, c.height, c.translucent);
        const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto png = encodePng(premultiplied);
        ASSERT_TRUE(png);
        // An exact match is possible despite 8-bit rounding. With alpha 100, a premultiplied 37
        // becomes 94 straight, and 94 * 100 / 255 rounds back to 37.
        EXPECT_EQ(firstDifference(premultiplied, premultipliedPixels(decodeWithQt(*png))), "");
    }
}

TEST(PngEncoder, OtherFormatsKeepTheirPixels) {
    const QImage straight = sample(131, 140, true);
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA8888, QImage::Format_RGB32,
                                  QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(format));
        const QImage image = straight.convertToFormat(format);
        const auto png = encodePng(image);
        ASSERT_TRUE(png);
        // The expectation comes from the converted image, not from `straight`, because some of
        // these formats drop alpha or colour before the encoder sees them.
        EXPECT_EQ(firstDifference(image.convertToFormat(QImage::Format_ARGB32), decodeWithQt(*png)), "");
    }
}

// Checked byte by byte rather than through a decoder that might forgive: the chunk layout, every CRC,
// the zlib header and Adler-32, and Up-filtered rows.
TEST(PngEncoder, WritesOneIdatWithAValidZlibStream) {
    const int width = 700, height = 400;
    const QImage image = sample(width, height, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto png = encodePng(image);
    ASSERT_TRUE(png);
    ASSERT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
    const auto list = chunks(*png);
    // Has to stop the test on failure, since the entries are indexed below.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].type, "IHDR");
    EXPECT_EQ(list[1].type, "IDAT");
    EXPECT_EQ(list[2].type, "IEND");
    for (const Chunk& chunk : list)
        EXPECT_TRUE(chunk.crcOk) << chunk.type;
    const auto* ihdr = reinterpret_cast<const uchar*>(list[0].data.constData());
    EXPECT_EQ(qFromBigEndian<quint32>(ihdr), quint32(width));
    EXPECT_EQ(qFromBigEndian<quint32>(ihdr + 4), quint32(height));
    // After width and height come bit depth 8, colour type 6 (RGBA) and three zeros. The length is
    // given because the text contains zero bytes.
    EXPECT_EQ(list[0].data.mid(8), QByteArray("\x08\x06\x00\x00\x00", 5));

    const QByteArray& zlib = list[1].data;
    // The zlib header, read as a big-endian number, must be a multiple of 31; 0x7801, for example,
    // is 31 * 991.
    EXPECT_EQ((uchar(zlib[0]) * 256 + uchar(zlib[1])) % 31, 0);
    // One filter byte comes before the pixels of each row, here 2801 bytes in all. With a null
    // output count the call below succeeds only if exactly 400 such rows come out.
    const std::size_t rowBytes = std::size_t(width) * 4 + 1;
    std::vector<uchar> filtered(rowBytes * height);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    ASSERT_EQ(libdeflate_zlib_decompress(decompressor.get(), zlib.constData(), std::size_t(zlib.size()),
                                         filtered.data(), filtered.size(), nullptr),
              LIBDEFLATE_SUCCESS); // checks the Adler-32 too
    // Filter type 2 is Up. It is expected in the first row too, where the row above counts as
    // zeros.
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(filtered[std::size_t(y) * rowBytes], 2) << "row " << y;
}

TEST(PngEncoder, NullImageIsThePngError) {
    const auto png = encodePng(QImage());
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().domain, "PNG");
    EXPECT_EQ(png.error().code, 2);
}
