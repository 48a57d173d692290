#pragma once
// Editing operations that treat objects as filled regions: booleans, combining
// into one fill with holes, grown or shrunk copies, cutting away what is
// covered, and splitting into separate pieces.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "ops/arrange.hpp"
#include "polyops/polyops.hpp"

namespace ops {

// The region of an object; the model computes it for the stitch planner too.
using design::area_rings;

// Ring set to node rings: each ring simplified at 0.01 mm, rings left with
// fewer than three points dropped, the rest as corner nodes.
std::vector<design::geometry::Nodes> to_nodes(const geom::RingSet& rings);

// Makes the object a fill of the given rings: line styles become Tatami with
// its defaults, the parametric shape and hand-edited stitches go, caches drop.
void set_area(design::EmbObject& obj, std::vector<design::geometry::Nodes> rings);

// Combines the regions of the selected objects into the backmost one and
// removes the others; returns the backmost object's id.
std::expected<std::uint64_t, std::string> boolean(design::Design& d, Ids ids, polyops::BoolOp op);

// Merges the rings of the selected filled shapes and closed paths into the
// backmost of them, overlaps becoming holes; returns its id.
std::expected<std::uint64_t, std::string> combine(design::Design& d, Ids ids);

// Grows (positive distance) or shrinks each selected region, either replacing
// the object or adding a copy after it; returns the ids made or replaced.
std::expected<std::vector<std::uint64_t>, std::string> offset(design::Design& d, Ids ids,
                                                              bool replace, double distance);

// Cuts each selected object where later selected objects cover it, leaving an
// overlap of the margin; returns how many objects were cut. On failure the
// design is left as it was.
std::expected<std::size_t, std::string> remove_overlaps(design::Design& d, Ids ids, double margin);

// Splits one object into one object per separate piece; returns their ids.
std::expected<std::vector<std::uint64_t>, std::string> break_apart(design::Design& d,
                                                                   std::uint64_t id);

}  // namespace ops
