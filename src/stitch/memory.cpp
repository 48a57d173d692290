#include "stitch/memory.hpp"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stitch {
namespace {

// Blocks up to this size come from the heap, where a freed one is reused,
// rather than each being mapped and unmapped: the largest value glibc itself
// moves the threshold to on 64-bit systems.
constexpr int kMappedFromBytes = 32 << 20;
// Free memory at the top of a heap kept for reuse: twice the threshold
// above, as glibc sets it when it moves that threshold itself.
constexpr int kKeptFreeBytes = 2 * kMappedFromBytes;

}  // namespace

void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
#endif
}

}  // namespace stitch
