#include "files/huge_pages.hpp"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace files {

namespace {

// Below two huge pages no aligned huge page fits for certain, so the advice
// would only split the mapping.
constexpr std::size_t HUGE_ADVICE_MIN_BYTES = 2 * HUGE_PAGE_BYTES;

// Below this a range is a few dozen pages, whose faults cost less than the call.
constexpr std::size_t PREFAULT_MIN_BYTES = std::size_t{256} << 10;

std::uintptr_t page_size() {
  static const std::uintptr_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::uintptr_t>(s) : std::uintptr_t{4096};
  }();
  return size;
}

}  // namespace

void advise_huge_pages(void* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
  if (p == nullptr || n < HUGE_ADVICE_MIN_BYTES) return;
  const std::uintptr_t page = page_size();
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
  if (end <= begin) return;
  // Advice only: a kernel without transparent huge pages refuses, and 4 KiB pages serve.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

void prefault(void* p, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  if (p == nullptr || n < PREFAULT_MIN_BYTES) return;
  const std::uintptr_t page = page_size();
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
  if (end <= begin) return;
  // Older kernels refuse the advice; the pages then fault in one by one.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

void* huge_malloc(std::size_t n) {
  void* p = std::malloc(huge_room(n));
  advise_huge_pages(p, huge_room(n));
  return p;
}

void* huge_realloc(void* p, std::size_t n) {
  void* q = std::realloc(p, huge_room(n));
  advise_huge_pages(q, huge_room(n));
  return q;
}

std::vector<std::uint8_t> huge_vector(std::size_t n) {
  std::vector<std::uint8_t> v;
  reserve_huge(v, n);
  return v;
}

}  // namespace files
