#pragma once
// A headless window for the options bar: objects made in millimetres, and
// typing into or clicking the bar's named controls.
#include <string>
#include <string_view>

#include "app/harness.hpp"
#include "ui/access.hpp"

namespace apptest {

using design::geometry::Node;
using design::params::Style;

inline design::Shape line(std::initializer_list<geom::Pt> pts, bool closed = false) {
  design::geometry::Nodes nodes;
  for (const geom::Pt& p : pts) nodes.push_back(Node::corner(p));
  return design::Path{nodes, closed};
}

inline design::geometry::Nodes ring(double x0, double y0, double x1, double y1) {
  return {Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}), Node::corner({x0, y1})};
}

struct Bar : Harness {
  Bar() : Harness(1600, 1000, apptest::setup_done) { settle(); }

  // Puts a design in the window with these objects selected.
  void use(design::Design d, std::vector<std::uint64_t> selected = {}) {
    app->design = std::move(d);
    app->history.reset(app->design);
    app->selection = std::move(selected);
    app->needs_rebuild = true;
    settle();
  }
  design::EmbObject& object(std::uint64_t id) { return *app->design.find(id); }

  static const ui::access::Node* node(std::string_view name) { return ui::access::find(name); }
  static ImVec2 centre(const ui::access::Node& n) { return ImVec2((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2); }

  void click(std::string_view name) {
    const ui::access::Node* n = node(name);
    ASSERT_NE(n, nullptr) << name;
    const ImVec2 c = centre(*n);
    queue.click(c.x, c.y);
    settle();
  }
  // Clicks the named field (its shown text is then selected), types the
  // text and presses Return.
  void type_into(std::string_view name, const char* text) {
    const ui::access::Node* n = nullptr;
    for (const ui::access::Node& f : ui::access::nodes()) {
      if (f.name == name && f.role == ui::access::Role::NumericField) n = &f;
    }
    ASSERT_NE(n, nullptr) << name;
    const ImVec2 c = centre(*n);
    queue.click(c.x, c.y);
    settle();
    queue.type(text);
    queue.tap(ImGuiKey_Enter);
    settle();
  }
};

}  // namespace apptest
