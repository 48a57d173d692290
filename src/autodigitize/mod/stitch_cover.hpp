#pragma once
// Where an object's stitches really land: the cells of a fine grid that a
// thread laid along each stitch covers. A satin's pushed ends and pull
// compensation, a fill's growth under its neighbours and a run's thread
// width are all in it, because it is drawn from the stitches themselves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize::order {

// Side of a grid cell, mm: fine beside the thread's width.
inline constexpr double COVER_CELL = 0.1;
// Width of a sewn thread, mm: a 40-weight embroidery thread lies about this wide.
inline constexpr double THREAD_WIDTH = 0.4;
// Most cells one object's grid may hold (8 MiB of bits): a whole 400 mm hoop
// needs 16 million; an object stitched past that is not measured.
inline constexpr std::size_t MAX_COVER_CELLS = std::size_t{1} << 26;

// Step of the kept depths, mm: a byte per cell reaches 5.1 mm, far past any
// seam, at a quarter of the memory of a float.
inline constexpr double DEPTH_UNIT = 0.02;

struct StitchCover {
  std::int64_t x0 = 0, y0 = 0;  // grid cell of the first bit
  std::size_t cols = 0, rows = 0;
  std::size_t words_per_row = 0;
  std::vector<std::uint64_t> bits;  // row by row, a bit per cell whose centre the thread covers
  std::vector<std::uint8_t> depth;  // per cell, how far inside the cover it lies, in DEPTH_UNITs (0 outside)
  std::size_t cells = 0;            // cells covered
  bool measured = false;            // false: no stitches, or too far spread to grid

  bool has(std::int64_t cx, std::int64_t cy) const;
};

// The cells within half a thread width of a stitch of the blocks: every pair
// of consecutive points in a block is a stitch.
StitchCover stitch_cover(const std::vector<stitch::Block>& blocks);

// Cells both covers hold, counted up to `enough` (the count stops there).
std::size_t shared_cells(const StitchCover& a, const StitchCover& b, std::size_t enough);

// Cells both covers hold that lie deeper in the two together than `seam`
// (the sum of their depths), counted up to `enough`. Where two shapes meet
// edge to edge each reaches into the other only by its own edge's spread, so
// the depths of a shared cell add up to no more than the seam's width.
std::size_t deep_shared_cells(const StitchCover& a, const StitchCover& b, double seam, std::size_t enough);

}  // namespace autodigitize::order
