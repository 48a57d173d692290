// The canvas in headless frames: wheel zoom, routing of pan drags, hints and
// the read-out, hover, and the Select tool's clicks and drags.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <thread>

#include "app/canvas/rules.hpp"
#include "fixtures/samples.hpp"
#include "lettering/lettering.hpp"
#include "stitch/branch.hpp"
#include "stitch/generate.hpp"
#include "app/canvas_harness.hpp"
#include "ui/cursor.hpp"

namespace {


using apptest::Canvas;
using design::geometry::Node;

TEST(CanvasFrame, WheelZoomsOnlyOverTheCanvas) {
  Canvas c;
  const float z0 = c.app->zoom;
  const app::Rect r = c.app->canvas_rect;
  // Over the properties panel: nothing.
  c.queue.move(r.x1 + 40, (r.y0 + r.y1) / 2);
  c.queue.events.emplace_back(ui::input::Wheel{1});
  c.settle();
  EXPECT_EQ(c.app->zoom, z0);
  // Over the canvas: the point under the pointer stays.
  const ImVec2 p(r.x0 + 100, r.y0 + 150);
  c.queue.move(p.x, p.y);
  c.settle();
  const geom::Pt before = c.app->view().to_design(p);
  c.queue.events.emplace_back(ui::input::Wheel{1});
  c.settle();
  EXPECT_GT(c.app->zoom, z0);
  const geom::Pt after = c.app->view().to_design(p);
  EXPECT_NEAR(before.x, after.x, 1e-3);
  EXPECT_NEAR(before.y, after.y, 1e-3);
}

TEST(CanvasFrame, PanDragsComeBeforeTheTool) {
  struct Case {
    const char* what;
    app::Tool tool;
    int button;
    bool space;
    bool pans;
  };
  const Case cases[] = {
      {"right drag, Select", app::Tool::Select, 1, false, true},
      {"middle drag, Select", app::Tool::Select, 2, false, true},
      {"right drag, Points", app::Tool::Points, 1, false, true},
      {"primary drag, Select: a marquee", app::Tool::Select, 0, false, false},
      {"primary drag, Pan", app::Tool::Pan, 0, false, true},
      {"primary drag with Space, Select", app::Tool::Select, 0, true, true},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.app->tool = k.tool;
    if (k.space) {
      c.queue.key(ImGuiKey_Space, true);
      c.settle();
    }
    const auto pan0 = c.app->pan;
    const geom::Pt start = c.first_point(c.right);
    bool was_pan = false;
    // Starting on an object: a pan never reaches the tool, so nothing moves or is selected.
    c.drag(k.button, {20, 0}, {40, 15}, [&] { was_pan = c.app->drag_state && c.app->drag_state->is<app::drag::Pan>(); });
    EXPECT_EQ(was_pan, k.pans) << k.what;
    EXPECT_EQ(c.app->pan != pan0, k.pans) << k.what;
    EXPECT_FALSE(c.app->drag_state) << k.what;
    if (k.pans) {
      EXPECT_EQ(c.first_point(c.right), start) << k.what;
      EXPECT_TRUE(c.app->selection.empty()) << k.what;
      // The design moved with the pointer: the point under the press is under the release.
      EXPECT_NEAR(c.app->pan.first - pan0.first, 20 * c.app->zoom, 8) << k.what;
    }
  }
}

TEST(CanvasFrame, HintsAndTheReadOut) {
  Canvas c;
  EXPECT_FALSE(c.app->hint_text());  // Select: no card
  c.app->tool = app::Tool::Points;
  EXPECT_EQ(*c.app->hint_text(), "Click a shape to edit its points.");
  c.app->selection = {c.left};
  EXPECT_TRUE(c.app->hint_text()->ends_with("Alt-drag a handle for a sharp corner."));
  c.app->marker_pick = app::MarkerPick{app::MarkerPick::End::Entry, c.left};
  EXPECT_EQ(*c.app->hint_text(), "Click where this object should start. Esc cancels.");
  c.app->marker_pick->end = app::MarkerPick::End::Exit;
  EXPECT_EQ(*c.app->hint_text(), "Click where this object should end. Esc cancels.");
  c.app->canvas_hint = "Rotate";
  EXPECT_EQ(*c.app->hint_text(), "Rotate");
  // The read-out only while the simulation shows, and never for an empty plan.
  EXPECT_FALSE(c.app->sew_readout());
  c.app->sim_active = true;
  c.app->sim_pos = 0;
  ASSERT_TRUE(c.app->sew_readout());
  EXPECT_TRUE(c.app->sew_readout()->starts_with("Block 1 of "));
  c.app->pattern = {};
  EXPECT_FALSE(c.app->sew_readout());
}

// The cards and captions over the canvas while a sew-out is shown just after a
// design was opened, at the smallest and a large window, with and without the
// rulers and a hint card: no text lies over another, and each stays on the
// canvas.
TEST(CanvasFrame, TheReadOutTheHoopCaptionTheHintAndTheToastLieApart) {
  const struct {
    float width, height;
  } sizes[] = {{980, 640}, {1600, 1000}};
  for (const auto& size : sizes) {
    for (const bool rulers : {false, true}) {
      for (const app::Tool tool : {app::Tool::Select, app::Tool::Points}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + (rulers ? ", rulers" : "") +
                     (tool == app::Tool::Points ? ", hint" : ""));
        apptest::Harness h(size.width, size.height, apptest::setup_done);
        app::App& a = *h.app;
        auto d = fixtures::build("fills-with-holes", a.fonts);
        ASSERT_TRUE(d) << d.error();
        a.design = *d;
        a.history.reset(a.design);
        a.needs_rebuild = true;
        a.fit_pending = true;
        a.show_rulers = rulers;
        a.tool = tool;
        h.settle();
        a.sim_active = true;
        a.sim_pos = a.pattern.stitches.size() / 2;
        a.toast("Opened fills-with-holes.vlm");
        h.settle();
        // The texts drawn over the canvas (the options bar repeats the hint).
        const app::Rect c = a.canvas_rect;
        std::vector<ui::access::Node> texts;
        for (const ui::access::Node& n : ui::access::nodes()) {
          const bool over = n.x1 > c.x0 && n.x0 < c.x1 && n.y1 > c.y0 && n.y0 < c.y1;
          if (over && (n.name.starts_with("Block ") || n.name == a.design.hoop.name || n.name.starts_with("Opened ") ||
                       n.name == a.hint_text())) {
            texts.push_back(n);
          }
        }
        ASSERT_EQ(texts.size(), tool == app::Tool::Points ? 4u : 3u);
        for (std::size_t i = 0; i < texts.size(); ++i) {
          const ui::access::Node& p = texts[i];
          EXPECT_TRUE(p.x0 >= c.x0 && p.x1 <= c.x1 && p.y0 >= c.y0 && p.y1 <= c.y1) << p.name;
          for (std::size_t k = i + 1; k < texts.size(); ++k) {
            const ui::access::Node& q = texts[k];
            const bool apart = p.x1 <= q.x0 || q.x1 <= p.x0 || p.y1 <= q.y0 || q.y1 <= p.y0;
            EXPECT_TRUE(apart) << p.name << " and " << q.name;
          }
        }
      }
    }
  }
}

