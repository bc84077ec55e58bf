#include "render/PngEncoder.h"

#include "render/DeflateStream.h"
#include "render/HugePages.h"

#include <QImage>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace pallimar {
namespace {

constexpr int compressionLevel = 1;
// Filtered bytes per deflate call: one reused buffer per thread that fits in a single huge page, large
// enough that the restarted 32 KiB window costs nothing measurable.
constexpr std::size_t sliceBytes = std::size_t(1) << 20;
// Below this many rows a second thread costs more than it saves.
constexpr int minRowsPerPart = 64;
constexpr std::uint8_t upFilter = 2;
constexpr std::size_t joinRoom = 5;

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t ihdrChunkSize = 8 + 13 + 4;
constexpr std::size_t idatHeaderSize = 8;
constexpr std::size_t zlibHeaderSize = 2;
constexpr std::size_t dataStart = sizeof signature + ihdrChunkSize + idatHeaderSize + zlibHeaderSize;
constexpr std::uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

void putBigEndian(std::uint8_t* at, std::uint32_t value) {
    qToBigEndian(value, at);
}

// 0xAARRGGBB in a 32-bit word whose bytes in memory are R, G, B, A.
inline std::uint32_t toRgbaWord(std::uint32_t argb) {
    return qToLittleEndian((argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16));
}

// One image row as straight RGBA bytes. Opaque rows (nearly every row of a wallpaper) take the plain
// byte swap, which the compiler vectorises.
void convertRow(const std::uint32_t* source, std::uint32_t* target, int width, QImage::Format format) {
    if (format == QImage::Format_RGB32) {
        for (int x = 0; x < width; ++x)
            target[x] = toRgbaWord(source[x] | 0xff000000u);
        return;
    }
    std::uint32_t allAlpha = 0xff000000u;
    for (int x = 0; x < width; ++x)
        allAlpha &= source[x];
    if (format == QImage::Format_ARGB32 || allAlpha == 0xff000000u) {
        for (int x = 0; x < width; ++x)
            target[x] = toRgbaWord(source[x]);
        return;
    }
    for (int x = 0; x < width; ++x)
        target[x] = toRgbaWord(qUnpremultiply(source[x]));
}

void upFilterRow(const std::uint8_t* current, const std::uint8_t* above, std::uint8_t* out,
                 std::size_t bytes) {
    out[0] = upFilter;
    for (std::size_t i = 0; i < bytes; ++i)
        out[1 + i] = std::uint8_t(current[i] - above[i]);
}

// A band of rows compressed by one thread as a sequence of slices into `out`; every slice but the last
// of the whole image is made joinable.
struct Part {
    int firstRow = 0;
    int endRow = 0;
    bool lastPart = false;
    std::uint8_t* out = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    std::uint32_t adler = 1;
    std::uint64_t filteredBytes = 0;
    bool ok = false;
};

std::size_t rowsPerSlice(std::size_t rowBytes) {
    return std::max<std::size_t>(1, sliceBytes / (rowBytes + 1));
}

std::size_t partBound(const Part& part, std::size_t rowBytes) {
    const std::size_t rows = std::size_t(part.endRow - part.firstRow);
    const std::size_t perSlice = rowsPerSlice(rowBytes);
    const std::size_t slices = (rows + perSlice - 1) / perSlice;
    const std::size_t sliceBound = libdeflate_deflate_compress_bound(nullptr, perSlice * (rowBytes + 1));
    return slices * (sliceBound + joinRoom);
}

void compressRows(const QImage& image, QImage::Format format, Part& part) {
    const int width = image.width();
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t perSlice = std::min(rowsPerSlice(rowBytes), std::size_t(part.endRow - part.firstRow));
    Compressor compressor(libdeflate_alloc_compressor(compressionLevel));
    if (!compressor)
        return;
    const auto pixels = static_cast<std::size_t>(width);
    std::vector<std::uint32_t> above(pixels), current(pixels);
    const HugePageBuffer filtered(perSlice * (rowBytes + 1));
    if (!filtered.data())
        return;
    if (part.firstRow > 0)
        convertRow(reinterpret_cast<const std::uint32_t*>(image.constScanLine(part.firstRow - 1)),
                   above.data(), width, format);

    for (int row = part.firstRow; row < part.endRow;) {
        const int sliceEnd = std::min(part.endRow, row + int(perSlice));
        std::uint8_t* out = filtered.data();
        for (; row < sliceEnd; ++row, out += rowBytes + 1) {
            convertRow(reinterpret_cast<const std::uint32_t*>(image.constScanLine(row)), current.data(),
                       width, format);
            upFilterRow(reinterpret_cast<const std::uint8_t*>(current.data()),
                        reinterpret_cast<const std::uint8_t*>(above.data()), out, rowBytes);
            above.swap(current);
        }
        const std::size_t length = std::size_t(out - filtered.data());
        part.adler = libdeflate_adler32(part.adler, filtered.data(), length);
        part.filteredBytes += length;
        const std::size_t room = part.capacity - part.size;
        std::size_t written = libdeflate_deflate_compress(compressor.get(), filtered.data(), length,
                                                          part.out + part.size, room - joinRoom);
        if (written == 0)
            return;
        if (!(part.lastPart && row == part.endRow)) {
            written = makeJoinable(part.out + part.size, written);
            if (written == 0)
                return;
        }
        part.size += written;
    }
    part.ok = true;
}

// Also the body of the second thread, where running out of memory must fail the part, not the process.
void compressPart(const QImage& image, QImage::Format format, Part& part) {
    try {
        compressRows(image, format, part);
    } catch (const std::bad_alloc&) {
        part.ok = false;
    }
}

void writeHeader(std::uint8_t* at, int width, int height) {
    std::memcpy(at, signature, sizeof signature);
    std::uint8_t* ihdr = at + sizeof signature;
    putBigEndian(ihdr, 13);
    std::memcpy(ihdr + 4, "IHDR", 4);
    putBigEndian(ihdr + 8, std::uint32_t(width));
    putBigEndian(ihdr + 12, std::uint32_t(height));
    const std::uint8_t rest[5] = {8, 6, 0, 0, 0}; // 8-bit RGBA, deflate, adaptive filtering, no interlace
    std::memcpy(ihdr + 16, rest, 5);
    putBigEndian(ihdr + 21, libdeflate_crc32(0, ihdr + 4, 17));
    std::uint8_t* idat = ihdr + ihdrChunkSize;
    std::memcpy(idat + 4, "IDAT", 4);
    idat[8] = 0x78; // deflate, 32 KiB window
    idat[9] = 0x01; // fastest compression, check bits
}

} // namespace

