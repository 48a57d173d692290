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

// Maps in the pages of [p, p + n) ahead of their first write, in one call
// rather than one fault each; nothing for small ranges or where the system
// cannot. The contents stay as they are.
void prefault(void* p, std::size_t n);

// A huge page of x86-64 and arm64 kernels with 4 KiB base pages.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// Bytes to allocate for a block of n: blocks of a huge page and more get one
// huge page of room beyond their end, so that every aligned huge page the data
// reaches lies wholly inside the advised range; that room is not mapped in.
constexpr std::size_t huge_room(std::size_t n) {
  const bool large = n >= HUGE_PAGE_BYTES && n <= SIZE_MAX - HUGE_PAGE_BYTES;  // no room added that would wrap
  return large ? n + HUGE_PAGE_BYTES : n;
}

// Room for n more elements than v holds, advised for huge pages and mapped
// in before its pages are touched: for buffers that are then filled, with the
// room of huge_room.
template <class T>
void reserve_huge(std::vector<T>& v, std::size_t n) {
  const std::size_t room = huge_room((v.size() + n) * sizeof(T));
  v.reserve((room + sizeof(T) - 1) / sizeof(T));
  advise_huge_pages(v.data(), v.capacity() * sizeof(T));
  prefault(v.data() + v.size(), n * sizeof(T));
}

// An empty byte vector with room for n bytes, advised before its pages are touched.
std::vector<std::uint8_t> huge_vector(std::size_t n);

}  // namespace files