TEST(CanvasFrame, HoverLightsTheWholeGroupButNeverASelectedOneOrDuringADrag) {
  Canvas c;
  c.app->design.find(c.left)->group = 4;
  c.app->design.find(c.right)->group = 4;
  const ImVec2 p = c.at({20, 0});
  c.queue.move(p.x, p.y);
  c.settle();
  EXPECT_EQ(c.app->hovered, c.right);
  EXPECT_EQ(app::canvas::hover_highlight(*c.app), (std::vector<std::uint64_t>{c.left, c.right}));
  // A sequence row stands in while the canvas hovers nothing.
  c.app->hovered.reset();
  c.app->list_hovered = c.left;
  EXPECT_EQ(app::canvas::hover_highlight(*c.app).size(), 2u);
  c.app->selection = {c.left};
  EXPECT_TRUE(app::canvas::hover_highlight(*c.app).empty());
  c.app->selection.clear();
  c.app->drag_state = app::Drag{app::drag::Marquee{}};
  EXPECT_TRUE(app::canvas::hover_highlight(*c.app).empty());
}

TEST(CanvasSelect, ClicksSelectTheTopObjectAndEmptyCanvasClears) {
  Canvas c;
  c.click({20, 0});
  EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.right}));
  c.queue.modifiers({.shift = true});
  c.click({-20, 0});
  EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.right, c.left}));
  c.click({0, 40});  // Shift on empty canvas: nothing changes
  EXPECT_EQ(c.app->selection.size(), 2u);
  c.queue.modifiers({});
  c.click({0, 45});  // elsewhere: two clicks in one place would be a double click
  EXPECT_TRUE(c.app->selection.empty());
  // A double click selects that object alone and edits its points.
  c.click({20, 0}, 2);
  EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.right}));
  EXPECT_EQ(c.app->tool, app::Tool::Points);
}

