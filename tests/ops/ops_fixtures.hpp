/*
 * Inline builders that add one simple object to a design and return its id, which stays usable
 * when an operation reorders or removes other objects.
 */
#pragma once
// Small designs for the editing-operation tests.
#include <cstdint>
#include <string>
#include <vector>

#include "design/design.hpp"

namespace ops_test {

using design::params::Style;

// Lists the four corners once, without repeating the first; the ring closes by itself.
inline design::geometry::Nodes rect_nodes(double x0, double y0, double x1, double y1) {
  return design::geometry::corners({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A Tatami fill of one rectangle.
inline std::uint64_t add_rect(design::Design& d, double x0, double y0, double x1, double y1,
                              std::size_t color = 0) {
  return d.add(design::Area{{rect_nodes(x0, y0, x1, y1)}}, Style::Tatami, color);
}

// The last length is a side, not a corner: x 5, y 5, s 10 covers 5 to 15 both ways.
inline std::uint64_t add_square(design::Design& d, double x, double y, double s,
                                std::size_t color = 0) {
  return add_rect(d, x, y, x + s, y + s, color);
}

// A closed outline sewn as a running stitch.
inline std::uint64_t add_outline(design::Design& d, double x0, double y0, double x1, double y1) {
  return d.add(design::Path{rect_nodes(x0, y0, x1, y1), true}, Style::Run, 0);
}

inline std::uint64_t add_line(design::Design& d, geom::Pt a, geom::Pt b, std::size_t color = 0) {
  return d.add(design::Path{design::geometry::corners({a, b}), false}, Style::Run, color);
}

// Follows d.objects, so comparing the list checks order as well as which objects remain.
inline std::vector<std::uint64_t> ids_of(const design::Design& d) {
  std::vector<std::uint64_t> out;
  for (const auto& o : d.objects) out.push_back(o.id);
  return out;
}

}  // namespace ops_test
