/*
 * Adds corner-node paths, open rather than closed, and returns the stored object so a test can
 * change it further. Building a plan fills the caches with a fresh font cache first, then
 * assembles, and a failed assembly surfaces at value().
 */
#pragma once
// Small design builders shared by the stitch tests.
#include <cstdint>
#include <vector>

#include "design/design.hpp"
#include "design/geometry.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace stitch_test {

inline design::EmbObject& add_line(design::Design& d, std::vector<geom::Pt> pts, std::size_t color = 0,
                                   design::params::Style style = design::params::Style::Run) {
  const auto id = d.add(design::Path{design::geometry::corners(pts), false}, style, color);
  return *d.find(id);
}

inline stitch::Pattern build(design::Design& d) {
  lettering::FontCache fonts;
  stitch::ensure_cache(d, fonts);
  return stitch::plan::assemble(d, d.sewing).value();
}

}  // namespace stitch_test
