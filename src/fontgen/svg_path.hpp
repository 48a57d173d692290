#pragma once
// SVG path data and transform lists, as Ink/Stitch font glyphs use them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/geom.hpp"

namespace fontgen::svg {

struct MoveTo {
  geom::Pt p;
  bool operator==(const MoveTo&) const = default;
};
struct LineTo {
  geom::Pt p;
  bool operator==(const LineTo&) const = default;
};
struct CubicTo {
  geom::Pt c1, c2, p;
  bool operator==(const CubicTo&) const = default;
};
struct QuadTo {
  geom::Pt c, p;
  bool operator==(const QuadTo&) const = default;
};
struct ClosePath {
  bool operator==(const ClosePath&) const = default;
};
// A command whose numbers do not read; reading resumes at the next command letter.
struct Malformed {
  bool operator==(const Malformed&) const = default;
};

using Segment = std::variant<MoveTo, LineTo, CubicTo, QuadTo, ClosePath, Malformed>;

// Absolute segments of path data: relative, horizontal, vertical, smooth and arc
// commands come back as moves, lines, cubic and quadratic curves.
// Reading stops after `max_segments` segments.
std::vector<Segment> parse_path_data(std::string_view d, std::size_t max_segments = SIZE_MAX);

// (x, y) ↦ (a·x + c·y + e, b·x + d·y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const Affine&) const = default;
  geom::Pt apply(geom::Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

// The matrix of `outer` applied after `inner`.
Affine compose(const Affine& outer, const Affine& inner);

// One matrix for a transform list (matrix, translate, scale, rotate, skewX,
// skewY); none when any part of the list does not read. An empty list is the identity.
std::optional<Affine> parse_transform(std::string_view list);

}  // namespace fontgen::svg
