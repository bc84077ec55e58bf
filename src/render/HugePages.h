#pragma once

#include <cstddef>
#include <cstdint>

namespace pallimar {

// Wallpaper-sized buffers are touched once, right after they are made, so their first-touch page
// faults (one per 4 KiB, and costly under virtualisation) are a large share of a whole export.
// Memory that the kernel may back with 2 MiB pages costs a few faults instead.

inline constexpr std::size_t hugePageSize = std::size_t(2) << 20;

// How far `at` is from the next huge-page boundary (0 when it is on one).
inline std::size_t bytesToHugePage(const void* at) {
    return (hugePageSize - reinterpret_cast<std::uintptr_t>(at) % hugePageSize) % hugePageSize;
}

// Asks for 2 MiB pages on the whole 2 MiB pages inside [data, data + size). Only advice: ordinary
// pages work as well, just slower to touch.
void adviseHugePages(void* data, std::size_t size);

// An anonymous mapping whose start is aligned to a 2 MiB page and advised as above. Contents are
// zero; data() is null when the memory could not be mapped.
class HugePageBuffer {
public:
    explicit HugePageBuffer(std::size_t size);
    ~HugePageBuffer();
    HugePageBuffer(const HugePageBuffer&) = delete;
    HugePageBuffer& operator=(const HugePageBuffer&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
    std::uint8_t* data_ = nullptr;
};

} // namespace pallimar
