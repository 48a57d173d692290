#pragma once
// Blocks of a filled area: growth, underlay, top stitching of the chosen
// sewing order with its hidden travel between sections, blend-thread rows.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "design/geometry.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch {

// The blocks that fill the rings in the given style.
std::vector<Block> area_blocks(const geom::RingSet& rings, design::params::Style style,
                               const design::params::Params& params,
                               const std::optional<design::geometry::Nodes>& guide);

namespace area {

// A hidden path from the end of one block to the start of block `index`, or none.
using Router = std::function<std::optional<std::vector<geom::Pt>>(std::size_t index, geom::Pt from, geom::Pt to)>;

// Gap (mm) up to which consecutive sections need no travel path.
inline constexpr double kShortGap = 1.0;
// Cost of a gap the router finds no path for: as bad as 40 mm of travel.
inline constexpr double kNoPathCost = 40.0;

// Stores the router's path into every block reached over a gap longer than
// kShortGap and returns the travel cost of the order.
double route_gaps(std::vector<Block>& blocks, const Router& router);

// A block whose stitching is shorter than this is shorter than its tie-in and
// tie-off together (0.6 mm each): sewn on its own it is all knot.
inline constexpr double kShortestBlock = 1.2;

// Leaves out the blocks shorter than kShortestBlock, unless no longer block of
// their stage is left; the travel into the next block then runs along the
// dropped one. Blocks with a thread, a stop or a trim of their own are kept.
void drop_slivers(std::vector<Block>& blocks);

// Whether the top stitching is close enough to hide travel sewn under it.
bool dense(const design::params::Params& params);

// Index of the cheapest order; a later one wins only by more than 1e-9.
std::size_t cheapest(const std::vector<double>& costs);

}  // namespace area
}  // namespace stitch
