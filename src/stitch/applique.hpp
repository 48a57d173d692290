#pragma once
// Applique: placement line, tack-down and cover satin, with the operator stops
// between them.
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::applique {

inline constexpr const char* kLayFabric = "Lay the applique fabric over the placement line";
inline constexpr const char* kPlacePrecut = "Place the precut applique piece over the placement line";
inline constexpr const char* kTrimFabric = "Trim the applique fabric close to the tack-down";

// The applique's blocks in sewing order; an area without a usable ring gives none.
std::vector<Block> blocks(const geom::RingSet& rings, const design::params::Params& params);

// The ring with its first point appended; the ring must have a point.
geom::Ring closed(const geom::Ring& ring);

}  // namespace stitch::applique
