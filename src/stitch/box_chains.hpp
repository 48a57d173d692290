#pragma once
// Boxes chained by contact (internal).
#include <span>
#include <vector>

#include "geom/geom.hpp"

namespace stitch {

// A flag per box: whether it is connected to one of the seeds through a chain
// of boxes each meeting the next (branch::boxes_meet: touching edges count).
// Work grows with the boxes near each link, not with all the boxes.
std::vector<char> connected_boxes(std::span<const geom::BBox> boxes, std::span<const geom::BBox> seeds);

}  // namespace stitch
