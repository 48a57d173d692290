#pragma once
// A headless window with two squares on the canvas, and pointer gestures in
// design millimetres.
#include <functional>

#include "app/harness.hpp"

namespace apptest {

using design::geometry::Node;

inline design::Shape square(double x0, double y0, double x1, double y1) {
  return design::Area{{{Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}), Node::corner({x0, y1})}}};
}

// A window with two squares: left (-30..-10) and right (10..30), both 20 mm high.
struct Canvas : Harness {
  std::uint64_t left = 0, right = 0;
  Canvas() : Harness(1600, 1000, apptest::setup_done) {
    design::Design d;
    left = d.add(square(-30, -10, -10, 10), design::params::Style::Tatami, 0);
    right = d.add(square(10, -10, 30, 10), design::params::Style::Tatami, 1);
    app->design = d;
    app->history.reset(app->design);
    app->needs_rebuild = true;
    app->fit_pending = true;
    settle();
  }
  ImVec2 at(geom::Pt p) const { return app->screen_at(p); }
  // A drag with a button from one design point to another, in steps.
  void drag(int button, geom::Pt from, geom::Pt to, const std::function<void()>& midway = {}) {
    const ImVec2 a = at(from), b = at(to);
    queue.move(a.x, a.y);
    queue.button(button, true);
    constexpr int STEPS = 4;
    for (int i = 1; i <= STEPS; ++i) {
      const float t = static_cast<float>(i) / STEPS;
      queue.move(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    while (!queue.empty()) frame();
    if (midway) midway();
    queue.button(button, false);
    settle();
  }
  void click(geom::Pt p, int times = 1) {
    const ImVec2 s = at(p);
    queue.move(s.x, s.y);
    for (int i = 0; i < times; ++i) {
      queue.button(0, true);
      queue.button(0, false);
    }
    settle();
  }
  geom::Pt first_point(std::uint64_t id) const { return app->design.find(id)->shape.points()[0]; }
};

}  // namespace apptest
