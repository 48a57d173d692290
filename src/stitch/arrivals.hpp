#pragma once
// How each object of an assembled plan is reached, and where an object's
// stitching starts and ends.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::plan {

// What lies between the last sewn stitch before an object and its own first
// sewn stitch.
struct Arrival {
  std::size_t trims = 0;
  double jump_mm = 0.0;    // summed jump lengths
  double travel_mm = 0.0;  // summed hidden-travel stitch lengths
  bool first = false;      // nothing was sewn before: the object starts the design
  bool color_change = false;
  bool stop = false;
  bool operator==(const Arrival&) const = default;

  // One sentence for the sequence panel, lengths in millimetres or inches.
  std::string describe(bool inches) const;
};

// One slot per object index; empty for objects with no sewn stitch in the plan.
std::vector<std::optional<Arrival>> arrivals(const Pattern& plan, std::size_t object_count);

// (start, end) of the object's stitching when the needle comes from `from`,
// honouring its entry and exit points; none when no block has points.
// `from` is overwritten while the blocks are walked.
std::optional<std::pair<geom::Pt, geom::Pt>> ends(const std::vector<Block>& blocks, const design::EmbObject& obj,
                                                  std::optional<geom::Pt>& from);

// The moves (from, to) between consecutive non-empty blocks of the object.
// `from` is overwritten while the blocks are walked.
std::vector<std::pair<geom::Pt, geom::Pt>> inner_moves(const std::vector<Block>& blocks,
                                                       const design::EmbObject& obj, std::optional<geom::Pt>& from);

}  // namespace stitch::plan
