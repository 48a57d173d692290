#pragma once
// Underlay: light stitching sewn before the top stitching, one pass per layer.
#include <cstddef>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/generate.hpp"
#include "stitch/types/types.hpp"

namespace stitch::underlay {

// Underlay of a filled area (outer ring first, holes after): centre walks,
// outline runs, zigzag and tatami passes, layer by layer. Once the layers made
// hold more than `budget` points no further layer is made.
std::vector<Block> area(const geom::RingSet& rings, const design::params::Params& params,
                        std::size_t budget = kGenerationBudget);

// Underlay of a satin column from its rails (pairs about 0.5 mm apart) and
// centre line: centre runs, an edge loop and zigzags, layer by layer, within
// the same budget as areas.
std::vector<Block> column(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                          const std::vector<geom::Pt>& centre, const design::params::Params& params,
                          std::size_t budget = kGenerationBudget);

}  // namespace stitch::underlay
