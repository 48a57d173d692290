#include "stitch/travel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace stitch::plan {
namespace {

// Cells of 0.1 mm, with a margin that holds the stamped discs.
constexpr std::int64_t kMargin = 3;
constexpr std::int32_t kDiscRadius = 2;
// a² + b² at most this: a 5 × 5 square without its corners.
constexpr std::int32_t kDiscLimit = 6;
constexpr double kOnSameColour = 0.25;
// Cells per grid above which the grid is coarsened: the largest hoop (500 ×
// 320 mm) still gets full resolution, at 64 MiB per grid. Imported machine
// files can span metres.
constexpr std::int64_t kMaxCells = std::int64_t{1} << 24;

// A grid of zeroed cells. Zeroed memory from calloc is mapped lazily, so only
// the pages that moves touch cost anything: most of a design's box is empty.
struct Cells {
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t[], Free> data;

  Cells() = default;
  explicit Cells(std::size_t n)
      : data(static_cast<std::uint32_t*>(std::calloc(std::max<std::size_t>(n, 1), sizeof(std::uint32_t)))) {
    if (!data) throw std::bad_alloc();
  }
  std::uint32_t& operator[](std::size_t i) { return data[i]; }
  std::uint32_t operator[](std::size_t i) const { return data[i]; }
};

// Two grids over the stitch box; a grid cell covers `scale` × `scale` units.
struct Grids {
  std::int64_t min_x = 0, min_y = 0;
  std::int64_t scale = 1;
  std::int64_t cols = 0, rows = 0;
  Cells latest;       // largest index of any move touching the cell
  Cells latest_sewn;  // 1 + index of the last sewn move touching it; 0 for none

  // Grid coordinates of a plan position.
  std::int64_t gx(std::int32_t x) const { return (x - min_x) / scale + kMargin; }
  std::int64_t gy(std::int32_t y) const { return (y - min_y) / scale + kMargin; }
  std::size_t cell(std::int64_t c, std::int64_t r) const { return static_cast<std::size_t>(c + cols * r); }
};

// Cells of a grid coarsened by `scale`; in floating point, since the product
// of two absurd sides overflows 64 bits.
double cells_at(const Extents& e, std::int64_t scale) {
  return static_cast<double>(e.width() / scale + 2 * kMargin + 1) *
         static_cast<double>(e.height() / scale + 2 * kMargin + 1);
}

Grids make_grids(const Pattern& plan) {
  const Extents e = extents(plan);
  // The smallest coarsening that keeps the grid within bounds (1 for any
  // design that fits a hoop).
  std::int64_t lo = 1, hi = std::max(e.width(), e.height()) + 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (cells_at(e, mid) <= static_cast<double>(kMaxCells)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  Grids g;
  g.min_x = e.min_x;
  g.min_y = e.min_y;
  g.scale = lo;
  g.cols = e.width() / g.scale + 2 * kMargin + 1;
  g.rows = e.height() / g.scale + 2 * kMargin + 1;
  const auto n = static_cast<std::size_t>(g.cols * g.rows);
  g.latest = Cells(n);
  g.latest_sewn = Cells(n);
  return g;
}

// Jumps between two stitches with no trim: the thread lies across the fabric.
std::vector<bool> carried_jumps(const Pattern& plan) {
  const auto& s = plan.stitches;
  std::vector<bool> carried(s.size(), false);
  std::size_t k = 1;
  while (k < s.size()) {
    if (s[k].cmd != Cmd::Jump || s[k - 1].cmd != Cmd::Stitch) {
      ++k;
      continue;
    }
    std::size_t r = k;
    while (r < s.size() && s[r].cmd == Cmd::Jump) ++r;
    if (r == s.size()) break;
    if (s[r].cmd == Cmd::Stitch) std::fill(carried.begin() + static_cast<std::ptrdiff_t>(k),
                                           carried.begin() + static_cast<std::ptrdiff_t>(r), true);
    k = r;
  }
  return carried;
}

// Calls f(column, row) for every sample of the move from entry k − 1 to k.
template <class F>
void for_samples(const Grids& g, const Pattern& plan, std::size_t k, F&& f) {
  const Stitch& a = plan.stitches[k - 1];
  const Stitch& b = plan.stitches[k];
  const std::int64_t fx = g.gx(a.x), fy = g.gy(a.y);
  const std::int64_t dx = g.gx(b.x) - fx, dy = g.gy(b.y) - fy;
  const std::int64_t steps = std::max({std::abs(dx), std::abs(dy), std::int64_t{1}});
  for (std::int64_t i = 0; i <= steps; ++i) f(fx + (i * dx) / steps, fy + (i * dy) / steps, steps);
}

// Half the width of the disc in the row `b` rows from its centre.
constexpr std::int64_t disc_half_width(std::int32_t b) {
  std::int32_t a = 0;
  while (a < kDiscRadius && (a + 1) * (a + 1) + b * b <= kDiscLimit) ++a;
  return a;
}

struct Span {
  std::int64_t lo = 0, hi = -1;  // columns, both included; empty when lo > hi
};

// Calls f(row, first column, last column) once for each row the discs around
// the move's samples cover. The samples touching a row follow one another,
// each at most a cell from the last, and every disc reaches at least a cell
// either side of its sample, so their spans in the row join into one: each
// cell is visited once, not once per disc over it.
template <class F>
void for_disc_spans(const Grids& g, const Pattern& plan, std::size_t k, std::vector<Span>& rows, F&& f) {
  static_assert(disc_half_width(kDiscRadius) >= 1, "the spans of neighbouring samples must meet");
  const std::int64_t fy = g.gy(plan.stitches[k - 1].y), ty = g.gy(plan.stitches[k].y);
  const std::int64_t top = std::min(fy, ty) - kDiscRadius;
  rows.assign(static_cast<std::size_t>(std::max(fy, ty) + kDiscRadius - top + 1), Span{});
  for_samples(g, plan, k, [&](std::int64_t c, std::int64_t r, std::int64_t) {
    for (std::int32_t b = -kDiscRadius; b <= kDiscRadius; ++b) {
      Span& s = rows[static_cast<std::size_t>(r + b - top)];
      const std::int64_t w = disc_half_width(b);
      if (s.lo > s.hi) {
        s = {c - w, c + w};
      } else {
        s = {std::min(s.lo, c - w), std::max(s.hi, c + w)};
      }
    }
  });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].lo <= rows[i].hi) f(top + static_cast<std::int64_t>(i), rows[i].lo, rows[i].hi);
  }
}

}  // namespace

