#pragma once
// Blocks of a filled area.
#include <optional>
#include <vector>

#include "design/geometry.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch {

// The blocks that fill the rings in the given style, the rings first grown by
// the overlap. Only applique is built yet: the other styles yield no blocks.
std::vector<Block> area_blocks(const geom::RingSet& rings, design::params::Style style,
                               const design::params::Params& params,
                               const std::optional<design::geometry::Nodes>& guide);

}  // namespace stitch
