#pragma once
// How many equal pieces a length is divided into.
#include <algorithm>
#include <cmath>

namespace stitch {

// ceil(q), at least 1. A non-finite quotient gives 1 and an absurd one is capped,
// so that broken coordinates can never ask for billions of stitches.
inline constexpr double kMaxPieces = 1e6;

inline double piece_count(double q) {
  if (!std::isfinite(q) || q < 1.0) return 1.0;
  return std::min(std::ceil(q), kMaxPieces);
}

}  // namespace stitch
