#pragma once
// Hidden travel: the region a travel move may run under and the routes through it.
#include <optional>
#include <vector>

#include "geom/geom.hpp"

namespace stitch::branch {

// Where a hidden travel may run: under `hidden` (preferred) or across `extra`.
struct Cover {
  geom::RingSet hidden;
  geom::RingSet extra;
};

// A hidden route from `from` to `to` inside the cover, or none. Routing is not
// built yet: no route is ever found.
std::optional<std::vector<geom::Pt>> route_cached(const Cover& cover, geom::Pt from, geom::Pt to);

// Length of the parts of the path that lie outside the ring set shrunk by 0.15 mm.
double shown_length(const std::vector<geom::Pt>& path, const geom::RingSet& rings);

// The candidate shapes connected to the move and the targets, in input order.
// Until contact tests exist every non-empty candidate counts as connected.
std::vector<geom::RingSet> reachable(std::vector<geom::RingSet> candidates, const std::vector<geom::Pt>& path,
                                     const std::vector<geom::RingSet>& targets);

// Union of every non-empty ring set.
geom::RingSet union_all(const std::vector<geom::RingSet>& sets);

}  // namespace stitch::branch
