#pragma once
// Drawing a stitch plan onto a raster: thick segments stamped pixel by pixel,
// and the walk that turns a plan into coloured segments.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize::bench {

// Squared segment lengths below this count as a single point.
inline constexpr double POINT_SEGMENT_LEN2 = 1e-12;

// Calls put(index) for every pixel of a w × h raster whose centre (whole
// coordinates) lies within r of the segment a–b; later stamps overwrite.
template <class Put>
void stamp(geom::Pt a, geom::Pt b, double r, std::size_t w, std::size_t h, Put&& put) {
  if (w == 0 || h == 0) return;
  const auto span = [r](double lo_v, double hi_v, std::size_t size, std::int64_t& lo, std::int64_t& hi) {
    // Clamped in doubles first: far-off stitches must not overflow the cast.
    const double top = double(size - 1);
    lo = std::int64_t(std::clamp(std::floor(lo_v - r), -1.0, top + 1.0));
    hi = std::int64_t(std::clamp(std::ceil(hi_v + r), -1.0, top + 1.0));
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, std::int64_t(size) - 1);
  };
  std::int64_t x0, x1, y0, y1;
  span(std::min(a.x, b.x), std::max(a.x, b.x), w, x0, x1);
  span(std::min(a.y, b.y), std::max(a.y, b.y), h, y0, y1);
  if (x0 > x1 || y0 > y1) return;
  const geom::Pt d = b - a;
  const double len2 = d.dot(d);
  const double r2 = r * r;
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const geom::Pt p{double(x), double(y)};
      geom::Pt q = a;
      if (len2 >= POINT_SEGMENT_LEN2) q = a + d * std::clamp((p - a).dot(d) / len2, 0.0, 1.0);
      const geom::Pt e = p - q;
      if (e.dot(e) <= r2) put(std::size_t(y) * w + std::size_t(x));
    }
  }
}

// Walks the plan's sewn segments: seg(block, from, to) with design positions
// in mm (offset added) for every pair of consecutive pen-down stitches.
template <class Seg>
void walk_segments(const stitch::Pattern& plan, geom::Pt offset, Seg&& seg) {
  std::size_t block = 0;
  bool pen = false;
  geom::Pt last;
  for (const stitch::Stitch& s : plan.stitches) {
    switch (s.cmd) {
      case stitch::Cmd::ColorChange:
        ++block;
        pen = false;
        break;
      case stitch::Cmd::Jump:
      case stitch::Cmd::Trim:
      case stitch::Cmd::Stop:
      case stitch::Cmd::End:
        pen = false;
        break;
      case stitch::Cmd::Stitch: {
        const geom::Pt p{s.x / 10.0 + offset.x, s.y / 10.0 + offset.y};
        if (pen) seg(block, last, p);
        pen = true;
        last = p;
        break;
      }
    }
  }
}

}  // namespace autodigitize::bench
