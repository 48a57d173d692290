/*
 * Turns sewn stitches into a bitmap of the cloth their thread covers, and compares two such
 * bitmaps. Cells are numbered from the design's origin, not from each cover's corner, so two
 * covers line up by whole-cell offsets. Building runs in a fixed order: size the grid, draw each
 * stitch as a capsule one thread wide, then measure how deep each covered cell lies. The
 * comparisons walk the overlap of two grids a word at a time and stop early once the caller's
 * limit is reached.
 */
#include "autodigitize/mod/stitch_cover.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace autodigitize::order {
namespace {

constexpr double HALF_THREAD = THREAD_WIDTH / 2;
constexpr std::size_t WORD_BITS = 64;
// Cells left free round the grown stitches, against rounding at the border.
constexpr std::int64_t BORDER_CELLS = 1;
// Widest grid, in cells along one side, whose cell numbers stay exact.
constexpr double MAX_SIDE_CELLS = 1e9;

bool finite(geom::Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The x range, on the line at height y, of the points within r of segment a-b.
struct Span {
  // Inverted limits mean no points yet, so the first widen sets both ends.
  double lo = INFINITY, hi = -INFINITY;
  void widen(double a, double b) {
    lo = std::min({lo, a, b});
    hi = std::max({hi, a, b});
  }
  bool empty() const { return lo > hi; }
};

// The points within r of a segment are two end discs and the rectangle between them. That shape is
// convex, so one range per line describes it fully.
Span capsule_at(geom::Pt a, geom::Pt b, double r, double y) {
  Span span;
  for (const geom::Pt end : {a, b}) {
    const double dy = y - end.y;
    if (std::abs(dy) <= r) {
      const double h = std::sqrt(r * r - dy * dy);
      span.widen(end.x - h, end.x + h);
    }
  }
  const double len = a.dist(b);
  // A stitch of no length is just its disc, and the normal below would divide by zero.
  if (len <= 0.0) return span;
  const geom::Pt n{-(b.y - a.y) / len * r, (b.x - a.x) / len * r};
  const geom::Pt quad[4] = {a + n, b + n, b - n, a - n};
  for (std::size_t i = 0; i < 4; ++i) {
    const geom::Pt p = quad[i], q = quad[(i + 1) % 4];
    // Both corners lie strictly on one side of the line, so this edge misses it. A corner exactly
    // on the line gives zero and still counts.
    if ((p.y - y) * (q.y - y) > 0.0) continue;
    if (p.y == q.y) {
      span.widen(p.x, q.x);
    } else {
      const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
      span.widen(x, x);
    }
  }
  return span;
}

// The grid round every finite stitch point grown by the thread, or none when
// there is none or it would be too large.
std::optional<StitchCover> empty_grid(const std::vector<stitch::Block>& blocks) {
  geom::BBox box;
  for (const stitch::Block& b : blocks) {
    for (const geom::Pt p : b.points) {
      if (finite(p)) box.extend(p);
    }
  }
  if (box.is_empty()) return std::nullopt;
  const double w = (box.width() + THREAD_WIDTH) / COVER_CELL, h = (box.height() + THREAD_WIDTH) / COVER_CELL;
  // The negated test also refuses NaN, and the product is taken in doubles so that it cannot wrap
  // before it is compared.
  if (!(w < MAX_SIDE_CELLS && h < MAX_SIDE_CELLS) || (w + 3) * (h + 3) > static_cast<double>(MAX_COVER_CELLS)) {
    return std::nullopt;
  }
  // A small design far from the origin would still have cell numbers too large to be exact.
  if (!(std::abs(box.min_x) / COVER_CELL < MAX_SIDE_CELLS && std::abs(box.min_y) / COVER_CELL < MAX_SIDE_CELLS)) {
    return std::nullopt;
  }
  StitchCover c;
  c.x0 = static_cast<std::int64_t>(std::floor((box.min_x - HALF_THREAD) / COVER_CELL)) - BORDER_CELLS;
  c.y0 = static_cast<std::int64_t>(std::floor((box.min_y - HALF_THREAD) / COVER_CELL)) - BORDER_CELLS;
  // The extra cell makes up for rounding the left side down. In cells, an extent of 2.5 starting
  // at 0.9 ends in cell 3; x0 is -1 and there are 3 + 2 + 1 = 6 columns, -1 to 4, so both outer
  // ones stay free.
  c.cols = static_cast<std::size_t>(std::ceil(w)) + 2 * BORDER_CELLS + 1;
  c.rows = static_cast<std::size_t>(std::ceil(h)) + 2 * BORDER_CELLS + 1;
  // Each row starts on a fresh word, so 65 columns take two words.
  c.words_per_row = (c.cols + WORD_BITS - 1) / WORD_BITS;
  c.bits.assign(c.words_per_row * c.rows, 0);
  c.measured = true;
  return c;
}

void set_cell(StitchCover& c, std::size_t col, std::size_t row) {
  c.bits[row * c.words_per_row + col / WORD_BITS] |= std::uint64_t{1} << (col % WORD_BITS);
}

// Marks the cells whose centres lie within half a thread of the stitch a-b.
void draw_stitch(StitchCover& c, geom::Pt a, geom::Pt b) {
  const double cell_y0 = static_cast<double>(c.y0), cell_x0 = static_cast<double>(c.x0);
  // Cell cy has its centre at cy + 0.5, hence the half. In cells, a reach from 2.3 to 4.6 gives
  // rows 2 to 4, with centres 2.5 to 4.5.
  const auto first_row = static_cast<std::int64_t>(std::ceil((std::min(a.y, b.y) - HALF_THREAD) / COVER_CELL - 0.5));
  const auto last_row = static_cast<std::int64_t>(std::floor((std::max(a.y, b.y) + HALF_THREAD) / COVER_CELL - 0.5));
  for (std::int64_t cy = first_row; cy <= last_row; ++cy) {
    const Span span = capsule_at(a, b, HALF_THREAD, (static_cast<double>(cy) + 0.5) * COVER_CELL);
    if (span.empty()) continue;
    const double lo = std::ceil(span.lo / COVER_CELL - 0.5) - cell_x0, hi = std::floor(span.hi / COVER_CELL - 0.5) - cell_x0;
    const double row = static_cast<double>(cy) - cell_y0;
    if (row < 0.0 || row >= static_cast<double>(c.rows)) continue;
    // Clamping happens in doubles, before the cast to an unsigned index. Where the thread passes
    // between two centres, from exceeds to and nothing is set.
    const double from = std::max(lo, 0.0), to = std::min(hi, static_cast<double>(c.cols) - 1.0);
    for (double col = from; col <= to; col += 1.0) {
      set_cell(c, static_cast<std::size_t>(col), static_cast<std::size_t>(row));
    }
  }
}

// Cells [col, col + n) of one row of c as the low n bits of a word (n ≤ 64).
std::uint64_t row_bits(const StitchCover& c, std::size_t row, std::size_t col, std::size_t n) {
  const std::uint64_t* words = &c.bits[row * c.words_per_row];
  const std::size_t i = col / WORD_BITS, shift = col % WORD_BITS;
  std::uint64_t v = words[i] >> shift;
  // A shift by 64 is undefined, so an aligned read skips this and a full word skips the mask
  // below. For col 60 and n 10, four bits come from the first word and six from the next.
  if (shift != 0 && i + 1 < c.words_per_row) v |= words[i + 1] << (WORD_BITS - shift);
  if (n < WORD_BITS) v &= (std::uint64_t{1} << n) - 1;
  return v;
}

bool bit(const StitchCover& c, std::size_t col, std::size_t row) {
  return (c.bits[row * c.words_per_row + col / WORD_BITS] >> (col % WORD_BITS)) & 1u;
}

// Chamfer distances of each covered cell to the nearest free cell, two
// passes over the grid; the grid's free border gives every cover an outside.
void measure_depths(StitchCover& c) {
  constexpr float STRAIGHT = static_cast<float>(COVER_CELL);
  constexpr float DIAGONAL = static_cast<float>(COVER_CELL * 1.41421356);
  constexpr float FAR = 1e30f;
  std::vector<float> depth(c.cols * c.rows, 0.0f);
  const auto at = [&](std::size_t col, std::size_t row) -> float& { return depth[row * c.cols + col]; };
  // The first pass carries distances from the left and from the row above, the second from the
  // right and from below. Each reads only neighbours its own pass has already settled, so the scan
  // directions matter.
  for (std::size_t r = 0; r < c.rows; ++r) {
    for (std::size_t col = 0; col < c.cols; ++col) {
      if (!bit(c, col, r)) continue;
      ++c.cells;
      float d = FAR;
      if (col > 0) d = std::min(d, at(col - 1, r) + STRAIGHT);
      if (r > 0) d = std::min(d, at(col, r - 1) + STRAIGHT);
      if (r > 0 && col > 0) d = std::min(d, at(col - 1, r - 1) + DIAGONAL);
      if (r > 0 && col + 1 < c.cols) d = std::min(d, at(col + 1, r - 1) + DIAGONAL);
      at(col, r) = d;
    }
  }
  for (std::size_t r = c.rows; r-- > 0;) {
    for (std::size_t col = c.cols; col-- > 0;) {
      float& d = at(col, r);
      // Only free cells hold exactly zero, and they must stay so as the sources of every distance.
      if (d == 0.0f) continue;
      if (col + 1 < c.cols) d = std::min(d, at(col + 1, r) + STRAIGHT);
      if (r + 1 < c.rows) d = std::min(d, at(col, r + 1) + STRAIGHT);
      if (r + 1 < c.rows && col + 1 < c.cols) d = std::min(d, at(col + 1, r + 1) + DIAGONAL);
      if (r + 1 < c.rows && col > 0) d = std::min(d, at(col - 1, r + 1) + DIAGONAL);
    }
  }
  constexpr double MOST_UNITS = 255.0;
  c.depth.resize(depth.size());
  for (std::size_t i = 0; i < depth.size(); ++i) {
    // Depths are kept as bytes in steps of DEPTH_UNIT, and anything deeper than 255 steps reads as
    // 255.
    c.depth[i] = static_cast<std::uint8_t>(std::min(std::round(static_cast<double>(depth[i]) / DEPTH_UNIT), MOST_UNITS));
  }
}

// The cells both covers hold, overlap row by overlap row, as words of bits:
// `visit`(y, x, word) gets the cells x … x + 63 of grid row y.
template <typename Visit>
void visit_shared(const StitchCover& a, const StitchCover& b, Visit&& visit) {
  if (!a.measured || !b.measured) return;
  const std::int64_t x_lo = std::max(a.x0, b.x0), y_lo = std::max(a.y0, b.y0);
  // The upper limits are exclusive. Grids that do not meet give an empty range, so the offsets
  // cast below are never negative.
  const std::int64_t x_hi = std::min(a.x0 + static_cast<std::int64_t>(a.cols), b.x0 + static_cast<std::int64_t>(b.cols));
  const std::int64_t y_hi = std::min(a.y0 + static_cast<std::int64_t>(a.rows), b.y0 + static_cast<std::int64_t>(b.rows));
  for (std::int64_t y = y_lo; y < y_hi; ++y) {
    const auto ra = static_cast<std::size_t>(y - a.y0), rb = static_cast<std::size_t>(y - b.y0);
    for (std::int64_t x = x_lo; x < x_hi; x += static_cast<std::int64_t>(WORD_BITS)) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(x_hi - x, WORD_BITS));
      // Both words are shifted so that bit 0 is column x, whatever the two origins are. An overlap
      // 100 columns wide is read as 64 and then 36.
      const std::uint64_t both = row_bits(a, ra, static_cast<std::size_t>(x - a.x0), n) &
                                 row_bits(b, rb, static_cast<std::size_t>(x - b.x0), n);
      if (both != 0 && !visit(y, x, both)) return;
    }
  }
}

}  // namespace

