#pragma once
// Satin columns: rails around a centre line or between two drawn rails, paired
// point by point and sewn as a zigzag of long stitches.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::satin {

using Rails = std::pair<std::vector<geom::Pt>, std::vector<geom::Pt>>;
// (arc length on the left rail, arc length on the right rail)
using SyncPair = std::pair<double, double>;

// Where a point projects onto a rail: arc length from the rail's start and the
// index of the segment it lies on.
struct Projection {
  double arc = 0.0;
  std::size_t segment = 0;
  bool operator==(const Projection&) const = default;
};

inline constexpr const char* kFoamStop = "Place the 3D foam over the underlay";

// Left and right rails around a centre line, sampled every `step` mm: half the
// width (tapering to `width_end`), plus pull compensation when `compensate`,
// minus `inset`, at least 0.05 mm, widened at bends for mitred corners.
Rails centre_rails(const std::vector<geom::Pt>& line, const design::params::Params& params,
                   bool compensate, double step, double inset);

// Satin along one line: underlay blocks, then the top stitching.
std::vector<Block> path(const std::vector<geom::Pt>& line, const design::params::Params& params);

// A column between two rails kept in step at the sync pairs. A `Zigzag` style
// sews open stitches and no underlay.
std::vector<Block> column_synced(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                 const std::vector<SyncPair>& syncs, const design::params::Params& params,
                                 design::params::Style style);

// Points of both rails paired about `step` mm apart, the rails divided in
// proportion between consecutive sync pairs.
Rails match_rails_synced(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                         const std::vector<SyncPair>& syncs, double step);

// Sync pairs from drawn rungs (first point meant for the left rail).
std::vector<SyncPair> pair_sync(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                const std::vector<std::pair<geom::Pt, geom::Pt>>& rungs);

// The closest projection of `p` onto the rail, searching from segment `first`
// forward while the segments start within `window` mm of it.
std::optional<Projection> project_forward(const std::vector<geom::Pt>& rail, std::size_t first, geom::Pt p,
                                          double window);

// Sync pairs from rung polylines of a lettering piece.
std::vector<SyncPair> rung_sync(const std::vector<geom::Pt>& left, const std::vector<geom::Pt>& right,
                                const std::vector<std::vector<geom::Pt>>& rungs);

// Arc length on the rail where the polyline first crosses it.
std::optional<double> crossing(const std::vector<geom::Pt>& rail, const std::vector<geom::Pt>& line);

// The interior needle points that divide a stitch from `p` to `q` into equal
// pieces no longer than `longest`. The breaks are shifted backward, forward or
// not at all for phases 0, 1, 2 (mod 3) so that neighbouring stitches do not
// break in a line. A stitch no longer than `longest` gives no points.
std::vector<geom::Pt> split_points(unsigned phase, geom::Pt p, geom::Pt q, double longest);

// The object's blocks from its underlay and the paired top points: the satin
// zigzag with short inner stitches and width splits, foam caps when `foam`.
std::vector<Block> finish(std::vector<Block> underlay, const std::vector<geom::Pt>& left,
                          const std::vector<geom::Pt>& right, const design::params::Params& params);

// Foam cap across an end edge from `a` to `b`: short stitches standing into the
// column along `inward`.
std::vector<geom::Pt> cap(geom::Pt a, geom::Pt b, geom::Pt inward);

// Turns each reversible open block after the first so that it starts near the
// end of the block before it.
void orient(std::vector<Block>& blocks);

// The parameters with every non-finite length replaced by the smallest the
// satin accepts, so that no broken number reaches a count.
design::params::Params finite_lengths(design::params::Params params);

}  // namespace stitch::satin
