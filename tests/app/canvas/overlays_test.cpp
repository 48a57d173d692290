// The panels over the canvas: the view pill's compact rule, the selection
// bar's place, when the empty-state card shows, and the controls of the zoom
// pill and the selection bar driven through a headless window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/canvas/overlays.hpp"
#include "app/canvas/rules.hpp"
#include "app/harness.hpp"
#include "ops/ops_fixtures.hpp"
#include "ui/access.hpp"

namespace {

namespace ov = app::overlays;
using app::Tool;

TEST(Overlays, TheViewPillFoldsIntoAMenuBelowItsLimit) {
  constexpr float ZOOM_W = 330;
  const float limit = ZOOM_W + 280 + 42;
  EXPECT_FALSE(ov::view_pill_compact(limit, ZOOM_W));
  EXPECT_TRUE(ov::view_pill_compact(limit - 1, ZOOM_W));
  EXPECT_FALSE(ov::view_pill_compact(652, std::nullopt));
  EXPECT_TRUE(ov::view_pill_compact(651, std::nullopt));
}

TEST(Overlays, CompactCaptionsStopAtTheShortcutAndTheColon) {
  const struct {
    std::string_view tooltip, caption;
  } cases[] = {
      {"Thread shading  (L)", "Thread shading"},
      {"Colour by sewing stage: underlay blue, travel pink, ties orange, applique stages green",
       "Colour by sewing stage"},
      {"Density map: amber is dense, red is over the limit", "Density map"},
      {"Needle penetrations (zoom in to see them)", "Needle penetrations (zoom in to see them)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ov::short_caption(c.tooltip), c.caption);
}

TEST(Overlays, TheSelectionBarGoesAboveTheBoxOrBelowItWhenTheTopIsNear) {
  const app::Rect canvas{100, 50, 900, 750};
  const struct {
    const char* what;
    ImVec2 a, b;
    bool dial, rulers;
    ImVec2 pos, pivot;
  } cases[] = {
      // Room above: bottom centre 40 above the grown box.
      {"above", {400, 300}, {500, 400}, false, false, {450, 256}, {0.5f, 1}},
      // Corners given in any order.
      {"swapped corners", {500, 400}, {400, 300}, false, false, {450, 256}, {0.5f, 1}},
      // A 20-point box with the dial: d = 46 - 14 = 32, above by 44.
      {"dial room", {440, 300}, {460, 320}, true, false, {450, 252}, {0.5f, 1}},
      // Near the top: below, 14 under the grown box.
      {"near the top", {400, 120}, {500, 200}, false, false, {450, 218}, {0.5f, 0}},
      // The rulers' band pushes it below too.
      {"rulers", {400, 140}, {500, 200}, false, true, {450, 218}, {0.5f, 0}},
      {"no rulers", {400, 140}, {500, 200}, false, false, {450, 96}, {0.5f, 1}},
      // Wider than the canvas: 200 in from its left edge.
      {"wide", {-2000, 300}, {1000, 400}, false, false, {300, 256}, {0.5f, 1}},
      // Far right: 200 in from the right edge.
      {"far right", {880, 300}, {890, 400}, false, false, {700, 256}, {0.5f, 1}},
  };
  for (const auto& c : cases) {
    const ov::Anchor at = ov::bar_anchor(c.a, c.b, canvas, c.dial, c.rulers);
    EXPECT_FLOAT_EQ(at.pos.x, c.pos.x) << c.what;
    EXPECT_FLOAT_EQ(at.pos.y, c.pos.y) << c.what;
    EXPECT_FLOAT_EQ(at.pivot.y, c.pivot.y) << c.what;
  }
}

TEST(Overlays, TheEmptyStateCardShowsOnlyOnAnEmptyUntouchedCanvas) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.design = design::Design{};
  for (Tool t : {Tool::Select, Tool::Points, Tool::Stitches, Tool::Angle, Tool::Measure, Tool::Pan}) {
    a.tool = t;
    EXPECT_TRUE(ov::empty_state_shows(a)) << static_cast<int>(t);
  }
  for (Tool t : {Tool::Run, Tool::Satin, Tool::Fill, Tool::Shape, Tool::Text}) {
    a.tool = t;
    EXPECT_FALSE(ov::empty_state_shows(a)) << static_cast<int>(t);
  }
  a.tool = Tool::Select;
  a.draft = {{0, 0}};
  EXPECT_FALSE(ov::empty_state_shows(a)) << "a draft";
  a.draft.clear();
  a.design.backdrop = design::Backdrop{};
  EXPECT_FALSE(ov::empty_state_shows(a)) << "artwork";
  a.design.backdrop.reset();
  ops_test::add_square(a.design, 0, 0, 10);
  EXPECT_FALSE(ov::empty_state_shows(a)) << "an object";
}

struct Window : apptest::Harness {
  Window() : Harness(1600, 1000, apptest::setup_done) {
    app->forms.dialog = app::Dialog::None;
    settle();
  }
  // The first control of that name over the canvas (panels name things alike).
  const ui::access::Node* node(std::string_view name) {
    const app::Rect c = app->canvas_rect;
    for (const ui::access::Node& n : ui::access::nodes()) {
      if (n.name == name && n.x0 >= c.x0 && n.x1 <= c.x1 && n.y0 >= c.y0 && n.y1 <= c.y1) return &n;
    }
    return nullptr;
  }
  void press(std::string_view name, int frames = 1) {
    const ui::access::Node* n = node(name);
    ASSERT_NE(n, nullptr) << name;
    ui::access::request(n->id, ui::access::Action::Click);
    for (int i = 0; i < frames; ++i) frame();
  }
};

TEST(Overlays, TheZoomPillStepsResetsFitsAndGoesBack) {
  Window w;
  app::App& a = *w.app;
  a.zoom = 4;
  a.pan = {30, -20};
  w.frame();
  w.press("Zoom out");
  EXPECT_FLOAT_EQ(a.zoom, 3.2f);
  EXPECT_FLOAT_EQ(a.pan.first, 24);
  w.frame();
  ASSERT_NE(w.node("Zoom 80%"), nullptr);
  w.press("Zoom 80%");
  EXPECT_EQ(a.zoom, 4);
  EXPECT_EQ(a.pan, (std::pair<float, float>{0, 0}));
  w.press("Zoom in");
  EXPECT_FLOAT_EQ(a.zoom, 5);
  // Nothing past the ends.
  a.zoom = 120;
  a.pan = {10, 10};
  w.frame();
  w.press("Zoom in");
  EXPECT_EQ(a.zoom, 120);
  EXPECT_EQ(a.pan, (std::pair<float, float>{10, 10}));
  // The hoop fitted twice without the view changing in between leaves one
  // way back, to the view before the first fit.
  w.press("Fit the hoop", 2);
  a.view_history.clear();
  const float fitted = a.zoom;
  w.press("Fit the hoop", 2);
  w.press("Fit the hoop", 2);
  EXPECT_EQ(a.view_history.size(), 1u);
  a.zoom = 120;
  w.frame();
  w.press("Previous view");
  EXPECT_EQ(a.zoom, fitted);
  EXPECT_TRUE(a.view_history.empty());
  w.frame();
  EXPECT_FALSE(w.node("Previous view")->enabled);
  EXPECT_FALSE(w.node("Fit the selection")->enabled);
}

TEST(Overlays, TheSelectionBarGroupsWithTheNextIdAndOffersWhatFits) {
  Window w;
  app::App& a = *w.app;
  design::Design d;
  const std::uint64_t first = ops_test::add_square(d, -20, 0, 10, 2);
  const std::uint64_t second = ops_test::add_square(d, 20, 0, 10, 1);
  a.set_design(std::move(d));
  a.selection = {second, first};
  w.settle();
  // Several objects: Group, no point or stitch editing.
  ASSERT_NE(w.node("Group: select and move together"), nullptr);
  EXPECT_EQ(w.node("Edit points"), nullptr);
  const std::uint64_t next = a.design.next_id;
  w.press("Group: select and move together");
  EXPECT_EQ(a.design.find(first)->group, next);
  EXPECT_EQ(a.design.find(second)->group, next);
  EXPECT_EQ(a.design.next_id, next + 1);
  EXPECT_EQ(a.toasts.back().text, "Grouped");
  w.frame();
  ASSERT_NE(w.node("Ungroup"), nullptr);
  w.press("Ungroup");
  EXPECT_FALSE(a.design.find(first)->group);
  EXPECT_EQ(a.toasts.back().text, "Ungrouped");
  // The swatch shows the first selected object in sewing order: its row is
  // the selected one in the thread popup.
  w.frame();
  w.press("Thread", 2);
  const std::string first_thread = app::canvas::thread_label(a.design.threads[2]);
  const auto& rows = ui::access::nodes();
  const auto selected = std::ranges::count_if(rows, [&](const ui::access::Node& n) {
    return n.role == ui::access::Role::Button && n.name == first_thread && n.selected == true;
  });
  EXPECT_GE(selected, 1) << first_thread;
  // One object: point and stitch editing, no group toggle.
  a.selection = {first};
  w.settle();
  EXPECT_EQ(w.node("Group: select and move together"), nullptr);
  w.press("Edit points");
  EXPECT_EQ(a.tool, Tool::Points);
  w.frame();
  EXPECT_EQ(w.node("Delete"), nullptr) << "the bar shows with the Select tool only";
}

}  // namespace