bool StitchCover::has(std::int64_t cx, std::int64_t cy) const {
  if (!measured || cx < x0 || cy < y0) return false;
  const auto col = static_cast<std::size_t>(cx - x0), row = static_cast<std::size_t>(cy - y0);
  if (col >= cols || row >= rows) return false;
  return (bits[row * words_per_row + col / WORD_BITS] >> (col % WORD_BITS)) & 1u;
}

StitchCover stitch_cover(const std::vector<stitch::Block>& blocks) {
  std::optional<StitchCover> cover = empty_grid(blocks);
  if (!cover) return {};
  for (const stitch::Block& b : blocks) {
    if (b.points.size() == 1 && finite(b.points[0])) draw_stitch(*cover, b.points[0], b.points[0]);
    for (std::size_t i = 1; i < b.points.size(); ++i) {
      // A point that is not finite drops the stitches on both sides of it; its neighbours are not
      // joined across the gap.
      if (finite(b.points[i - 1]) && finite(b.points[i])) draw_stitch(*cover, b.points[i - 1], b.points[i]);
    }
  }
  // Depths depend on the finished bitmap, so this must follow the last stitch drawn.
  measure_depths(*cover);
  return *cover;
}

// The count is exact only below enough. The limit is checked after a whole word, so with enough at
// 10 the result may be 64.
std::size_t shared_cells(const StitchCover& a, const StitchCover& b, std::size_t enough) {
  std::size_t shared = 0;
  visit_shared(a, b, [&](std::int64_t, std::int64_t, std::uint64_t both) {
    shared += static_cast<std::size_t>(std::popcount(both));
    return shared < enough;
  });
  return shared;
}

// Across a straight overlap the two depths add up to nearly its width: in a strip 4 cells wide
// they are 1 + 4, 2 + 3 and so on, always 5 cells. Comparing the sum with seam therefore passes
// over narrow overlaps and counts the cells of wide ones.
std::size_t deep_shared_cells(const StitchCover& a, const StitchCover& b, double seam, std::size_t enough) {
  std::size_t deep = 0;
  visit_shared(a, b, [&](std::int64_t y, std::int64_t x, std::uint64_t both) {
    // Clearing the lowest set bit each round visits just the shared cells.
    for (; both != 0; both &= both - 1) {
      const std::int64_t cx = x + std::countr_zero(both);
      const unsigned da = a.depth[static_cast<std::size_t>(y - a.y0) * a.cols + static_cast<std::size_t>(cx - a.x0)];
      const unsigned db = b.depth[static_cast<std::size_t>(y - b.y0) * b.cols + static_cast<std::size_t>(cx - b.x0)];
      if (static_cast<double>(da + db) * DEPTH_UNIT > seam) ++deep;
    }
    return deep < enough;
  });
  return deep;
}

}  // namespace autodigitize::order
