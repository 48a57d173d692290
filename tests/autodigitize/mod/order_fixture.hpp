#pragma once
// Made objects drawn by hand for the sewing-order tests: open paths, satin
// columns and fills, with the blocks the stitch engine gives them.
#include <memory>
#include <utility>
#include <vector>

#include "autodigitize/mod/context.hpp"
#include "design/design.hpp"
#include "design/geometry.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"

namespace order_test {

using geom::Pt;

struct Maker {
  design::Design design;
  lettering::FontCache fonts;
  std::vector<autodigitize::Made> made;

  // Appends the object with its generated blocks; returns its made index.
  std::size_t add(design::EmbObject obj, std::size_t region, bool with_blocks = true) {
    if (with_blocks) {
      auto [blocks, outline] = stitch::generate(obj, fonts);
      obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
      obj.outline = std::make_shared<const design::OutlineList>(std::move(outline));
    }
    autodigitize::Made m;
    m.object = std::move(obj);
    m.region = region;
    made.push_back(std::move(m));
    return made.size() - 1;
  }

  std::size_t path(std::vector<Pt> pts, std::size_t colour, std::size_t region = 0, bool with_blocks = true) {
    auto obj = autodigitize::new_object(design, design::Path{design::geometry::corners(pts), false},
                                        design::params::Style::Run, colour);
    return add(std::move(obj), region, with_blocks);
  }

  // A fill of the axis-aligned rectangle (x0, y0)–(x1, y1).
  std::size_t fill(double x0, double y0, double x1, double y1, std::size_t colour, std::size_t region = 0,
                   bool with_blocks = true) {
    const std::vector<Pt> ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    auto obj = autodigitize::new_object(design, design::Area{{design::geometry::corners(ring)}},
                                        design::params::Style::Tatami, colour);
    return add(std::move(obj), region, with_blocks);
  }

  // A satin column between two straight rails.
  std::size_t column(std::vector<Pt> left, std::vector<Pt> right, std::size_t colour, std::size_t region = 0) {
    auto obj = autodigitize::new_object(
        design, design::Column{design::geometry::corners(left), design::geometry::corners(right), {}},
        design::params::Style::Satin, colour);
    return add(std::move(obj), region);
  }

  // A horizontal satin column of the given width from x0 to x1 at height y.
  std::size_t bar(double x0, double x1, double y, double width, std::size_t colour, std::size_t region = 0) {
    return column({{x0, y - width / 2}, {x1, y - width / 2}}, {{x0, y + width / 2}, {x1, y + width / 2}}, colour,
                  region);
  }
};

}  // namespace order_test