TEST(CanvasSelect, DraggingMovesAndAPressInsideTheBoxOnEmptyCanvasMovesToo) {
  Canvas c;
  c.drag(0, {20, 0}, {30, 0});
  EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.right}));
  EXPECT_NEAR(c.first_point(c.right).x, 20, 0.2);
  EXPECT_TRUE(c.app->unsaved);
  // Both selected: a press between them (inside the box, on no object) moves both.
  c.app->selection = {c.left, c.right};
  c.settle();
  const double lx = c.first_point(c.left).x;
  c.drag(0, {5, 0}, {5, 12});
  EXPECT_NEAR(c.first_point(c.left).x, lx, 1e-9);
  EXPECT_NEAR(c.first_point(c.left).y, 2, 0.2);
  EXPECT_NEAR(c.first_point(c.right).y, 2, 0.2);
}

// A drag moves by whole steps of the polygon grid and keeps up with the
// pointer: an outline off the grid, made again where it lands, shrinks to the
// inset remembered from where it was.
TEST(CanvasSelect, ADragMovesByWholeGridStepsSoTheInsetIsRemembered) {
  Canvas c;
  app::App& a = *c.app;
  design::Area ragged;
  ragged.rings.emplace_back();
  for (int i = 0; i < 9; ++i) {
    const double t = 2.0 * 3.14159265358979 * i / 9.0, r = 8.0 + 1.7 * std::sin(3.0 * t);
    ragged.rings[0].push_back(Node::corner({20.0 + r * std::cos(t), 0.3 + r * std::sin(t)}));
  }
  a.design.find(c.right)->shape = ragged;
  a.needs_rebuild = true;
  c.settle();
  const design::EmbObject before = *a.design.find(c.right);
  ASSERT_FALSE(before.params.underlay.empty());
  c.drag(0, {20, 0}, {27.3, 4.1});
  const design::EmbObject after = *a.design.find(c.right);
  const geom::Pt moved = after.shape.points()[0] - before.shape.points()[0];
  const double pixel = 2.5 / a.zoom;  // the toolkit puts the pointer on whole pixels
  EXPECT_NEAR(moved.x, 7.3, pixel);
  EXPECT_NEAR(moved.y, 4.1, pixel);
  std::thread([&] {
    lettering::FontCache fonts;
    (void)stitch::generate(before, fonts);
    const std::size_t insets = stitch::branch::memo_stats().insets;
    EXPECT_GT(insets, 0u);
    (void)stitch::generate(after, fonts);
    EXPECT_EQ(stitch::branch::memo_stats().insets, insets) << "the moved outline's inset was shrunk again";
  }).join();
}

TEST(CanvasSelect, AMarqueeSelectsWhatItWhollyHolds) {
  Canvas c;
  c.drag(0, {-35, -15}, {5, 15});
  EXPECT_EQ(c.app->selection, (std::vector<std::uint64_t>{c.left}));
}

TEST(CanvasSelect, ShiftRotationIsExactAndAFullTurnBackLeavesNoDrift) {
  Canvas c;
  c.app->selection = {c.right};
  c.settle();
  const auto before = c.app->design.find(c.right)->shape;
  const app::canvas::SelectionGeometry g = app::canvas::selection_geometry(c.app->selection_bbox(), c.app->view());
  const geom::Pt centre{20, 0};
  const geom::Pt handle = c.app->view().to_design(g.rotate);
  const double r = handle.dist(centre);
  c.queue.modifiers({.shift = true});
  // A quarter turn clockwise, a little short: Shift makes it exactly 90°.
  c.drag(0, handle, {centre.x + r * 0.999, centre.y + r * 0.04});
  const auto pts = c.app->design.find(c.right)->shape.points();
  // The top-left corner (10, -10) turns about the centre to (30, -10).
  EXPECT_NEAR(pts[0].x, 30, 1e-9);
  EXPECT_NEAR(pts[0].y, -10, 1e-9);
  c.queue.modifiers({});
  EXPECT_EQ(c.app->history.undo_stack.size(), 1u);  // the whole drag is one step
  // Round the whole way and back to the start: the objects are exactly as they were.
  c.app->design.find(c.right)->shape = before;
  c.settle();
  const ImVec2 h = g.rotate;
  const ImVec2 ctr = c.at(centre);
  c.queue.move(h.x, h.y);
  c.queue.button(0, true);
  const float rs = std::hypot(h.x - ctr.x, h.y - ctr.y);
  for (int i = 1; i <= 12; ++i) {
    const double a = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / 12;
    c.queue.move(ctr.x + rs * static_cast<float>(std::cos(a)), ctr.y + rs * static_cast<float>(std::sin(a)));
  }
  c.queue.move(h.x, h.y);
  c.queue.button(0, false);
  c.settle();
  EXPECT_EQ(c.app->design.find(c.right)->shape, before);
}

