#pragma once
// Items grouped by bucket in one list, counted first and then placed: no list
// per bucket, one allocation for them all.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace geom {

// Bucket b's items are items[start[b]] up to items[start[b + 1]], in the
// order they were listed.
template <class T>
struct Buckets {
  std::vector<std::size_t> start;
  std::vector<T> items;
};

// Groups the items `each` lists into `count` buckets. `each(put)` calls
// put(bucket, item) for every item in every bucket it goes in, with buckets
// below `count`; it is called twice (counting, then placing) and must list the
// same both times.
template <class T, class Each>
Buckets<T> bucketed(std::size_t count, Each&& each) {
  Buckets<T> out;
  out.start.assign(count + 1, 0);
  each([&](std::size_t b, const T&) { ++out.start[b + 1]; });
  for (std::size_t b = 1; b <= count; ++b) out.start[b] += out.start[b - 1];
  out.items.resize(out.start[count]);
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  each([&](std::size_t b, const T& item) { out.items[next[b]++] = item; });
  return out;
}

// Items listed by bands of height: about `per_band` items a band, at most
// `max_bands` bands, each item in every band its heights reach. The heights of
// the items must be finite; band_of never decreases with y.
template <class T>
class HeightBands {
 public:
  HeightBands() = default;
  // `heights(item)` gives the item's lowest and highest y.
  template <class Heights>
  HeightBands(const std::vector<T>& items, std::size_t per_band, std::size_t max_bands, Heights&& heights) {
    if (items.empty()) return;
    y0_ = std::numeric_limits<double>::infinity();
    y1_ = -y0_;
    for (const T& item : items) {
      const auto [lo, hi] = heights(item);
      y0_ = std::min(y0_, lo);
      y1_ = std::max(y1_, hi);
    }
    bands_ = std::clamp<std::size_t>(items.size() / per_band, 1, max_bands);
    band_ = (y1_ - y0_) / static_cast<double>(bands_);
    if (!(band_ > 0.0) || !std::isfinite(band_)) bands_ = 1;
    listed_ = bucketed<T>(bands_, [&](auto&& put) {
      for (const T& item : items) {
        const auto [lo, hi] = heights(item);
        for (std::size_t b = band_of(lo), last = band_of(hi); b <= last; ++b) put(b, item);
      }
    });
  }

  bool empty() const { return bands_ == 0; }
  double low() const { return y0_; }
  double high() const { return y1_; }
  // The band of height y; heights outside the listed ones fall in the end bands.
  std::size_t band_of(double y) const {
    if (bands_ <= 1) return 0;
    const double b = std::floor((y - y0_) / band_);
    return static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(bands_ - 1)));
  }
  std::span<const T> band(std::size_t b) const {
    return std::span<const T>(listed_.items).subspan(listed_.start[b], listed_.start[b + 1] - listed_.start[b]);
  }

 private:
  double y0_ = 0.0, y1_ = 0.0, band_ = 1.0;
  std::size_t bands_ = 0;
  Buckets<T> listed_;
};

}  // namespace geom
