#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace files {

// Asks the kernel to back [p, p + n) with huge pages where it can. A decoded
// 12-megapixel picture is 48 MB; faulting it in 4 KiB pages costs more than
// decoding or reading it on many machines. Harmless on small or unaligned ranges.
void advise_huge_pages(void* p, std::size_t n);

// malloc/realloc that advise huge pages for large blocks; freed with std::free.
void* huge_malloc(std::size_t n);
void* huge_realloc(void* p, std::size_t n);

// An empty byte vector with room for n bytes, advised before its pages are touched.
std::vector<std::uint8_t> huge_vector(std::size_t n);

}  // namespace files
