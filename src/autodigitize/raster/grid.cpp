#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "autodigitize/raster/grid.hpp"

namespace autodigitize::raster {

namespace {
// Huge-page size on the machines the program runs on; smaller buffers use plain allocation.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
}  // namespace

void* allocate_pixels(std::size_t bytes) {
  if (bytes < HUGE_PAGE) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
  }
  const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* p = std::aligned_alloc(HUGE_PAGE, rounded);
  if (!p) throw std::bad_alloc();
  // Advice only: where huge pages are unavailable the memory works as usual.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void release_pixels(void* p, std::size_t) noexcept { std::free(p); }

void advise_huge_pages(void* p, std::size_t bytes) noexcept {
  const auto from = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (from + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  const std::uintptr_t last = (from + bytes) / HUGE_PAGE * HUGE_PAGE;
  // Advice only: where huge pages are unavailable the memory works as usual.
  if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace autodigitize::raster
