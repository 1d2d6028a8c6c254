#include "core/platform/large_block.h"

#include <windows.h>

namespace sorvex {

// Large pages need a privilege that ordinary users lack; whole reserved regions are still
// cheaper than many small heap blocks.
void* AllocateLargeBlock(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLargeBlock(void* block, std::size_t) {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace sorvex
