#pragma once
// Satin rails: building rails around a centre line and sewing satin columns.
#include <utility>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::satin {

using Rails = std::pair<std::vector<geom::Pt>, std::vector<geom::Pt>>;
// (arc length on the left rail, arc length on the right rail)
using SyncPair = std::pair<double, double>;

// Left and right rails around a centre line, sampled every `step` mm: half the
// width (tapering to `width_end`), plus pull compensation when `compensate`,
// minus `inset`, at least 0.05 mm, widened at bends for mitred corners.
Rails centre_rails(const std::vector<geom::Pt>& line, const design::params::Params& params,
                   bool compensate, double step, double inset);

// Satin along one line. Not built yet: yields no blocks.
std::vector<Block> path(const std::vector<geom::Pt>& line, const design::params::Params& params);

// A column between two rails. Not built yet: yields no blocks.
std::vector<Block> column_synced(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                 const std::vector<SyncPair>& syncs, const design::params::Params& params,
                                 design::params::Style style);

// Sync pairs from drawn rungs. Not built yet: none.
std::vector<SyncPair> pair_sync(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                const std::vector<std::pair<geom::Pt, geom::Pt>>& rungs);

// Sync pairs from rung polylines of a lettering piece. Not built yet: none.
std::vector<SyncPair> rung_sync(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                const std::vector<std::vector<geom::Pt>>& rungs);

// The interior needle points that divide a stitch from `p` to `q` into equal
// pieces no longer than `longest`. The breaks are shifted backward, forward or
// not at all for phases 0, 1, 2 (mod 3) so that neighbouring stitches do not
// break in a line. A stitch no longer than `longest` gives no points.
std::vector<geom::Pt> split_points(unsigned phase, geom::Pt p, geom::Pt q, double longest);

}  // namespace stitch::satin
