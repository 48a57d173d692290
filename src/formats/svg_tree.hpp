#pragma once
// The SVG reader: a document resolved into groups and paths with absolute
// transforms, styles applied, basic shapes and <use> references expanded.
// It reads nothing outside the document: no file, no network, no stylesheet.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"

namespace formats::svg {

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  geom::Pt apply(geom::Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This transform applied after `inner`.
  Affine operator*(const Affine& inner) const;
  bool operator==(const Affine&) const = default;

  static Affine translate(double x, double y) { return {1.0, 0.0, 0.0, 1.0, x, y}; }
  static Affine scale(double x, double y) { return {x, 0.0, 0.0, y, 0.0, 0.0}; }
};

enum class SegmentKind : std::uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };

// One path segment in user units; pts holds 1 (move, line), 2 (quadratic:
// control, end) or 3 (cubic: control, control, end) points, none for close.
struct Segment {
  SegmentKind kind = SegmentKind::MoveTo;
  std::array<geom::Pt, 3> pts{};
  bool operator==(const Segment&) const = default;
};

struct Paint {
  enum class Kind : std::uint8_t { None, Color, Other };  // Other: gradients, patterns
  Kind kind = Kind::None;
  design::Rgb color{0, 0, 0};
  bool operator==(const Paint&) const = default;
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

struct Path {
  bool visible = true;
  Paint fill;
  FillRule fill_rule = FillRule::NonZero;
  Paint stroke;
  double stroke_width = 1.0;  // user units, before the transform
  // How much of each paint shows, 0 … 1: its own opacity times every
  // enclosing element's opacity.
  double fill_opacity = 1.0;
  double stroke_opacity = 1.0;
  // The shape lies wholly outside its clip paths (or an ancestor's).
  bool clipped_away = false;
  Affine transform;           // every ancestor's and the viewport's included
  std::vector<Segment> segments;
};

// An element that is drawn but has no path: an image, a text, or a <use> of
// something outside the document.
struct Other {
  std::string element;
};

struct Node;
struct Group {
  std::vector<Node> children;
};
struct Node {
  std::variant<Group, Path, Other> v;
};

// Parses SVG text (UTF-8) into its tree. Errors are one sentence in lower case.
std::expected<Group, std::string> read_tree(std::string_view bytes);

// Path data ("M 0 0 L 10 0 …") as absolute segments: H and V become lines, S and
// T get their reflected controls, arcs become cubics, and a command after a
// close starts a new subpath where the closed one began. Reading stops at the
// first error, keeping what came before it, or after `max_segments` segments.
std::vector<Segment> parse_path_data(std::string_view d, std::size_t max_segments = SIZE_MAX);

// A transform list ("translate(10) rotate(45 5 5) …"); none when malformed.
std::optional<Affine> parse_transform(std::string_view text);

// A colour value: #rgb, #rrggbb, rgb(…), rgba(…) or a CSS colour name.
std::optional<design::Rgb> parse_color(std::string_view text);

}  // namespace formats::svg
