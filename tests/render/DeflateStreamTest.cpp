/*
 * Compresses byte vectors of different kinds with libdeflate, makes all but the last piece of a
 * run joinable with makeJoinable, appends the pieces and inflates the result as one raw deflate
 * stream. The inflated bytes must equal the inputs in the same order. Buffers given to
 * makeJoinable hold five more bytes than the stream length passed with them. The other tests feed
 * makeJoinable damaged streams, which must give 0, and compare adler32Combine with a checksum
 * taken over the whole data in one run.
 */
#include "render/DeflateStream.h"

#include <libdeflate.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace pallimar;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

// Steps through the 48 letters seven at a time and shifts by one more every 13 bytes, so the text
// compresses well without simply repeating with period 48. For i = 13 the index is (91 + 1) % 48 =
// 44, the "d" of "weekday".
Bytes repetitiveText(std::size_t size) {
    static const char words[] = "calendar wallpaper numeral agenda month weekday ";
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(words[(i * 7 + i / 13) % (sizeof words - 1)]);
    return bytes;
}

// The returned vector is the stream plus five spare bytes, so callers must take size() - 5 as the
// stream's length.
Bytes deflate(const Bytes& input, int level) {
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    Bytes out(libdeflate_deflate_compress_bound(nullptr, input.size()) + 5);
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), out.data(), out.size() - 5);
    out.resize(size + 5);
    return out;
}

// Demands an exact fit on both sides. With a null output count libdeflate fails if fewer than
// expectedSize bytes come out, and the check of `consumed` catches a stream that ends at an early
// final block with pieces still unread.
std::optional<Bytes> inflate(const Bytes& stream, std::size_t expectedSize) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    Bytes out(expectedSize);
    std::size_t consumed = 0;
    const auto result = libdeflate_deflate_decompress_ex(decompressor.get(), stream.data(), stream.size(),
                                                         out.data(), out.size(), &consumed, nullptr);
    if (result != LIBDEFLATE_SUCCESS || consumed != stream.size())
        return std::nullopt;
    return out;
}

// Bytes with a steeply falling frequency: the rare ones get codes longer than the decoder's table.
Bytes skewedBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    // Value 0 makes up 8 % of the bytes and value 50 only about 0.12 %. The cap at 255 keeps rare
    // large draws from wrapping around to frequent small values in the cast.
    std::geometric_distribution<int> geometric(0.08);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(std::min(geometric(random), 255));
    return bytes;
}

} // namespace

// Pieces that come out as stored, fixed-Huffman and dynamic-Huffman blocks (and an empty one), with
// codes of every length, at the
// fastest and a slower level, joined in every order, must inflate to the concatenated input.
TEST(DeflateStream, JoinedStreamsInflateToTheConcatenation) {
    const std::vector<Bytes> inputs{
        randomBytes(70000, 1), Bytes{'a', 'b', 'c'}, repetitiveText(400000), Bytes{},
        randomBytes(17, 2),    repetitiveText(1000), skewedBytes(300000, 3)};
    for (int level : {1, 6}) {
        // Each rotation puts another input last. Rotation 3, for instance, starts with the empty
        // input and ends with the long text.
        for (std::size_t rotation = 0; rotation < inputs.size(); ++rotation) {
            Bytes joined, expected;
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const Bytes& input = inputs[(i + rotation) % inputs.size()];
                Bytes piece = deflate(input, level);
                std::size_t size = piece.size() - 5;
                // The last piece stays as compressed, because the joined stream still needs a
                // block marked as final.
                if (i + 1 < inputs.size()) {
                    size = makeJoinable(piece.data(), size);
                    ASSERT_GT(size, 0u) << "level " << level << " piece " << i;
                }
                joined.insert(joined.end(), piece.begin(), piece.begin() + std::ptrdiff_t(size));
                expected.insert(expected.end(), input.begin(), input.end());
            }
            const auto inflated = inflate(joined, expected.size());
            ASSERT_TRUE(inflated) << "level " << level << " rotation " << rotation;
            EXPECT_EQ(*inflated, expected);
        }
    }
}

TEST(DeflateStream, MalformedStreamsAreRefused) {
    Bytes truncated = deflate(repetitiveText(50000), 1);
    truncated.resize(truncated.size() / 2);
    // 0x07 is 111 in binary: the final bit, then type 3 in two bits. Less the five spare bytes,
    // the stream is this single byte.
    Bytes reservedType{0x07, 0, 0, 0, 0, 0};                            // final block of the reserved type 3
    Bytes badStoredLength{0x01, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0}; // NLEN is not ~LEN
    for (Bytes* bytes : {&truncated, &reservedType, &badStoredLength}) {
        const std::size_t size = bytes->size() - 5;
        EXPECT_EQ(makeJoinable(bytes->data(), size), 0u);
    }
}

TEST(DeflateStream, Adler32CombinesLikeOneRun) {
    // Both lengths exceed Adler-32's modulus 65521, so the combination is tested with a length
    // that has to be reduced: 70001 leaves 4480.
    const Bytes a = randomBytes(100003, 3), b = randomBytes(70001, 4);
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    const auto adler = [](const Bytes& bytes) { return libdeflate_adler32(1, bytes.data(), bytes.size()); };
    EXPECT_EQ(adler32Combine(adler(a), adler(b), b.size()), adler(both));
    EXPECT_EQ(adler32Combine(adler(a), adler(Bytes{}), 0), adler(a));
}
