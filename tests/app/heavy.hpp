#pragma once
// A design that takes seconds to sew, for the tests of work kept off the frame.
#include <string>

#include "design/design.hpp"

namespace apptest {

// One motif fill at 0.1 mm rows on a 10 m square.
inline design::Design heavy(std::string name) {
  constexpr double HALF = 5000;  // mm
  design::Design d;
  d.name = std::move(name);
  design::geometry::Nodes ring;
  for (geom::Pt p : {geom::Pt{-HALF, -HALF}, geom::Pt{HALF, -HALF}, geom::Pt{HALF, HALF}, geom::Pt{-HALF, HALF}}) {
    ring.push_back(design::geometry::Node::corner(p));
  }
  d.add(design::Shape{design::Area{{ring}}}, design::params::Style::Motif, 0);
  d.objects[0].params.spacing = 0.1;
  return d;
}

}  // namespace apptest
