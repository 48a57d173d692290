#pragma once
// The pieces of vector stitch-font letters.
#include <functional>
#include <variant>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"

namespace lettering {

// A satin column between two rails; rungs set the stitch direction locally.
struct Satin {
  geom::Polyline left;
  geom::Polyline right;
  std::vector<geom::Polyline> rungs;
  bool operator==(const Satin&) const = default;
};

// An open line of running or bean stitches.
struct Run {
  geom::Polyline pts;
  bool operator==(const Run&) const = default;
};

// A filled area (even-odd ring set).
struct Fill {
  geom::RingSet rings;
  bool operator==(const Fill&) const = default;
};

using PieceShape = std::variant<Satin, Run, Fill>;

// One piece of a vector stitch-font letter.
struct GlyphPiece {
  PieceShape shape;
  design::params::Style style = design::params::Style::Run;
  design::params::Params params;
  bool operator==(const GlyphPiece&) const = default;

  // Every point: satin rails (left then right, no rungs), run points, ring points.
  std::vector<geom::Pt> points() const;
  // Outline rings: a satin's left rail then its right rail reversed; none for a
  // run; a fill's rings.
  geom::RingSet outline() const;
  // The same piece with f applied to every point, rungs included.
  GlyphPiece map(const std::function<geom::Pt(geom::Pt)>& f) const;
};

}  // namespace lettering