AppError pngError() {
    return AppError{QStringLiteral("PNG"), 2, QStringLiteral("Nie udało się zakodować tapety jako PNG.")};
}

Result<QByteArray> encodePng(const QImage& source) {
    if (source.isNull())
        return std::unexpected(pngError());
    QImage converted;
    const QImage* image = &source;
    switch (source.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
        break;
    default:
        converted = source.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            return std::unexpected(pngError());
        image = &converted;
    }
    const int width = image->width();
    const int height = image->height();
    const std::size_t rowBytes = std::size_t(width) * 4;

    const bool split = height >= 2 * minRowsPerPart && std::thread::hardware_concurrency() >= 2;
    Part parts[2];
    const int partCount = split ? 2 : 1;
    parts[0].endRow = split ? height / 2 : height;
    parts[1].firstRow = parts[0].endRow;
    parts[1].endRow = height;
    parts[partCount - 1].lastPart = true;

    // The first band compresses straight into the file's buffer; the second into its own, copied after.
    // Both are sized for the worst case but only the pages actually written are ever touched.
    parts[0].capacity = partBound(parts[0], rowBytes);
    if (split)
        parts[1].capacity = partBound(parts[1], rowBytes);
    // Room for a lead before the file that puts the compressed data on a huge-page boundary: all the
    // first band writes then lies in whole huge pages.
    const std::size_t reserve =
        hugePageSize + dataStart + parts[0].capacity + parts[1].capacity + 4 + 4 + sizeof iend;
    if (reserve > std::size_t(std::numeric_limits<qsizetype>::max() / 2))
        return std::unexpected(pngError());
    QByteArray png;
    std::optional<HugePageBuffer> secondBuffer;
    try {
        png = QByteArray(qsizetype(reserve), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return std::unexpected(pngError());
    }
    if (split) {
        parts[1].out = secondBuffer.emplace(parts[1].capacity).data();
        if (!parts[1].out)
            return std::unexpected(pngError());
    }
    const std::size_t lead = bytesToHugePage(png.constData() + dataStart);
    auto* bytes = reinterpret_cast<std::uint8_t*>(png.data()) + lead;
    parts[0].out = bytes + dataStart;
    adviseHugePages(parts[0].out, reserve - lead - dataStart);

    const QImage::Format format = image->format();
    if (split) {
        std::thread worker;
        try {
            worker = std::thread([&] { compressPart(*image, format, parts[1]); });
        } catch (const std::system_error&) {
            compressPart(*image, format, parts[1]);
        }
        compressPart(*image, format, parts[0]);
        if (worker.joinable())
            worker.join();
    } else {
        compressPart(*image, format, parts[0]);
    }
    if (!parts[0].ok || (split && !parts[1].ok))
        return std::unexpected(pngError());

    std::uint32_t adler = parts[0].adler;
    std::size_t end = dataStart + parts[0].size;
    if (split) {
        std::memcpy(bytes + end, parts[1].out, parts[1].size);
        end += parts[1].size;
        adler = adler32Combine(adler, parts[1].adler, parts[1].filteredBytes);
        secondBuffer.reset();
    }
    putBigEndian(bytes + end, adler);
    end += 4;

    const std::size_t idatStart = sizeof signature + ihdrChunkSize;
    const std::size_t idatLength = end - idatStart - idatHeaderSize;
    if (idatLength > 0x7fffffffu)
        return std::unexpected(pngError());
    writeHeader(bytes, width, height);
    putBigEndian(bytes + idatStart, std::uint32_t(idatLength));
    putBigEndian(bytes + end, libdeflate_crc32(0, bytes + idatStart + 4, idatLength + 4));
    end += 4;
    std::memcpy(bytes + end, iend, sizeof iend);
    end += sizeof iend;
    png.truncate(qsizetype(lead + end));
    png.remove(0, qsizetype(lead)); // moves only the array's start
    return png;
}

} // namespace pallimar
