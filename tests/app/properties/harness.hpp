#pragma once
// A window over a design with one object selected, and the properties panel's
// controls found, clicked and typed into by their accessible names.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/harness.hpp"
#include "ui/access.hpp"

namespace apptest {

using ui::access::Role;

// A lettering object's shape reading "Ab".
inline design::Shape lettering_ab() {
  design::Text t;
  t.lettering.text = "Ab";
  return t;
}

// Two plain stitches 2 mm apart.
inline design::Shape two_stitches() {
  return design::Stitches{{design::ManualStitch{{0, 0}, design::ManualCmd::Stitch},
                           design::ManualStitch{{2, 0}, design::ManualCmd::Stitch}}};
}

// A window over a design; the object of `select` is selected.
struct Panel : apptest::Harness {
  // With `ini`, the toolkit keeps its window state (card flags) in that file.
  explicit Panel(design::Design d, std::uint64_t select, const char* ini = nullptr)
      : Harness(1600, 1000, apptest::setup_done) {
    if (ini) ImGui::GetIO().IniFilename = ini;
    app->design = std::move(d);
    app->history.reset(app->design);
    app->selection = {select};
    app->needs_rebuild = true;
    settle();
  }
  // Nodes of the properties panel only: it is the right-hand side panel.
  bool in_panel(const ui::access::Node& n) const { return n.x0 >= 1600 - app->props_width; }
  bool shown(std::string_view name, Role role) const {
    return std::ranges::any_of(ui::access::nodes(),
                               [&](const auto& n) { return n.name == name && n.role == role && in_panel(n); });
  }
  const ui::access::Node& node(std::string_view name, Role role) const {
    for (const auto& n : ui::access::nodes()) {
      if (n.name == name && n.role == role && in_panel(n)) return n;
    }
    throw std::runtime_error("no control named " + std::string(name));
  }
  bool card(std::string_view title) const { return shown(title, Role::Button); }
  void click(std::string_view name, Role role = Role::Button) {
    ui::access::request(node(name, role).id, ui::access::Action::ScrollIntoView);
    settle();
    const auto n = node(name, role);
    queue.move((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
    settle();
    queue.click((n.x0 + n.x1) / 2, (n.y0 + n.y1) / 2);
    settle();
  }
  void type(std::string_view field, const char* text) {
    const auto n = node(field, Role::NumericField);
    const float x = (n.x0 + n.x1) / 2, y = (n.y0 + n.y1) / 2;
    queue.move(x + 3, y);
    settle();
    queue.modifiers({.ctrl = true});
    queue.click(x, y);
    queue.modifiers({});
    queue.type(text);
    queue.tap(ImGuiKey_Enter);
    settle();
  }
};

}  // namespace apptest