std::vector<std::pair<double, double>> travel_showing(const Pattern& plan, std::size_t min_len) {
  return travel_shown(plan, min_len).showing;
}

TravelShown travel_shown(const Pattern& plan, std::size_t min_len) {
  std::size_t m = min_len;
  for (const Meta& meta : plan.meta) {
    if (meta.object >= 0) m = std::max(m, static_cast<std::size_t>(meta.object) + 1);
  }
  TravelShown result{std::vector<std::pair<double, double>>(m, {0.0, 0.0}), std::vector<double>(m, 0.0)};
  auto& out = result.showing;
  const auto& s = plan.stitches;
  if (s.empty()) return result;

  const std::vector<bool> carried = carried_jumps(plan);
  auto makes_move = [&](std::size_t k) {
    return carried[k] || (s[k - 1].cmd == Cmd::Stitch && s[k].cmd == Cmd::Stitch);
  };
  auto is_travel = [&](std::size_t k) {
    return carried[k] || (k < plan.meta.size() && plan.meta[k].stage == Stage::Travel);
  };
  std::vector<std::uint32_t> colour_block(s.size());
  std::uint32_t changes = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].cmd == Cmd::ColorChange) ++changes;
    colour_block[k] = changes;
  }

  Grids g = make_grids(plan);
  std::vector<Span> rows;
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (!makes_move(k)) continue;
    // Moves are stamped in order, so each is the latest over its cells.
    const auto idx = static_cast<std::uint32_t>(k);
    const bool sewn = !is_travel(k);
    for_disc_spans(g, plan, k, rows, [&](std::int64_t r, std::int64_t first, std::int64_t last) {
      const std::size_t from = g.cell(first, r), to = g.cell(last, r) + 1;
      std::fill(g.latest.data.get() + from, g.latest.data.get() + to, idx);
      if (sewn) std::fill(g.latest_sewn.data.get() + from, g.latest_sewn.data.get() + to, idx + 1);
    });
  }

  std::vector<bool> begun(m, false);
  for (std::size_t k = 1; k < s.size(); ++k) {
    if (!makes_move(k) || k >= plan.meta.size()) continue;
    const std::int32_t o = plan.meta[k].object;
    if (o < 0 || static_cast<std::size_t>(o) >= m) continue;
    const auto obj = static_cast<std::size_t>(o);
    if (!is_travel(k)) {
      begun[obj] = true;
      continue;
    }
    const auto idx = static_cast<std::uint32_t>(k);
    const double len = std::hypot(static_cast<double>(s[k].x) - s[k - 1].x, static_cast<double>(s[k].y) - s[k - 1].y) / 10.0;
    double shown = 0.0, on_other = 0.0;
    for_samples(g, plan, k, [&](std::int64_t c, std::int64_t r, std::int64_t steps) {
      const double step = len / static_cast<double>(steps);
      const std::size_t cell = g.cell(c, r);
      if (g.latest[cell] > idx) return;  // a later move covers it
      const std::uint32_t under = g.latest_sewn[cell];
      const bool on_stitching = under != 0 && under - 1 < idx;
      const bool on_same_colour = on_stitching && colour_block[under - 1] == colour_block[k];
      shown += on_same_colour ? kOnSameColour * step : step;
      if (on_stitching && !on_same_colour) on_other += step;
    });
    if (begun[obj]) {
      out[obj].second += shown;
    } else {
      out[obj].first += shown;
      result.on_other_colours[obj] += on_other;
    }
  }
  return result;
}

}  // namespace stitch::plan
