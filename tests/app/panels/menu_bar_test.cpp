// The in-window menu bar, clicked with the pointer in a headless frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
using app::platform::Event;
using app::platform::RawInput;

// The last menu entry of that name, else the last control of it: an open menu
// is drawn after the title band, whose Undo and Redo buttons share their names
// with the menu items, and the canvas's view pill names its toggles alike.
const ui::access::Node* menu_entry(std::string_view name) {
  using ui::access::Role;
  const auto& nodes = ui::access::nodes();
  const auto entry = std::ranges::find_if(nodes.rbegin(), nodes.rend(), [&](const auto& n) {
    return n.name == name && (n.role == Role::MenuItem || n.role == Role::Checkbox || n.role == Role::RadioButton);
  });
  return entry == nodes.rend() ? nullptr : &*entry;
}

const ui::access::Node* node(std::string_view name) {
  if (const ui::access::Node* entry = menu_entry(name)) return entry;
  const auto& nodes = ui::access::nodes();
  const auto it = std::ranges::find_if(nodes.rbegin(), nodes.rend(), [&](const auto& n) { return n.name == name; });
  return it == nodes.rend() ? nullptr : &*it;
}

// A menu's title in the bar; the panels may have a button of the same name.
const ui::access::Node* menu_title(std::string_view name) {
  const auto& nodes = ui::access::nodes();
  const auto it = std::ranges::find_if(
      nodes, [&](const auto& n) { return n.name == name && n.role == ui::access::Role::Menu; });
  return it == nodes.end() ? nullptr : &*it;
}

void move_to(Harness& h, std::string_view name) {
  const ui::access::Node* n = node(name);
  ASSERT_NE(n, nullptr) << name;
  RawInput r;
  Event e;
  e.kind = Event::Kind::Pointer;
  e.pointer = {(n->x0 + n->x1) / 2, (n->y0 + n->y1) / 2};
  r.events.push_back(e);
  h.frame(r);
  h.frame();
}

void button(Harness& h, bool down) {
  RawInput r;
  Event e;
  e.kind = Event::Kind::Button;
  e.button = {0, down, {}};
  r.events.push_back(e);
  h.frame(r);
}

void click(Harness& h, std::string_view name) {
  move_to(h, name);
  button(h, true);
  button(h, false);
  h.frame();
}

TEST(MenuBar, TheBarShowsEveryMenuBeforeTheTabs) {
  Harness h(1600, 1000, setup_done);
  h.settle();
  float right = 0;
  for (const char* title : {"File", "Edit", "Object", "Design", "View", "Help"}) {
    const ui::access::Node* n = menu_title(title);
    ASSERT_NE(n, nullptr) << title;
    EXPECT_EQ(n->role, ui::access::Role::Menu);
    EXPECT_GE(n->x0, right) << title;
    right = n->x1;
  }
  const ui::access::Node* tab = node("Untitled");
  ASSERT_NE(tab, nullptr);
  EXPECT_GE(tab->x0, right);
  EXPECT_EQ(node("Export for machine\u2026"), nullptr);
  click(h, "File");
  EXPECT_NE(node("Export for machine\u2026"), nullptr);
  // A menu opens below the title band.
  EXPECT_GE(node("Export for machine\u2026")->y0, h.app->panel_rects.title.y1);
}

TEST(MenuBar, CheckItemsKeepTheirMenuOpenRadioItemsCloseIt) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  h.settle();
  click(h, "View");
  move_to(h, "Stitches and sewing");
  ASSERT_TRUE(a.thread_shading);
  click(h, "Thread shading");
  EXPECT_FALSE(a.thread_shading);
  ASSERT_NE(node("Thread shading"), nullptr);
  EXPECT_EQ(node("Thread shading")->selected, false);
  click(h, "Stitches");
  EXPECT_FALSE(a.show_stitches);
  EXPECT_FALSE(a.thread_shading);
  move_to(h, "Appearance (like the system)");
  click(h, "Dark");
  EXPECT_EQ(a.library.appearance, production::Appearance::Dark);
  EXPECT_EQ(menu_entry("Dark"), nullptr);
  EXPECT_EQ(menu_entry("Stitches"), nullptr);
}

TEST(MenuBar, DisabledItemsAndNotesPickNothing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  h.settle();
  click(h, "Edit");
  ASSERT_NE(node("Undo"), nullptr);
  EXPECT_FALSE(node("Undo")->enabled);
  click(h, "Undo");
  EXPECT_NE(node("Redo"), nullptr);
  // With a menu open, pointing at another title opens that one.
  move_to(h, "File");
  move_to(h, "Open recent");
  click(h, "No recent designs");
  click(h, "Clear menu");
  EXPECT_TRUE(a.toasts.empty());
  EXPECT_TRUE(a.commands.empty());
  EXPECT_FALSE(a.history.dirty);
  // The menu is still open: nothing was picked.
  EXPECT_NE(node("Clear menu"), nullptr);
}

}  // namespace