TEST(CanvasSelect, ScalingPastThePivotMirrorsAndOntoItLeavesTwoPercent) {
  Canvas c;
  c.app->selection = {c.right};
  c.app->keep_proportions = false;
  c.settle();
  const app::canvas::SelectionGeometry g = app::canvas::selection_geometry(c.app->selection_bbox(), c.app->view());
  const geom::BBox start = c.app->selection_bbox();
  const geom::Pt handle = c.app->view().to_design(g.scale[3]);  // right middle: the pivot is the left edge
  c.drag(0, handle, {handle.x - 40, handle.y});
  const double f = (handle.x - 40 - start.min_x) / start.width();
  ASSERT_LT(f, 0);  // past the pivot: mirrored
  geom::BBox b = geom::BBox::of(c.app->design.find(c.right)->shape.points());
  // The toolkit puts the pointer on whole points.
  const double px = 1.0 / c.app->zoom;
  EXPECT_NEAR(b.min_x, start.min_x + f * (30 - start.min_x), 2 * px);
  EXPECT_NEAR(b.max_x, start.min_x + f * (10 - start.min_x), px);
  EXPECT_NEAR(b.height(), 20, 1e-9);
  // Onto the pivot: 2 % of the size, not collapsed.
  c.app->selection = {c.left};
  c.settle();
  const geom::BBox ls = c.app->selection_bbox();
  const app::canvas::SelectionGeometry gl = app::canvas::selection_geometry(ls, c.app->view());
  const geom::Pt lh = c.app->view().to_design(gl.scale[3]);
  c.drag(0, lh, {ls.min_x, lh.y});
  b = geom::BBox::of(c.app->design.find(c.left)->shape.points());
  EXPECT_NEAR(b.width(), 0.4, 1e-9);
}

TEST(CanvasSelect, TheEntryPickSetsThePointAndSaysSo) {
  Canvas c;
  c.app->marker_pick = app::MarkerPick{app::MarkerPick::End::Exit, c.left};
  c.click({-25, 5});
  EXPECT_FALSE(c.app->marker_pick);
  ASSERT_TRUE(c.app->design.find(c.left)->seq.exit);
  EXPECT_NEAR(c.app->design.find(c.left)->seq.exit->x, -25, 0.2);
  ASSERT_FALSE(c.app->toasts.empty());
  EXPECT_EQ(c.app->toasts.back().text, "Exit point set");
  EXPECT_TRUE(c.app->selection.empty());  // the pick took the click
}

}  // namespace

namespace {

TEST(CanvasSelect, HandlesShowTheirCursorsAndTheRotateHint) {
  Canvas c;
  // A fill without a stitch direction: no dial grips over the handles.
  c.app->design.find(c.right)->set_style(design::params::Style::Contour);
  c.app->selection = {c.right};
  c.settle();
  const app::canvas::SelectionGeometry g = app::canvas::selection_geometry(c.app->selection_bbox(), c.app->view());
  struct Case {
    ImVec2 at;
    ui::cursor::Shape want;
  };
  using S = ui::cursor::Shape;
  const Case cases[] = {{g.rotate, S::Alias},      {g.scale[0], S::ResizeNWSE}, {g.scale[1], S::ResizeNS},
                        {g.scale[2], S::ResizeNESW}, {g.scale[3], S::ResizeEW},  {c.at({20, 5}), S::Move}};
  for (const Case& k : cases) {
    c.queue.move(k.at.x, k.at.y);
    c.settle();
    EXPECT_EQ(ui::cursor::requested(), k.want) << static_cast<int>(k.want);
  }
  c.queue.move(g.rotate.x, g.rotate.y);
  c.settle();
  EXPECT_EQ(c.app->hint_text(), "Rotate the shape: drag round. Shift snaps to 15\u00b0, Esc cancels.");
}

}  // namespace
