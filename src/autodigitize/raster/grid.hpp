#pragma once
// Row-major pixel grids: masks, colour labels, component ids and distances.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace autodigitize::raster {

// Largest grid any operation makes: far above a working image (a few
// megapixels) and low enough that pixel indices fit 32 bits and a padded
// distance frame of 64-bit floats stays a few gigabytes at most.
inline constexpr std::uint64_t MAX_GRID_PIXELS = std::uint64_t{1} << 28;

// w × h when it neither overflows nor exceeds MAX_GRID_PIXELS.
inline std::optional<std::size_t> pixel_count(std::size_t w, std::size_t h) {
  if (w == 0 || h == 0) return std::size_t{0};
  if (w > MAX_GRID_PIXELS || h > MAX_GRID_PIXELS / w) return std::nullopt;
  return w * h;
}

// Masks are stored one byte per pixel (never as a packed bit vector).
template <class T>
using Cell = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;

// Large pixel buffers come from memory aligned for and advised to use huge
// pages: first touches of a fresh multi-megabyte grid otherwise cost one page
// fault per 4 KiB, which dominates a pass over a large grid.
void* allocate_pixels(std::size_t bytes);
void release_pixels(void* p, std::size_t bytes) noexcept;
// Advises huge pages for the whole huge pages within [p, p + bytes): a large
// buffer allocated elsewhere and not yet touched then fills a page per fault.
void advise_huge_pages(void* p, std::size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_pixels(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { release_pixels(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

template <class T>
using PixelVector = std::vector<T, PixelAllocator<T>>;

template <class T>
struct Grid {
  PixelVector<Cell<T>> data;  // pixel (x, y) at y·w + x, row 0 on top
  std::size_t w = 0;
  std::size_t h = 0;

  // A grid of w × h pixels, every one set to fill; refused when too large.
  static std::expected<Grid, std::string> make(std::size_t w, std::size_t h, T fill = T{}) {
    const auto n = pixel_count(w, h);
    if (!n) {
      return std::unexpected("a grid of " + std::to_string(w) + " × " + std::to_string(h) +
                             " pixels is too large to work on");
    }
    return Grid{PixelVector<Cell<T>>(*n, static_cast<Cell<T>>(fill)), w, h};
  }

  // Allocation for operations whose size comes from an input grid; the
  // input's own invariant keeps this within bounds, so a failure is a fault.
  static Grid sized(std::size_t w, std::size_t h, T fill = T{}) {
    auto g = make(w, h, fill);
    if (!g) throw std::length_error(g.error());
    return std::move(*g);
  }

  template <class U>
  static Grid like(const Grid<U>& other, T fill = T{}) {
    return sized(other.w, other.h, fill);
  }

  bool empty() const { return w == 0 || h == 0; }
  // Data length matches the size and the size is within the limit.
  bool valid() const {
    const auto n = pixel_count(w, h);
    return n && data.size() == *n;
  }
  std::size_t index(std::size_t x, std::size_t y) const { return y * w + x; }
  T at(std::size_t x, std::size_t y) const { return static_cast<T>(data[y * w + x]); }
  void set(std::size_t x, std::size_t y, T v) { data[y * w + x] = static_cast<Cell<T>>(v); }
  bool operator==(const Grid&) const = default;
};

using Mask = Grid<bool>;
using Labels = Grid<std::uint16_t>;
using Ids = Grid<std::uint32_t>;
using Distances = Grid<float>;

inline constexpr std::uint16_t NO_LABEL = 0xFFFF;
inline constexpr std::uint32_t NO_COMPONENT = 0xFFFFFFFF;

// Throws when a grid handed to an operation breaks its own invariant.
template <class T>
void require_valid(const Grid<T>& g) {
  if (!g.valid()) throw std::invalid_argument("grid data does not match its size or exceeds the pixel limit");
}

}  // namespace autodigitize::raster
