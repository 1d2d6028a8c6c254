// Memory for large, long-lived blocks of query results: backed by huge pages where the
// system offers them, so filling a million rows does not fault in 4 KiB at a time.
#pragma once

#include <cstddef>

namespace sorvex {

// The size that large blocks should be a multiple of.
inline constexpr std::size_t kLargeBlockAlign = std::size_t{2} << 20;

// Uninitialised memory of `bytes` bytes, aligned to kLargeBlockAlign; nullptr when none.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes);

} // namespace sorvex
