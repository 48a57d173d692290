#pragma once
// The benchmarks' large hand-placed design: rows of 2.5 mm stitches, 0.4 mm
// apart, sewn back and forth across a 150 mm square.
#include <cmath>
#include <cstddef>

#include "design/design.hpp"

namespace benchdata {

inline constexpr double ROWS_SIDE_MM = 150, ROWS_STEP_MM = 2.5, ROWS_GAP_MM = 0.4;

// `points` needle points; with `jump_rows`, each row starts with a jump.
inline design::Stitches stitch_rows(std::size_t points, bool jump_rows = false) {
  design::Stitches s;
  s.pts.reserve(points);
  const auto per_row = static_cast<std::size_t>(ROWS_SIDE_MM / ROWS_STEP_MM);
  for (std::size_t i = 0; i < points; ++i) {
    const std::size_t row = i / per_row, col = i % per_row;
    const double x = static_cast<double>(row % 2 == 0 ? col : per_row - 1 - col) * ROWS_STEP_MM - ROWS_SIDE_MM / 2;
    const double y = std::fmod(static_cast<double>(row) * ROWS_GAP_MM, ROWS_SIDE_MM) - ROWS_SIDE_MM / 2;
    const bool jump = jump_rows && col == 0;
    s.pts.push_back({{x, y}, jump ? design::ManualCmd::Jump : design::ManualCmd::Stitch});
  }
  return s;
}

}  // namespace benchdata
