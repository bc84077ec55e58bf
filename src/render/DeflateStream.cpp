#include "render/DeflateStream.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace pallimar {
namespace {

// Reads a deflate bit stream least significant bit first; reading past the end yields zeros and is
// detected by overrun().
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    std::uint32_t peek(int count) const {
        const std::size_t byte = position_ / 8;
        std::uint64_t word = 0;
        if (byte + 8 <= size_)
            std::memcpy(&word, data_ + byte, 8);
        else
            for (std::size_t i = byte; i < size_; ++i)
                word |= std::uint64_t(data_[i]) << (8 * (i - byte));
        return std::uint32_t((word >> (position_ % 8)) & ((std::uint64_t(1) << count) - 1));
    }
    void skip(int count) { position_ += std::size_t(count); }
    std::uint32_t take(int count) {
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }
    void alignToByte() { position_ = (position_ + 7) & ~std::size_t(7); }
    std::size_t position() const { return position_; }
    bool overrun() const { return position_ > size_ * 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A canonical Huffman code as one direct lookup table over the longest code length: each entry holds
// symbol << 4 | code length, 0 for bit patterns no code starts with.
class HuffmanCode {
public:
    static constexpr int maxBits = 15;

    bool build(const std::uint8_t* lengths, int count) {
        std::array<int, maxBits + 1> perLength{};
        for (int s = 0; s < count; ++s)
            ++perLength[lengths[s]];
        perLength[0] = 0;
        std::array<std::uint32_t, maxBits + 2> next{};
        std::uint32_t code = 0;
        for (int bits = 1; bits <= maxBits; ++bits) {
            code = (code + std::uint32_t(perLength[bits - 1])) << 1;
            next[bits] = code;
        }
        table_.fill(0);
        for (int s = 0; s < count; ++s) {
            const int bits = lengths[s];
            if (bits == 0)
                continue;
            const std::uint32_t value = next[bits]++;
            if (value >= (1u << bits))
                return false; // over-subscribed
            std::uint32_t reversed = 0;
            for (int i = 0; i < bits; ++i)
                reversed |= ((value >> i) & 1u) << (bits - 1 - i);
            for (std::uint32_t k = reversed; k < table_.size(); k += 1u << bits)
                table_[k] = std::uint16_t(s << 4 | bits);
        }
        return true;
    }

    // The next symbol, or -1 for a pattern outside the code.
    int decode(BitReader& in) const {
        const std::uint16_t entry = table_[in.peek(maxBits)];
        if (entry == 0)
            return -1;
        in.skip(entry & 15);
        return entry >> 4;
    }

private:
    std::array<std::uint16_t, 1u << maxBits> table_{};
};

constexpr std::array<std::uint8_t, 29> lengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtraBits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Codes {
    HuffmanCode literals;
    HuffmanCode distances;
};

bool buildFixed(Codes& codes) {
    std::array<std::uint8_t, 288> literals{};
    for (int s = 0; s < 288; ++s)
        literals[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> distances{};
    distances.fill(5);
    return codes.literals.build(literals.data(), 288) && codes.distances.build(distances.data(), 30);
}

bool readDynamic(BitReader& in, Codes& codes) {
    const int literalCount = int(in.take(5)) + 257;
    const int distanceCount = int(in.take(5)) + 1;
    const int lengthCodeCount = int(in.take(4)) + 4;
    static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[order[i]] = std::uint8_t(in.take(3));
    HuffmanCode lengthCode;
    if (!lengthCode.build(lengthCodeLengths.data(), 19))
        return false;

    std::array<std::uint8_t, 288 + 32> lengths{};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        const int symbol = lengthCode.decode(in);
        if (symbol < 0 || in.overrun())
            return false;
        if (symbol < 16) {
            lengths[i++] = std::uint8_t(symbol);
            continue;
        }
        int repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        while (repeat-- > 0)
            lengths[i++] = value;
    }
    return codes.literals.build(lengths.data(), literalCount) &&
           codes.distances.build(lengths.data() + literalCount, distanceCount);
}

// Walks one Huffman-coded block up to and including its end-of-block code.
bool skipCodedBlock(BitReader& in, const Codes& codes) {
    for (;;) {
        const int symbol = codes.literals.decode(in);
        if (symbol < 0 || in.overrun())
            return false;
        if (symbol < 256)
            continue;
        if (symbol == 256)
            return true;
        if (symbol > 285)
            return false;
        in.skip(lengthExtraBits[std::size_t(symbol - 257)]);
        const int distance = codes.distances.decode(in);
        if (distance < 0 || distance >= 30)
            return false;
        in.skip(distanceExtraBits[std::size_t(distance)]);
    }
}

struct StreamEnd {
    std::size_t finalHeaderBit;
    std::size_t endBit;
};

// Finds where the final block starts and where the stream ends, without producing the output.
std::optional<StreamEnd> scan(const std::uint8_t* data, std::size_t size) {
    BitReader in(data, size);
    auto codes = std::make_unique<Codes>();
    for (;;) {
        const std::size_t header = in.position();
        const bool final = in.take(1) != 0;
        switch (in.take(2)) {
        case 0: {
            in.alignToByte();
            const std::uint32_t length = in.take(16);
            if ((length ^ in.take(16)) != 0xffffu)
                return std::nullopt;
            in.skip(int(length * 8));
            break;
        }
        case 1:
            if (!buildFixed(*codes) || !skipCodedBlock(in, *codes))
                return std::nullopt;
            break;
        case 2:
            if (!readDynamic(in, *codes) || !skipCodedBlock(in, *codes))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        if (in.overrun())
            return std::nullopt;
        if (final)
            return StreamEnd{header, in.position()};
    }
}

} // namespace

std::size_t makeJoinable(std::uint8_t* data, std::size_t size) {
    const auto end = scan(data, size);
    if (!end)
        return 0;
    data[end->finalHeaderBit / 8] &= std::uint8_t(~(1u << (end->finalHeaderBit % 8)));
    // An empty stored block: three zero header bits, zero bits up to the byte boundary, LEN 0, NLEN ~0.
    const std::size_t endByte = end->endBit / 8;
    if (end->endBit % 8 != 0)
        data[endByte] &= std::uint8_t((1u << (end->endBit % 8)) - 1);
    const std::size_t aligned = (end->endBit + 3 + 7) / 8;
    for (std::size_t i = (end->endBit + 7) / 8; i < aligned; ++i)
        data[i] = 0;
    const std::uint8_t emptyStored[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(data + aligned, emptyStored, 4);
    return aligned + 4;
}

std::uint32_t adler32Combine(std::uint32_t adlerA, std::uint32_t adlerB, std::uint64_t lengthB) {
    constexpr std::uint64_t base = 65521;
    const std::uint64_t remainder = lengthB % base;
    std::uint64_t sum1 = adlerA & 0xffffu;
    std::uint64_t sum2 = (remainder * sum1) % base;
    sum1 = (sum1 + (adlerB & 0xffffu) + base - 1) % base;
    sum2 = (sum2 + (adlerA >> 16) + (adlerB >> 16) + base - remainder) % base;
    return std::uint32_t(sum1 | sum2 << 16);
}

} // namespace pallimar
