/*
 * Asks the kernel for 2 MiB pages and allocates buffers laid out to benefit from them. A buffer
 * keeps its raw mapping and length beside the aligned data pointer, because unmapping needs the
 * original pair.
 */
#include "render/HugePages.h"

#include <sys/mman.h>

namespace pallimar {

void adviseHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(data) + bytesToHugePage(data);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(hugePageSize - 1);
    // A range may hold no whole huge page: 2 MiB of data starting at 1 MiB gives begin and end
    // both at 2 MiB.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

HugePageBuffer::HugePageBuffer(std::size_t size) {
    // Whole huge pages, the last one too, and one of slack so that the data starts on a huge-page
    // boundary.
    if (size == 0 || size > SIZE_MAX - 2 * hugePageSize)
        return;
    // A size of 3 MiB rounds up to 4 MiB, and the slack makes the mapping 6 MiB.
    const std::size_t pages = (size + hugePageSize - 1) & ~(hugePageSize - 1);
    const std::size_t length = pages + hugePageSize;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    mapping_ = mapping;
    mappingLength_ = length;
    data_ = static_cast<std::uint8_t*>(mapping) + bytesToHugePage(mapping);
    adviseHugePages(data_, pages);
}

HugePageBuffer::~HugePageBuffer() {
    if (mapping_)
        munmap(mapping_, mappingLength_);
}

} // namespace pallimar
