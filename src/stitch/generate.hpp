#pragma once
// Object stitch generation: the blocks and the outline of every design object.
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"
#include "lettering/lettering.hpp"
#include "stitch/types/types.hpp"

namespace stitch {

// Most block points generation makes for one design before it gives up. Close
// points merge when a plan is assembled, so generation allows twice the plan's
// budget; anything beyond cannot become a plan and would only exhaust memory.
inline constexpr std::size_t kGenerationBudget = 2 * kStitchBudget;

// The sentence a design beyond the stitch budget is refused with.
inline constexpr const char* kOverBudgetMessage =
    "the design needs more than 5,000,000 stitches, the most a stitch plan may hold";

// Fills the block and outline caches of every object whose block cache is empty.
// Stops with the over-budget sentence once the objects' points exceed the
// generation budget; later objects are then left without blocks.
std::expected<void, std::string> ensure_cache(design::Design& design, lettering::FontCache& fonts,
                                              std::size_t budget = kGenerationBudget);

// One object's blocks (empty ones dropped) and its outline polylines.
std::pair<std::vector<Block>, std::vector<geom::Polyline>> generate(const design::EmbObject& obj,
                                                                    lettering::FontCache& fonts);

// The blocks of a line in a line style (area styles sew a running stitch).
std::vector<Block> path_blocks(const std::vector<geom::Pt>& points, design::params::Style style,
                               const design::params::Params& params, bool closed);

// The blocks of one piece of a vector stitch-font letter.
std::vector<Block> piece_blocks(const lettering::GlyphPiece& piece);

// Hand-set stitches split into blocks at every jump, trim and stop.
std::vector<Block> manual_blocks(const std::vector<design::ManualStitch>& stitches);

// The object's outline: the letter rings of lettering, the flattened paths otherwise.
std::vector<geom::Polyline> outline(const design::EmbObject& obj, lettering::FontCache& fonts);

}  // namespace stitch
