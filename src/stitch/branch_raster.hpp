#pragma once
// Scanline rasterising of ring sets onto 0.25 mm cell rasters (internal).
#include <cstddef>
#include <functional>

#include "geom/geom.hpp"

namespace stitch::branch::raster {

// Whether a cell whose centre lies exactly on the right crossing is inside.
enum class Right { Closed, Open };

// Calls fn(row, first column, last column) for every run of cells, in rows
// [row_lo, row_hi), whose centres lie between a pair of sorted crossings of the
// even-odd rings with the row's centre line. With Right::Open this is exactly
// geom::point_in_rings at every centre.
void spans(const geom::RingSet& rings, geom::Pt origin, std::size_t cols, std::size_t row_lo, std::size_t row_hi,
           Right right, const std::function<void(std::size_t, std::size_t, std::size_t)>& fn);

// Column (or row) of a coordinate already shifted to the origin, clamped to
// [-1, limit] so that absurd coordinates can never overflow a cast.
double clamp_index(double v, std::size_t limit);

}  // namespace stitch::branch::raster
