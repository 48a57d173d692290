#pragma once
// Travelling thread that stays visible on the finished embroidery.
#include <cstddef>
#include <utility>
#include <vector>

#include "stitch/types/types.hpp"

namespace stitch::plan {

// Visible travel per object index, in millimetres: (before the object's first
// sewn move, after it). Travel counts nothing where a later move passes over
// it, a quarter on earlier stitching of the same colour block, else in full.
// The result has at least `min_len` entries, more when the plan names a
// larger object index.
std::vector<std::pair<double, double>> travel_showing(const Pattern& plan, std::size_t min_len);

// travel_showing with, per object, the part of the visible travel before its
// first sewn move that lies on earlier stitching of another colour block: a
// thread on top of finished work, in millimetres (same length as `showing`).
struct TravelShown {
  std::vector<std::pair<double, double>> showing;
  std::vector<double> on_other_colours;
};
// What travel_shown measures: all visible travel, or only the travel before
// each object's first sewn move (every `second` then stays 0).
enum class Measure { All, BeforeFirstStitch };
TravelShown travel_shown(const Pattern& plan, std::size_t min_len, Measure measure = Measure::All);

}  // namespace stitch::plan
