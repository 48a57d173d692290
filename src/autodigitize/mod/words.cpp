// Recognised words taken out of the labels, to be sewn as lettering.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "autodigitize/mod/analysis.hpp"
#include "polyops/polyops.hpp"

namespace autodigitize {

namespace {

using raster::NO_LABEL;

// The quad grows by 8 % of its height (4 % of its two side edges) plus 2 px,
// and is scanned 2 px beyond that.
constexpr double MARGIN_PER_SIDE = 0.04;
constexpr double MARGIN_PX = 2.0;
constexpr double SCAN_EXTRA_PX = 2.0;
// Colours with fewer than a seventh of the ink's pixels are the ink's fringe.
constexpr std::size_t FRINGE_PARTS = 7;
// Corners farther out than this (working pixels) are not a word on the image.
constexpr double FARTHEST_CORNER_PX = 1e7;

// The even-odd crossing rule for a point against a ring set.
bool inside(const geom::RingSet& rings, double px, double py) {
  bool in = false;
  for (const auto& ring : rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const geom::Pt& a = ring[j];
      const geom::Pt& b = ring[i];
      if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
  }
  return in;
}

// Label counts with none kept in a slot of its own.
struct Counts {
  std::vector<std::size_t> n = std::vector<std::size_t>(std::size_t{NO_LABEL} + 1, 0);
  std::size_t total = 0;
  void add(std::uint16_t l) {
    ++n[l];
    ++total;
  }
};

}  // namespace

std::optional<std::uint16_t> lift_text(const Rebuild& word, raster::Labels& labels, const Geometry& g) {
  std::array<geom::Pt, 4> p{};
  for (std::size_t i = 0; i < 4; ++i) {
    p[i] = (word.corners[i] - g.origin) / g.mm_per_px;
    // A corner that is not a number (or lies absurdly far out) names no place on the image.
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || std::abs(p[i].x) > FARTHEST_CORNER_PX ||
        std::abs(p[i].y) > FARTHEST_CORNER_PX)
      return std::nullopt;
  }
  const auto len = [](geom::Pt a, geom::Pt b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const double m = MARGIN_PER_SIDE * (len(p[0], p[3]) + len(p[1], p[2])) + MARGIN_PX;

  double x_min = p[0].x, x_max = p[0].x, y_min = p[0].y, y_max = p[0].y;
  for (const auto& c : p) {
    x_min = std::min(x_min, c.x);
    x_max = std::max(x_max, c.x);
    y_min = std::min(y_min, c.y);
    y_max = std::max(y_max, c.y);
  }
  const auto from = [](double v) { return static_cast<std::size_t>(std::max(std::floor(v), 0.0)); };
  const auto until = [](double v, std::size_t limit) {
    return static_cast<std::size_t>(std::clamp(std::ceil(v), 0.0, static_cast<double>(limit)));
  };
  const std::size_t x0 = from(x_min - m - SCAN_EXTRA_PX), x1 = until(x_max + m + SCAN_EXTRA_PX, labels.w);
  const std::size_t y0 = from(y_min - m - SCAN_EXTRA_PX), y1 = until(y_max + m + SCAN_EXTRA_PX, labels.h);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;

  const geom::RingSet quad{geom::Ring(p.begin(), p.end())};
  const geom::RingSet grown = polyops::offset(quad, m);
  Counts outside, within;
  std::vector<std::uint32_t> recorded;
  for (std::size_t y = y0; y < y1; ++y) {
    for (std::size_t x = x0; x < x1; ++x) {
      const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
      const std::uint16_t l = labels.at(x, y);
      if (!inside(grown, px, py)) {
        outside.add(l);
        continue;
      }
      recorded.push_back(static_cast<std::uint32_t>(y * labels.w + x));
      if (inside(quad, px, py)) within.add(l);
    }
  }
  if (outside.total == 0) return std::nullopt;

  // Background: most outside counts; a colour beats none, then the larger index.
  std::uint16_t bg = NO_LABEL;
  std::size_t bg_count = outside.n[NO_LABEL];
  for (std::size_t l = 0; l < NO_LABEL; ++l)
    if (outside.n[l] > 0 && outside.n[l] >= bg_count) {
      bg = static_cast<std::uint16_t>(l);
      bg_count = outside.n[l];
    }
  // Ink: most inside counts among the colours, the larger index on ties.
  std::optional<std::uint16_t> ink;
  for (std::size_t l = 0; l < NO_LABEL; ++l) {
    if (l == bg || within.n[l] == 0) continue;
    if (!ink || within.n[l] >= within.n[*ink]) ink = static_cast<std::uint16_t>(l);
  }
  if (!ink) return std::nullopt;
  const std::size_t ink_count = within.n[*ink];
  const auto taken = [&](std::uint16_t l) {
    if (l == *ink) return true;
    return l != NO_LABEL && l != bg && within.n[l] > 0 && within.n[l] * FRINGE_PARTS < ink_count;
  };
  for (const std::uint32_t i : recorded)
    if (taken(labels.data[i])) labels.data[i] = bg;
  return *ink;
}

}  // namespace autodigitize
