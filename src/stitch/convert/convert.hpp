#pragma once
// Conversions between stitch plans, blocks and hand-placed stitches.
#include <cstddef>
#include <vector>

#include "design/design.hpp"
#include "stitch/types/types.hpp"

namespace stitch {

// Blocks as hand-editable stitches: a Stop (or else a Trim) marker before a
// block that asks for it, then its first point as a Jump and the rest as Stitches.
std::vector<design::ManualStitch> blocks_to_manual(const std::vector<Block>& blocks);

// Splits stitches longer than `max` mm (at least 0.5) into equal parts; returns
// how many stitches were split. Jumps, trims and stops stay whole.
std::size_t split_long_stitches(std::vector<design::ManualStitch>& list, double max);

// Drops stitches shorter than `min` mm from the last kept point when a stitch
// follows them; returns how many were dropped.
std::size_t remove_short_stitches(std::vector<design::ManualStitch>& list, double min);

// One hand-stitched object per colour block of the plan, threads matched or added by colour.
void pattern_to_objects(const Pattern& plan, design::Design& design);

}  // namespace stitch
