#include "stitch/area.hpp"

namespace stitch {

std::vector<Block> area_blocks(const geom::RingSet&, design::params::Style, const design::params::Params&,
                               const std::optional<design::geometry::Nodes>&) {
  return {};
}

}  // namespace stitch
