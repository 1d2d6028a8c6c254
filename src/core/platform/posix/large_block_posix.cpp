#include "core/platform/large_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace sorvex {

void* AllocateLargeBlock(std::size_t bytes) {
    const std::size_t size = (bytes + kLargeBlockAlign - 1) / kLargeBlockAlign * kLargeBlockAlign;
    void* block = std::aligned_alloc(kLargeBlockAlign, size);
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the memory is ordinary.
    if (block != nullptr) madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeLargeBlock(void* block, std::size_t) { std::free(block); }

} // namespace sorvex
