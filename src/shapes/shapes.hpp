#pragma once
// Parametric shapes (rectangle, ellipse, polygon, star) and their node outlines.
#include <cstdint>

#include "design/geometry.hpp"
#include "geom/geom.hpp"

namespace shapes {

enum class ShapeKind : std::uint8_t { Rect = 0, Ellipse = 1, Polygon = 2, Star = 3 };

struct ShapeSpec {
  ShapeKind kind = ShapeKind::Rect;
  std::uint8_t sides = 6;    // polygon corners; below 3 means 3
  std::uint8_t points = 5;   // star tips; below 3 means 3
  double inner = 0.5;        // star inner radius / outer radius, clamped when used
  bool curved = false;       // star inner corners become smooth nodes
  bool operator==(const ShapeSpec&) const = default;
};

// The closed outline of the shape stretched to fill the box spanned by two corners.
design::geometry::Nodes outline(const ShapeSpec& spec, geom::Pt a, geom::Pt b);

// True when the nodes are exactly the shape's own outline inside their bounding box.
bool is_pristine(const ShapeSpec& spec, const design::geometry::Nodes& nodes);

}  // namespace shapes
