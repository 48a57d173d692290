/*
 * Turns an area's rings into applique blocks in sewing order: an optional placement line, a
 * tack-down, then an optional satin cover. Placement and cover follow the same outline, while the
 * tack-down follows it shrunk by the inset. The operator messages ride on the first tack-down
 * block and the first cover block, so the order of appending decides when they appear.
 */
#include "stitch/applique.hpp"

#include <cassert>
#include <cmath>

#include "polyops/polyops.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"

namespace stitch::applique {
namespace {

using design::params::Params;
using design::params::Tack;
using geom::Pt;

// Stitch length of the placement line.
constexpr double kPlacementLen = 2.5;
// Stitch length of a running or double tack-down.
constexpr double kTackLen = 2.0;
// Spacing of a zigzag tack-down.
constexpr double kTackSpacing = 1.2;
// A tack-down zigzag never narrower than the smallest width the parameters accept.
constexpr double kMinTackWidth = 0.3;

std::vector<Pt> tack_stitches(const geom::Ring& ring, const design::params::Applique& a) {
  const auto loop = closed(ring);
  switch (a.tack) {
    case Tack::Run:
      return run::run_stitch(loop, kTackLen);
    case Tack::Zigzag: {
      // Finiteness is tested first because std::max with a NaN as first argument returns the NaN.
      const double w = std::isfinite(a.tack_width) ? std::max(a.tack_width, kMinTackWidth) : kMinTackWidth;
      return run::zigzag(loop, w, kTackSpacing);
    }
    case Tack::Double:
      return run::repeat_run(loop, 2, kTackLen);
  }
  return {};
}

// The rings the tack-down follows: the outline shrunk by the inset, or the
// outline itself when the inset leaves nothing.
geom::RingSet tack_rings(const geom::RingSet& rings, double inset) {
  // A zero, negative, NaN or infinite inset leaves the outline as it is.
  if (!(inset > 0.0) || !std::isfinite(inset)) return rings;
  auto shrunk = polyops::offset(rings, -inset);
  return shrunk.empty() ? rings : shrunk;
}

}  // namespace

geom::Ring closed(const geom::Ring& ring) {
  assert(!ring.empty());
  geom::Ring out = ring;
  out.push_back(ring.front());
  return out;
}

std::vector<Block> blocks(const geom::RingSet& input, const Params& params) {
  const geom::RingSet rings = polyops::rings_of(polyops::shapes(input));
  if (rings.empty()) return {};
  const auto& a = params.applique;
  std::vector<Block> out;

  if (a.placement) {
    for (const auto& r : rings) {
      out.push_back(Block{.points = run::run_stitch(closed(r), kPlacementLen),
                          .reversible = true,
                          .closed = true,
                          .stage = Stage::Placement});
    }
  }

  // Only the first tack-down block asks for the fabric, so an area with several rings does not
  // repeat the message.
  bool first = true;
  for (const auto& r : tack_rings(rings, a.tack_inset)) {
    if (r.empty()) continue;
    Block b{.points = tack_stitches(r, a), .stage = Stage::TackDown};
    if (first) {
      b.stop = a.precut ? kPlacePrecut : kLayFabric;
      b.trim = true;
      first = false;
    }
    out.push_back(std::move(b));
  }

  if (a.cover) {
    // The satin works from a copy in which the cover's width replaces the object's, with foam and
    // underlay switched off.
    Params cover = params;
    cover.width = a.cover_width;
    cover.foam = false;
    cover.underlay.clear();
    // Remembers where the cover begins; if the satin yields no blocks, nothing is marked below.
    const std::size_t start = out.size();
    for (const auto& r : rings) {
      for (auto& b : satin::path(closed(r), cover)) {
        b.stage = Stage::Cover;
        out.push_back(std::move(b));
      }
    }
    if (out.size() > start) {
      out[start].trim = true;
      if (a.precut) {
        out[start].stop.reset();
      } else {
        out[start].stop = kTrimFabric;
      }
    }
  } else if (!a.precut && !out.empty() && !out.back().points.empty()) {
    // With no cover there is no later block to carry the trim message, so a one-point block where
    // the last stitching ended carries it.
    Block stop{.points = {out.back().points.back()}, .stage = Stage::TackDown};
    stop.stop = kTrimFabric;
    out.push_back(std::move(stop));
  }
  return out;
}

}  // namespace stitch::applique
