#include "render/DeflateStream.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace pallimar {
namespace {

// Reads a deflate bit stream least significant bit first through a 64-bit buffer refilled eight bytes
// at a time. Reading past the end yields zeros and shows in overrun().
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    // Afterwards at least 56 bits are buffered.
    void refill() {
        if (next_ + 8 <= size_) {
            std::uint64_t word;
            std::memcpy(&word, data_ + next_, 8);
            buffer_ |= word << count_;
            next_ += std::size_t((63 - count_) >> 3);
            count_ |= 56;
            return;
        }
        for (; count_ <= 56; count_ += 8, ++next_)
            buffer_ |= std::uint64_t(next_ < size_ ? data_[next_] : 0) << count_;
    }
    std::uint64_t buffered() const { return buffer_; }
    void consume(int bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }
    // Up to 32 bits, refilling first.
    std::uint32_t take(int bits) {
        refill();
        const auto value = std::uint32_t(buffer_ & ((std::uint64_t(1) << bits) - 1));
        consume(bits);
        return value;
    }
    std::size_t position() const { return next_ * 8 - std::size_t(count_); }
    void seekToByte(std::size_t byte) {
        next_ = byte;
        buffer_ = 0;
        count_ = 0;
    }
    bool overrun() const { return position() > size_ * 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

constexpr std::array<std::uint8_t, 29> lengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> distanceExtraBits{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A decoded symbol as the walk needs it: bits 0-7 the bits it takes including its extra bits, bits 8-15
// its kind, bits 16-31 the symbol itself.
enum Kind : std::uint32_t { Literal = 0, Length = 1 << 8, EndOfBlock = 2 << 8, Slow = 3 << 8 };
constexpr std::uint32_t kindMask = 0xff00;

// A canonical Huffman code for walking: one lookup in a small table gives the next symbol's kind and
// the bits it takes. Codes longer than the table's index and bit patterns outside the code go the slow,
// canonical way. The table is rebuilt for every block (a few hundred per wallpaper), so it is kept small:
// 10 bits measured faster than 11 or 12 here, and than tables that take two literals per lookup.
class WalkCode {
public:
    static constexpr int tableBits = 10;
    static constexpr int maxBits = 15;

    // `extraBits(symbol)` and `kind(symbol)` describe the alphabet; a kind of Slow marks invalid symbols.
    template <typename Extra, typename KindOf>
    bool build(const std::uint8_t* lengths, int count, Extra extraBits, KindOf kindOf) {
        perLength_.fill(0);
        for (int s = 0; s < count; ++s)
            ++perLength_[lengths[s]];
        perLength_[0] = 0;
        std::array<int, maxBits + 2> offsets{};
        for (int bits = 1; bits <= maxBits; ++bits)
            offsets[std::size_t(bits + 1)] = offsets[std::size_t(bits)] + perLength_[std::size_t(bits)];
        for (int s = 0; s < count; ++s)
            if (lengths[s] != 0)
                sorted_[std::size_t(offsets[lengths[s]]++)] = std::uint16_t(s);

        table_.fill(Slow);
        std::uint32_t code = 0;
        std::size_t index = 0;
        for (int bits = 1; bits <= maxBits; ++bits) {
            for (int i = 0; i < perLength_[std::size_t(bits)]; ++i, ++code) {
                const int symbol = sorted_[index++];
                if (code >= (1u << bits))
                    return false; // over-subscribed
                const std::uint32_t entry =
                    std::uint32_t(symbol) << 16 | kindOf(symbol) | std::uint32_t(bits + extraBits(symbol));
                entries_[std::size_t(symbol)] = entry;
                if (bits > tableBits)
                    continue;
                std::uint32_t reversed = 0;
                for (int b = 0; b < bits; ++b)
                    reversed |= ((code >> b) & 1u) << (bits - 1 - b);
                for (std::uint32_t k = reversed; k < table_.size(); k += 1u << bits)
                    table_[k] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The symbol at the front of `bits`, which must hold at least 15 + 13 bits.
    std::uint32_t next(std::uint64_t bits) const {
        const std::uint32_t entry = table_[bits & ((1u << tableBits) - 1)];
        return (entry & kindMask) != Slow ? entry : slow(bits);
    }

private:
    std::uint32_t slow(std::uint64_t bits) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= maxBits; ++length, bits >>= 1) {
            code |= int(bits & 1);
            const int count = perLength_[std::size_t(length)];
            if (code - count < first)
                return entries_[sorted_[std::size_t(index + code - first)]];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return Slow; // outside the code
    }

    std::array<std::uint32_t, 1u << tableBits> table_{};
    std::array<std::uint32_t, 288> entries_{};
    std::array<std::uint16_t, 288> sorted_{};
    std::array<int, maxBits + 1> perLength_{};
};

struct Codes {
    WalkCode literals;
    WalkCode distances;

    bool build(const std::uint8_t* literalLengths, int literalCount, const std::uint8_t* distanceLengths,
               int distanceCount) {
        const auto literalExtra = [](int s) {
            return s > 256 && s < 286 ? lengthExtraBits[std::size_t(s - 257)] : 0;
        };
        const auto literalKind = [](int s) -> std::uint32_t {
            return s < 256 ? Literal : s == 256 ? EndOfBlock : s < 286 ? Length : Slow;
        };
        const auto distanceExtra = [](int s) { return s < 30 ? distanceExtraBits[std::size_t(s)] : 0; };
        const auto distanceKind = [](int s) -> std::uint32_t { return s < 30 ? Literal : Slow; };
        return literals.build(literalLengths, literalCount, literalExtra, literalKind) &&
               distances.build(distanceLengths, distanceCount, distanceExtra, distanceKind);
    }
};

bool buildFixed(Codes& codes) {
    std::array<std::uint8_t, 288> literals{};
    for (std::size_t s = 0; s < literals.size(); ++s)
        literals[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<std::uint8_t, 30> distances{};
    distances.fill(5);
    return codes.build(literals.data(), 288, distances.data(), 30);
}

bool readDynamic(BitReader& in, Codes& codes) {
    const int literalCount = int(in.take(5)) + 257;
    const int distanceCount = int(in.take(5)) + 1;
    const int lengthCodeCount = int(in.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    static constexpr std::array<std::uint8_t, 19> order{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[order[std::size_t(i)]] = std::uint8_t(in.take(3));
    WalkCode lengthCode;
    if (!lengthCode.build(
            lengthCodeLengths.data(), 19, [](int) { return 0; },
            [](int) -> std::uint32_t { return Literal; }))
        return false;

    std::array<std::uint8_t, 288 + 32> lengths{};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        in.refill();
        const std::uint32_t entry = lengthCode.next(in.buffered());
        if ((entry & kindMask) == Slow)
            return false;
        in.consume(int(entry & 0xff));
        const int symbol = int(entry >> 16);
        if (symbol < 16) {
            lengths[std::size_t(i++)] = std::uint8_t(symbol);
            continue;
        }
        int repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[std::size_t(i - 1)];
            repeat = 3 + int(in.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        while (repeat-- > 0)
            lengths[std::size_t(i++)] = value;
    }
    if (in.overrun())
        return false;
    return codes.build(lengths.data(), literalCount, lengths.data() + literalCount, distanceCount);
}
// Walks one Huffman-coded block up to and including its end-of-block code. This runs over nearly all
// of the compressed image, so it only looks up how many bits each symbol takes.
bool skipCodedBlock(BitReader& in, const Codes& codes) {
    for (;;) {
        // 56 bits cover the longest length code with its extra bits (20) and distance (28).
        in.refill();
        const std::uint32_t symbol = codes.literals.next(in.buffered());
        in.consume(int(symbol & 0xff));
        switch (symbol & kindMask) {
        case Literal:
            break;
        case Length: {
            const std::uint32_t distance = codes.distances.next(in.buffered());
            if ((distance & kindMask) != Literal)
                return false;
            in.consume(int(distance & 0xff));
            break;
        }
        case EndOfBlock:
            return !in.overrun();
        default:
            return false;
        }
        if (in.overrun())
            return false;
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
            in.consume(int(in.position() % 8 == 0 ? 0 : 8 - in.position() % 8));
            const std::uint32_t length = in.take(16);
            if ((length ^ in.take(16)) != 0xffffu)
                return std::nullopt;
            in.seekToByte(in.position() / 8 + length);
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
