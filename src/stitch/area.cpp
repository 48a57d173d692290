#include "stitch/area.hpp"

#include <cmath>

#include "polyops/polyops.hpp"
#include "stitch/applique.hpp"

namespace stitch {
namespace {

using design::params::Params;
using design::params::Style;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::vector<Block> area_blocks(const geom::RingSet& input, Style style, const Params& params,
                               const std::optional<design::geometry::Nodes>&) {
  // A negative or broken overlap leaves the rings as they are.
  const double overlap = finite_or(params.overlap, 0.0);
  const geom::RingSet rings = overlap > 0.0 ? polyops::offset(input, overlap) : input;
  if (rings.empty()) return {};
  if (style == Style::Applique) return applique::blocks(rings, params);
  return {};  // row fills and textures are not built yet
}

}  // namespace stitch
