#include <cassert>
#include <cmath>

#include "stitch/diagnostics.hpp"

namespace stitch::diagnostics {
namespace {

// Cells on the low and high side beyond the stitch box: one whole cell below,
// the rest rounds up and keeps a cell above.
constexpr double kExtraCells = 3.0;
// Cells above which the map gets larger cells: 16 MiB of counts, four metres
// square at 2 mm.
constexpr double kMaxCells = double(1 << 22);
// The cell side every caller uses; stands in for a side that is not a length.
constexpr double kFallbackCell = 2.0;

}  // namespace

DensityMap DensityMap::of(const Pattern& plan, double cell) {
  assert(std::isfinite(cell) && cell > 0.0);
  if (!(std::isfinite(cell) && cell > 0.0)) cell = kFallbackCell;
  const Extents e = extents(plan);
  const double w = static_cast<double>(e.width()) / 10.0;
  const double h = static_cast<double>(e.height()) / 10.0;
  double cols = 0.0, rows = 0.0;
  for (;;) {
    cols = std::ceil(w / cell) + kExtraCells;
    rows = std::ceil(h / cell) + kExtraCells;
    if (cols * rows <= kMaxCells) break;
    cell *= 2.0;
  }

  DensityMap m;
  m.cell = cell;
  m.cols = static_cast<std::uint32_t>(cols);
  m.rows = static_cast<std::uint32_t>(rows);
  m.origin = {e.min_x / 10.0 - cell, e.min_y / 10.0 - cell};
  m.counts.assign(std::size_t{m.cols} * m.rows, 0);
  for (const Stitch& s : plan.stitches) {
    if (s.cmd != Cmd::Stitch) continue;
    if (const auto at = m.cell_at({s.x / 10.0, s.y / 10.0})) ++m.counts[at->first + std::size_t{m.cols} * at->second];
  }
  return m;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> DensityMap::cell_at(geom::Pt p) const {
  const double c = std::trunc((p.x - origin.x) / cell);
  const double r = std::trunc((p.y - origin.y) / cell);
  if (!(c >= 0.0 && r >= 0.0 && c < cols && r < rows)) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)};
}

double DensityMap::density(std::uint32_t col, std::uint32_t row) const {
  return counts[col + std::size_t{cols} * row] / (cell * cell);
}

}  // namespace stitch::diagnostics
