// The canvas's rules without a display: view fitting and wheel zoom, the
// stitch mesh, outline runs and labels, ruler and grid steps, the read-out and
// the Select geometry.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <numbers>

#include "app/canvas/rules.hpp"
#include "app/rules.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"
#include "ui/widgets.hpp"

namespace {

using app::canvas::Mesh;
using design::geometry::Node;

// Corners run from (x0, y0) along the x side first, giving one closed ring without a hole.
design::Shape square(double x0, double y0, double x1, double y1) {
  return design::Area{{{Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}), Node::corner({x0, y1})}}};
}

design::Shape line(std::vector<geom::Pt> pts) {
  design::Path p;
  for (geom::Pt q : pts) p.nodes.push_back(Node::corner(q));
  return p;
}

// Just the hoop is set, so the fit depends on these two sizes until a test adds objects.
design::Design with_hoop(double w, double h) {
  design::Design d;
  d.hoop.width = w;
  d.hoop.height = h;
  return d;
}

// ---- Fit and wheel ----

TEST(CanvasFit, ExtentIsTheHoopOrTwiceTheFarthestReachPerAxis) {
  struct Case {
    const char* what;
    std::optional<std::array<double, 4>> box;  // one object's square
    float zoom;
  };
  // The tighter axis decides. For the bare hoop, 5.6 over 100 mm takes 560 of the 700 points of
  // height. With a reach of 80 the x extent is 160, and 840 / 160 = 5.25 is tighter than 5.6. The
  // 0.5 mm wide box is ignored although it reaches 200 up and down; counted, it would give a y
  // extent of 400 and a zoom of 1.4.
  const Case cases[] = {
      {"no objects: the hoop", std::nullopt, 5.6f},
      {"0.5 mm wide: the hoop alone", std::array<double, 4>{0, -200, 0.5, 200}, 5.6f},
      // Reaches 80 mm right and 10 down: x extent 160, y extent the hoop.
      {"partly outside: symmetric about the centre", std::array<double, 4>{-20, -10, 80, 10}, 840.0f / 160},
  };
  for (const Case& c : cases) {
    design::Design d = with_hoop(100, 100);
    if (c.box) d.add(square((*c.box)[0], (*c.box)[1], (*c.box)[2], (*c.box)[3]), design::params::Style::Tatami, 0);
    const app::View v = app::fitted_view(d, 1000, 700);
    EXPECT_NEAR(v.zoom, c.zoom, 1e-4) << c.what;
    // The pan stays the same even for the lopsided object, because the extent is taken
    // symmetrically about the centre rather than around the object.
    EXPECT_EQ(v.pan, (std::pair{0.0f, 8.0f})) << c.what;
  }
}

TEST(CanvasWheel, ZoomsAboutThePointerWithinTheLimits) {
  using app::canvas::zoom_about;
  // A factor within the dead band changes nothing.
  EXPECT_FALSE(zoom_about(4, {0, 0}, ImVec2(10, 10), 1.00009f));
  // The dead band ends between 1.00009 and 1.0002. Inside it the function returns no view at all,
  // so a caller must test the result before using it.
  EXPECT_TRUE(zoom_about(4, {0, 0}, ImVec2(10, 10), 1.0002f));
  struct Case {
    float zoom, factor;
    float want_zoom;
  };
  // The last two hit the limits: 100 x 2 stops at 120 and 0.4 x 0.5 stops at 0.3.
  for (const Case c : {Case{4, 1.3f, 5.2f}, Case{4, 0.5f, 2}, Case{100, 2, 120}, Case{0.4f, 0.5f, 0.3f}}) {
    const std::pair<float, float> pan{37, -12};
    const ImVec2 q(-150, 90);  // pointer relative to the canvas centre
    const auto r = zoom_about(c.zoom, pan, q, c.factor);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->zoom, c.want_zoom, 1e-4);
    // The design point under the pointer stays under it.
    const double before_x = (q.x - pan.first) / c.zoom, before_y = (q.y - pan.second) / c.zoom;
    // For the first case the design x is (-150 - 37) / 4 = -46.75, so at zoom 5.2 the pan must
    // become -150 + 46.75 x 5.2 = 93.1. In the clamped cases this holds only if the pan uses the
    // zoom reached, not the factor asked for.
    const double after_x = (q.x - r->pan.first) / r->zoom, after_y = (q.y - r->pan.second) / r->zoom;
    EXPECT_NEAR(before_x, after_x, 1e-4);
    EXPECT_NEAR(before_y, after_y, 1e-4);
  }
  // At the limit the pan moves only by the clamped factor: none.
  const auto at_max = zoom_about(120, {5, 6}, ImVec2(-40, 30), 1.5f);
  ASSERT_TRUE(at_max);
  EXPECT_EQ(at_max->zoom, 120);
  EXPECT_NEAR(at_max->pan.first, 5, 1e-4);
  EXPECT_NEAR(at_max->pan.second, 6, 1e-4);
  const auto at_min = zoom_about(0.3f, {5, 6}, ImVec2(-40, 30), 0.5f);
  ASSERT_TRUE(at_min);
  EXPECT_NEAR(at_min->pan.first, 5, 1e-4);
  // One notch up zooms in, one down zooms out by the same factor.
  EXPECT_GT(app::canvas::wheel_factor(1), 1);
  // The two factors are reciprocal, so a notch up and a notch down come back to the starting zoom.
  EXPECT_NEAR(app::canvas::wheel_factor(1) * app::canvas::wheel_factor(-1), 1, 1e-6);
}

// ---- Stitch mesh ----

stitch::Pattern plan(std::vector<stitch::Stitch> s, std::vector<stitch::Rgb> colours = {{{200, 100, 50}}}) {
  // No meta records are filled in; a test that needs stages or object indices sets them itself.
  // The default single colour covers one block, so any later block has no colour of its own.
  stitch::Pattern p;
  p.stitches = std::move(s);
  for (const auto& c : colours) p.colors.push_back({c, ""});
  return p;
}

// Design zero lands at (500, 500), the middle of the canvas. Shading is off so that one segment
// gives one quad and the tests can count quads; the sewing limit and the merge floor keep their
// defaults.
app::canvas::StitchView view_at(float zoom) {
  app::canvas::StitchView v;
  v.zoom = zoom;
  v.origin = ImVec2(500, 500);
  v.canvas_min = ImVec2(0, 0);
  v.canvas_max = ImVec2(1000, 1000);
  v.shading = false;
  return v;
}

// Corners 0 and 3 sit on either side of the segment's start, so their distance is the drawn width.
float quad_width(const Mesh& m, std::size_t q) {
  const ImVec2 a = m.pos[q * 4], d = m.pos[q * 4 + 3];
  return std::hypot(a.x - d.x, a.y - d.y);
}

TEST(CanvasMesh, ThreadWidthFollowsTheZoomWithinBounds) {
  // The width is 0.38 per unit of zoom, held between 0.9 and 40: at 2 it would be 0.76, at 10 it
  // is 3.8, at 120 it would be 45.6.
  EXPECT_FLOAT_EQ(app::canvas::thread_width(2), 0.9f);
  EXPECT_FLOAT_EQ(app::canvas::thread_width(10), 3.8f);
  EXPECT_FLOAT_EQ(app::canvas::thread_width(120), 40);
}

TEST(CanvasMesh, ASegmentIsOneQuadOfFourVerticesAcrossItsNormal) {
  // Both triangles share the diagonal from corner 0 to corner 2, so the corner order below must go
  // round the quad.
  EXPECT_EQ(app::canvas::QUAD_TRIANGLES, (std::array<int, 6>{0, 1, 2, 0, 2, 3}));
  Mesh m;
  app::canvas::add_segment(m, ImVec2(0, 0), ImVec2(10, 0), 2, IM_COL32_WHITE, ImVec2(-100, -100), ImVec2(100, 100));
  ASSERT_EQ(m.quads(), 1u);
  // Start and end on one side, then end and start on the other, each half the width of 2 from the
  // line. Later tests rely on this order when they read corner 0 as a segment's start and corner 1
  // as its end.
  const std::vector<ImVec2> want{{0, 1}, {10, 1}, {10, -1}, {0, -1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.pos[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(m.pos[i].y, want[i].y) << i;
  }
  // Under 0.01 points, or wholly outside the clip: nothing.
  app::canvas::add_segment(m, ImVec2(0, 0), ImVec2(0.009f, 0), 2, IM_COL32_WHITE, ImVec2(-100, -100), ImVec2(100, 100));
  app::canvas::add_segment(m, ImVec2(200, 0), ImVec2(300, 0), 2, IM_COL32_WHITE, ImVec2(-100, -100), ImVec2(100, 100));
  EXPECT_EQ(m.quads(), 1u);
}

TEST(CanvasMesh, ScreenPixelsNameEachPixelOnceAndLetOutsidersThrough) {
  app::canvas::ScreenPixels px;
  // The left edge at 10.5 cuts through a pixel, which puts (10.6, 20.0) and (10.9, 20.9) in the
  // first column together.
  px.reset(ImVec2(10.5f, 20), ImVec2(30, 40));
  const struct {
    ImVec2 p;
    bool first;
  } steps[] = {
      {{12.2f, 25.9f}, true},   {{12.8f, 25.1f}, false},  // one pixel
      {{13.0f, 25.5f}, true},                             // its neighbour
      {{10.6f, 20.0f}, true},   {{10.9f, 20.9f}, false},  // the first whole pixel of a half-pixel edge
      {{5, 25}, true},          {{5, 25}, true},          // outside: always drawn
      {{29.5f, 39.5f}, true},   {{NAN, 25}, true},        {{NAN, 25}, true},
  };
  // The steps share one object and run in order: an answer of false depends on an earlier step
  // having taken the same pixel. Points outside and NaN are not remembered, so they pass again
  // when repeated.
  for (const auto& s : steps) EXPECT_EQ(px.first(s.p), s.first) << s.p.x << "," << s.p.y;
  // A reset to the same box forgets the pixels taken, so the very first point counts as new again.
  px.reset(ImVec2(10.5f, 20), ImVec2(30, 40));
  EXPECT_TRUE(px.first(ImVec2(12.2f, 25.9f)));
}

TEST(CanvasMesh, WalksThePlanWithAPen) {
  using stitch::Cmd;
  struct Case {
    const char* what;
    std::vector<stitch::Stitch> stitches;
    bool jumps;
    std::size_t quads;
  };
  // The pen is the last position, whatever command led there. A quad needs a pen to start from,
  // which is why the very first stitch gives none and a leading jump or trim is enough to give the
  // next stitch one.
  const Case cases[] = {
      {"the first stitch draws nothing", {{0, 0, Cmd::Stitch}}, false, 0},
      {"two stitches draw one segment", {{0, 0, Cmd::Stitch}, {10, 0, Cmd::Stitch}}, false, 1},
      {"a hidden jump still moves the pen", {{0, 0, Cmd::Jump}, {10, 0, Cmd::Stitch}}, false, 1},
      {"a shown jump draws its own line", {{0, 0, Cmd::Stitch}, {10, 0, Cmd::Jump}, {20, 0, Cmd::Stitch}}, true, 2},
      {"a trim moves the pen", {{0, 0, Cmd::Trim}, {10, 0, Cmd::Stitch}}, false, 1},
      {"the end stops the walk", {{0, 0, Cmd::Stitch}, {0, 0, Cmd::End}, {10, 0, Cmd::Stitch}}, false, 0},
  };
  for (const Case& c : cases) {
    app::canvas::StitchView v = view_at(4);
    v.show_jumps = c.jumps;
    Mesh m;
    app::canvas::stitch_mesh(plan(c.stitches), v, m);
    EXPECT_EQ(m.quads(), c.quads) << c.what;
  }
  // The segment after a hidden jump starts at the jump's end.
  Mesh m;
  // Stitch units are tenths of a millimetre: 100 units are 10 mm, which at zoom 4 from origin 500
  // gives 540. A pen left behind at the first stitch would give 500.
  app::canvas::stitch_mesh(plan({{0, 0, Cmd::Stitch}, {100, 0, Cmd::Jump}, {200, 0, Cmd::Stitch}}), view_at(4), m);
  ASSERT_EQ(m.quads(), 1u);
  EXPECT_FLOAT_EQ(m.pos[0].x, 500 + 10 * 4);
}

TEST(CanvasMesh, StitchesShorterThanAPixelJoinTheNext) {
  using stitch::Cmd;
  // At zoom 1 a stitch unit is 0.1 points: 4 units are under a pixel, 12 over.
  struct Case {
    const char* what;
    std::vector<stitch::Stitch> stitches;
    std::vector<float> ends;  // the x of each drawn segment's start and end
  };
  // In the joining case the distance from the waiting pen grows 0.4, 0.8, 1.2, and the segment is
  // drawn once it reaches a pixel. A trim drops the undrawn 0.4 and starts the next segment there,
  // at 0.4 to 1.6. A colour change keeps the pen at 0, so nothing of the short stitch is lost.
  const Case cases[] = {
      {"long stitches draw alone", {{0, 0, Cmd::Stitch}, {12, 0, Cmd::Stitch}, {24, 0, Cmd::Stitch}}, {0, 1.2f, 1.2f, 2.4f}},
      {"short ones join until they reach a pixel",
       {{0, 0, Cmd::Stitch}, {4, 0, Cmd::Stitch}, {8, 0, Cmd::Stitch}, {12, 0, Cmd::Stitch}},
       {0, 1.2f}},
      {"a trim moves the pen past a short tail", {{0, 0, Cmd::Stitch}, {4, 0, Cmd::Trim}, {16, 0, Cmd::Stitch}}, {0.4f, 1.6f}},
      {"a colour change keeps the waiting pen",
       {{0, 0, Cmd::Stitch}, {4, 0, Cmd::Stitch}, {4, 0, Cmd::ColorChange}, {12, 0, Cmd::Stitch}},
       {0, 1.2f}},
  };
  for (const Case& c : cases) {
    app::canvas::StitchView v = view_at(1);
    // With the origin at zero, mesh positions can be read directly as the expected points.
    v.origin = ImVec2(0, 0);
    v.merge_below = 1;
    Mesh m;
    // Two colours, so that the segment after the colour change has a thread of its own.
    app::canvas::stitch_mesh(plan(c.stitches, {{1, 2, 3}, {4, 5, 6}}), v, m);
    // Two ends are listed per segment. The assertion also guards the loop below, which indexes the
    // list by quad.
    ASSERT_EQ(m.quads() * 2, c.ends.size()) << c.what;
    for (std::size_t q = 0; q < m.quads(); ++q) {
      EXPECT_NEAR(m.pos[q * 4].x, c.ends[q * 2], 1e-4) << c.what << " segment " << q;
      EXPECT_NEAR(m.pos[q * 4 + 1].x, c.ends[q * 2 + 1], 1e-4) << c.what << " segment " << q;
    }
  }
  // Without the floor every stitch draws.
  Mesh m;
  app::canvas::StitchView v = view_at(1);
  app::canvas::stitch_mesh(plan(cases[1].stitches), v, m);
  // The four short stitches that joined into one segment above now give three.
  EXPECT_EQ(m.quads(), 3u);
}

TEST(CanvasMesh, ColoursAndWidthsBySewnStateStageAndShading) {
  using stitch::Cmd;
  using stitch::Stage;
  namespace w = ui::widgets;
  // The plan has a single colour but two blocks, so the second block's segment runs past the
  // colour list.
  const stitch::Pattern two_blocks =
      plan({{0, 0, Cmd::Stitch}, {10, 0, Cmd::Stitch}, {10, 0, Cmd::ColorChange}, {20, 0, Cmd::Stitch}});
  // Past the last block: grey.
  Mesh m;
  app::canvas::stitch_mesh(two_blocks, view_at(4), m);
  ASSERT_EQ(m.quads(), 2u);
  EXPECT_EQ(m.col[0], IM_COL32(200, 100, 50, 255));
  EXPECT_EQ(m.col[1], IM_COL32(0xa0, 0xa0, 0xa0, 255));
  // Not yet sewn: faint at min(w, 2).
  app::canvas::StitchView unsewn = view_at(20);
  // One stitch is sewn, so the segment leading to the second one is still to come.
  unsewn.limit = 1;
  m.clear();
  app::canvas::stitch_mesh(two_blocks, unsewn, m);
  EXPECT_EQ(m.col[0], w::col({8, 9, 12, 34}));
  // At zoom 20 the thread is 7.6 wide, so the faint line is cut to 2.
  EXPECT_FLOAT_EQ(quad_width(m, 0), 2);
  // Stage colours, at min(w, 3); Top stitching keeps the thread.
  const std::pair<Stage, ImU32> stages[] = {
      {Stage::Underlay, IM_COL32(0x56, 0xaa, 0xe6, 255)}, {Stage::Travel, IM_COL32(0xd6, 0x50, 0xaa, 255)},
      {Stage::Tie, IM_COL32(0xf2, 0x96, 0x30, 255)},      {Stage::Placement, IM_COL32(0x40, 0xb6, 0x9c, 255)},
      {Stage::TackDown, IM_COL32(0x40, 0xb6, 0x9c, 255)}, {Stage::FoamCap, IM_COL32(0xa0, 0x78, 0xdc, 255)},
      {Stage::Top, IM_COL32(200, 100, 50, 255)},
  };
  for (const auto& [stage, colour] : stages) {
    stitch::Pattern p = plan({{0, 0, Cmd::Stitch}, {10, 0, Cmd::Stitch}});
    // One record per stitch, holding the object index and the stage; both get the same stage, so
    // it doesn't matter here which end of the segment decides the colour.
    p.meta = {{0, stage}, {0, stage}};
    app::canvas::StitchView v = view_at(20);
    v.stage_colours = true;
    m.clear();
    app::canvas::stitch_mesh(p, v, m);
    ASSERT_EQ(m.quads(), 1u);
    EXPECT_EQ(m.col[0], colour) << static_cast<int>(stage);
    // 7.6 is cut to 3, and this goes for Top too, though it keeps its thread colour.
    EXPECT_FLOAT_EQ(quad_width(m, 0), 3);
  }
  // Shading only above 2 points: a dark body and a lighter, shifted core.
  const stitch::Pattern one = plan({{0, 0, Cmd::Stitch}, {100, 0, Cmd::Stitch}});
  app::canvas::StitchView shaded = view_at(5);  // w = 1.9
  shaded.shading = true;
  m.clear();
  app::canvas::stitch_mesh(one, shaded, m);
  EXPECT_EQ(m.quads(), 1u);
  shaded.zoom = 20;  // w = 7.6
  m.clear();
  app::canvas::stitch_mesh(one, shaded, m);
  ASSERT_EQ(m.quads(), 2u);
  // The body is 0.62 of the thread: 200, 100, 50 become 124, 62, 31.
  EXPECT_EQ(m.col[0], IM_COL32(124, 62, 31, 255));
  // The core goes 35 % of the way to white: 200 + 0.35 x 55 = 219, 100 + 0.35 x 155 = 154, 50 +
  // 0.35 x 205 = 122. It is the second quad, so it is drawn over the body.
  EXPECT_EQ(m.col[1], IM_COL32(219, 154, 122, 255));
  EXPECT_NEAR(quad_width(m, 0), 7.6, 1e-4);
  EXPECT_NEAR(quad_width(m, 1), 0.45 * 7.6, 1e-4);
  // Vertex 4 is the core's first corner. The segment is horizontal, so without the shift both
  // quads would start at the same x.
  EXPECT_NEAR(m.pos[4].x - m.pos[0].x, -0.12 * 7.6, 1e-4);
}

TEST(CanvasMesh, PremultipliedColoursBecomeStraightAlpha) {
  // Dividing by alpha 150 undoes the premultiplication: 135 x 255 / 150 = 229.5, rounded to 230;
  // likewise 35 becomes 60 and 71 becomes 121.
  EXPECT_EQ(ui::widgets::col({0x87, 0x23, 0x47, 0x96}), IM_COL32(230, 60, 121, 150));
}

TEST(CanvasMesh, NeedlePointsOnlyFromZoomTwoAndAHalfAndOnlySewn) {
  using stitch::Cmd;
  const stitch::Pattern p = plan({{0, 0, Cmd::Stitch}, {10, 0, Cmd::Jump}, {20, 0, Cmd::Stitch}, {30, 0, Cmd::Stitch}});
  Mesh m;
  app::canvas::needle_mesh(p, view_at(2.4f), m);
  EXPECT_EQ(m.quads(), 0u);
  app::canvas::StitchView v = view_at(2.5f);
  // Of the first three entries one is a jump, which pierces nothing; the fourth lies past the
  // limit. Two marks remain.
  v.limit = 3;
  app::canvas::needle_mesh(p, v, m);
  EXPECT_EQ(m.quads(), 2u);
}

// ---- Runs and labels ----

TEST(CanvasMarks, AnOutAndBackLineStrokesAsTwoRuns) {
  // Points 0.1 from the last one kept are dropped, which leaves 0, 10, 20 and then 5. The turn at
  // 20 ends the first run, and the second starts from that same point so that the line has no gap.
  const auto runs = app::canvas::strokeable_runs({{0, 0}, {10, 0}, {10.1f, 0}, {20, 0}, {5, 0}, {5, 0.1f}});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 3u);
  EXPECT_FLOAT_EQ(runs[1].front().x, 20);
  // Once the near point is dropped a single one is left, and that makes no line.
  EXPECT_TRUE(app::canvas::strokeable_runs({{0, 0}, {0.1f, 0}}).empty());
}

TEST(CanvasMarks, ThreadAndSizeLabels) {
  struct Case {
    design::Thread t;
    const char* want;
  };
  // The brand appears only together with a code: a thread with a brand but no code shows just its
  // name. Two spaces set the name off from what precedes it.
  for (const Case& c : {Case{{"Red", {}, "1801", "", 0}, "1801  Red"}, Case{{"Red", {}, "", "Brand", 0}, "Red"},
                        Case{{"", {}, "123", "Brand", 0}, "Brand 123"},
                        Case{{"Sky", {}, "1610", "Madeira", 0}, "Madeira 1610  Sky"}}) {
    EXPECT_EQ(app::canvas::thread_label(c.t), c.want);
  }
  EXPECT_EQ(app::canvas::size_label(10, 20, false), "10.0 \u00d7 20.0 mm");
  // 10 / 25.4 = 0.394 and 20 / 25.4 = 0.787, rounded to two decimals.
  EXPECT_EQ(app::canvas::size_label(10, 20, true), "0.39 \u00d7 0.79 in");
}

// ---- Rulers and grids ----

TEST(CanvasRulers, StepsLabelsAndGrids) {
  struct Case {
    float zoom;
    bool inches;
    double major, minor;
  };
  // A major step needs 60 points. At zoom 4 a step of 20 mm gives 80; at zoom 10 a quarter inch
  // gives 6.35 x 10 = 63.5. At zoom 0.1 even 200 mm gives just 20, so the 200 is used although it
  // falls short.
  for (const Case c : {Case{4, false, 20, 2}, Case{1, false, 100, 10}, Case{60, false, 1, 1}, Case{0.1f, false, 200, 100},
                       Case{4, true, 1, 0.125}, Case{10, true, 0.25, 0.125}}) {
    const auto s = app::canvas::ruler_steps(c.zoom, c.inches);
    EXPECT_DOUBLE_EQ(s.major, c.major) << c.zoom;
    EXPECT_DOUBLE_EQ(s.minor, c.minor) << c.zoom;
    // Every chosen step satisfies its spacing, unless none could.
    if (c.zoom >= 1) {
      // unit_mm brings inch steps to millimetres, so one check serves both units.
      EXPECT_GE(s.major * s.unit_mm * c.zoom, 60);
    }
  }
  EXPECT_EQ(app::canvas::ruler_label(0.5), "0.5");
  EXPECT_EQ(app::canvas::ruler_label(1.0), "1");
  EXPECT_EQ(app::canvas::ruler_label(0.25), "0.25");
  EXPECT_EQ(app::canvas::ruler_label(-20), "-20");
  EXPECT_FALSE(app::canvas::weave_shows(6.99f));
  EXPECT_TRUE(app::canvas::weave_shows(7));
  // The finer grid begins just above zoom 9, not at it.
  EXPECT_EQ(app::canvas::grid_step(9), 10);
  EXPECT_EQ(app::canvas::grid_step(9.01f), 5);
  EXPECT_EQ(app::canvas::snap_step(100), 0.1);
  EXPECT_EQ(app::canvas::snap_step(4), 5);
  EXPECT_EQ(app::canvas::snap_step(1), 10);  // not below the 10 mm grid: not drawn
}

// ---- Read-out ----

TEST(CanvasReadout, DescribesTheStitchAtTheSimulationPosition) {
  using stitch::Cmd;
  design::Design d;
  d.add(line({{0, 0}, {10, 0}}), design::params::Style::Run, 0);
  d.objects[0].name = "Leaf";
  // The stop and the colour change each begin a new block, which makes three blocks out of two
  // listed colours.
  stitch::Pattern p = plan({{0, 0, Cmd::Stitch}, {0, -20, Cmd::Stitch}, {0, 0, Cmd::Stop}, {30, 40, Cmd::Stitch},
                            {0, 0, Cmd::ColorChange}, {0, 0, Cmd::End}},
                           {{{1, 2, 3}}, {{4, 5, 6}}});
  // Four records for six entries: the last two have none, and the stop's object index of -1 names
  // no object.
  p.meta = {{0, stitch::Stage::Top}, {0, stitch::Stage::Underlay}, {-1, stitch::Stage::Tie}, {0, stitch::Stage::Top}};
  struct Case {
    std::size_t pos;
    const char* want;
  };
  const char* dot = " \u00b7 ";
  const std::string leaf = std::string(dot) + "Leaf" + dot;
  // Position n describes entry n - 1, and 0 is read like 1. Angles take up as positive, so the
  // move to y -20 is 90 degrees. Position 4 measures from the last stitch at (0, -20), not from
  // the stop's (0, 0): 30 across and 60 down is 67 units, or 6.7 mm at -63 degrees.
  for (const Case& c : {Case{0, "first stitch"}, Case{1, "first stitch"}, Case{2, "2.0 mm at 90\u00b0"},
                        Case{3, "stop"}, Case{4, "6.7 mm at -63\u00b0"}, Case{5, "colour change"}, Case{6, "end"}}) {
    const auto r = app::canvas::readout(p, d, c.pos);
    ASSERT_TRUE(r) << c.pos;
    EXPECT_TRUE(r->ends_with(c.want)) << *r;
  }
  EXPECT_EQ(*app::canvas::readout(p, d, 0), "Block 1 of 3" + std::string(dot) + "Top stitching" + leaf + "first stitch");
  EXPECT_EQ(*app::canvas::readout(p, d, 2), "Block 1 of 3" + std::string(dot) + "Underlay" + leaf + "2.0 mm at 90\u00b0");
  EXPECT_TRUE(app::canvas::readout(p, d, 4)->starts_with("Block 2 of 3"));
  EXPECT_TRUE(app::canvas::readout(p, d, 6)->starts_with("Block 3 of 3"));
  // No meta record: empty stage and object.
  EXPECT_EQ(*app::canvas::readout(p, d, 5), "Block 3 of 3" + std::string(dot) + dot + dot + "colour change");
  // An empty plan gives no read-out, so a caller must test for one.
  EXPECT_FALSE(app::canvas::readout({}, d, 0));
}

// ---- Select geometry ----

TEST(CanvasHitTest, TopWinsHiddenIsSkippedHolesAndWidths) {
  design::Design d;
  const auto low = d.add(square(0, 0, 20, 20), design::params::Style::Tatami, 0);
  // Added later, so it lies above the first square where they overlap, from 10 to 20 on both axes.
  const auto top = d.add(square(10, 10, 30, 30), design::params::Style::Tatami, 0);
  design::Area holed{{{Node::corner({50, 0}), Node::corner({90, 0}), Node::corner({90, 40}), Node::corner({50, 40})},
                      {Node::corner({60, 10}), Node::corner({80, 10}), Node::corner({80, 30}), Node::corner({60, 30})}}};
  const auto ring = d.add(holed, design::params::Style::Tatami, 0);
  design::params::Params satin = design::params::Params::for_style(design::params::Style::Satin);
  // A satin line is picked across its sewn width: half of 4 plus the tolerance of 1.5 reaches 3.5,
  // so 103.4 hits and 103.6 misses.
  satin.width = 4;
  const auto sat = d.add_with(line({{0, 100}, {50, 100}}), design::params::Style::Satin, satin, 0);
  design::Stitches st;
  // Two stitches on one spot form a line without length, which must still be picked by distance: 1
  // away hits, 2 away misses.
  st.pts = {{{0, 200}, design::ManualCmd::Stitch}, {{0, 200}, design::ManualCmd::Stitch}};
  const auto pts = d.add(st, design::params::Style::Run, 0);
  // Stitch lines either side of a jump: the jump itself is no line.
  design::Stitches jumped;
  jumped.pts = {{{100, 300}, design::ManualCmd::Stitch},
                {{110, 300}, design::ManualCmd::Stitch},
                {{130, 300}, design::ManualCmd::Jump},
                {{140, 300}, design::ManualCmd::Stitch}};
  const auto runs = d.add(jumped, design::params::Style::Run, 0);
  const double tol = 6.0 / 4;  // 6 points at zoom 4
  struct Case {
    geom::Pt p;
    std::optional<std::uint64_t> want;
  };
  // The point (61, 20) lies in the hole but 1 from its edge, within the tolerance of 1.5, while
  // (70, 20) is 10 from any edge and misses. On the jump from 110 to 130, (120, 300) is 10 from
  // either stitch line.
  for (const Case& c : {Case{{15, 15}, top}, Case{{5, 5}, low}, Case{{70, 20}, std::nullopt}, Case{{61, 20}, ring},
                        Case{{91, 20}, ring}, Case{{92, 20}, std::nullopt}, Case{{25, 103.4}, sat},
                        Case{{25, 103.6}, std::nullopt}, Case{{0, 201}, pts}, Case{{0, 202}, std::nullopt},
                        Case{{105, 301}, runs}, Case{{120, 300}, std::nullopt}, Case{{135, 299}, runs},
                        Case{{141.4, 300}, runs}, Case{{141.6, 300}, std::nullopt}}) {
    EXPECT_EQ(app::canvas::hit_test(d.objects, c.p, tol), c.want) << c.p.x << "," << c.p.y;
  }
  // With the upper square hidden the same point falls through to the one below.
  d.find(top)->visible = false;
  EXPECT_EQ(app::canvas::hit_test(d.objects, {15, 15}, tol), low);
}

TEST(CanvasHitTest, LetteringIsPickedUpToTwiceTheTolerance) {
  design::Design d;
  design::Text t;
  t.lettering.text = "I";
  t.lettering.height = 20;
  const auto id = d.add(t, design::params::Style::SatinFill, 0);
  lettering::FontCache fonts;
  // The outlines come from the laid-out lettering, so the cache has to be filled before rings() is
  // read.
  ASSERT_TRUE(stitch::ensure_cache(d, fonts));
  const geom::RingSet rings = d.objects[0].rings();
  ASSERT_FALSE(rings.empty());
  const double tol = 6.0 / 4;
  // The letter's right edge is measured from its outlines, so the test doesn't depend on the
  // font's proportions.
  geom::BBox rb;
  for (const auto& r : rings) rb.extend(geom::BBox::of(r));
  const geom::Pt right{rb.max_x, (rb.min_y + rb.max_y) / 2};
  // Twice the tolerance is 3: 2.9 beyond the edge still hits, 3.1 does not.
  EXPECT_EQ(app::canvas::hit_test(d.objects, {right.x + 2.9, right.y}, tol), id);
  EXPECT_EQ(app::canvas::hit_test(d.objects, {right.x + 3.1, right.y}, tol), std::nullopt);
}

TEST(CanvasSelect, ShiftRotationSnapsToExactSteps) {
  const geom::Pt c{0, 0};
  // The extra 0.05 radians is about 2.9 degrees, under half a step of 15, so rounding returns to
  // step k. Step 12 is left out: just past half a turn the angle changes sign.
  for (int k = -11; k <= 11; ++k) {
    const double a = k * 15 * std::numbers::pi / 180 + 0.05;  // a little off each step
    const double got = app::canvas::rotate_angle({std::cos(a), std::sin(a)}, c, 0, true);
    // Compared exactly: the result has to be a whole number times the step, free of the pointer's
    // own error.
    EXPECT_EQ(got, std::round(a / (std::numbers::pi / 12)) * (std::numbers::pi / 12));
  }
  EXPECT_NEAR(app::canvas::rotate_angle({0, 1}, c, 0, false), std::numbers::pi / 2, 1e-12);
}

TEST(CanvasSelect, ScaleFactors) {
  using app::canvas::ScaleHandle;
  const geom::BBox box{0, 0, 10, 20};
  struct Case {
    const char* what;
    ScaleHandle h;
    geom::Pt p;
    bool proportional;
    double fx, fy;
  };
  // A factor is the pointer's distance from the pivot over the box's size: 20 / 10 = 2 and 30 / 20
  // = 1.5. Its size never falls below 0.02, while its sign is kept. Proportional scaling projects
  // the pointer on the diagonal: (10 x 10 + 40 x 20) / (10 x 10 + 20 x 20) = 900 / 500 = 1.8.
  const Case cases[] = {
      {"right edge doubles x only", {1, 0}, {20, 3}, false, 2, 1},
      {"bottom-right corner, free", {1, 1}, {20, 30}, false, 2, 1.5},
      {"past the pivot mirrors", {1, 0}, {-10, 0}, false, -1, 1},
      {"onto the pivot leaves 2 %", {1, 1}, {0, 0}, false, 0.02, 0.02},
      {"a hair past the pivot mirrors at 2 %", {1, 0}, {-0.001, 0}, false, -0.02, 1},
      {"proportional: the projection", {1, 1}, {20, 40}, true, 2, 2},
      {"proportional off the diagonal", {1, 1}, {10, 40}, true, 1.8, 1.8},
  };
  for (const Case& c : cases) {
    const geom::Pt pivot = app::canvas::scale_pivot(box, c.h);
    const auto [fx, fy] = app::canvas::scale_factors(c.p, box, c.h, pivot, c.proportional);
    EXPECT_NEAR(fx, c.fx, 1e-12) << c.what;
    EXPECT_NEAR(fy, c.fy, 1e-12) << c.what;
  }
  // The pivot lies opposite the handle; on an axis the handle leaves alone it is the box's middle.
  EXPECT_EQ(app::canvas::scale_pivot(box, {-1, -1}), (geom::Pt{10, 20}));
  EXPECT_EQ(app::canvas::scale_pivot(box, {0, 1}), (geom::Pt{5, 0}));
}

TEST(CanvasSelect, AZeroExtentAxisKeepsItsSize) {
  // A straight horizontal run: its box has no height.
  const geom::BBox flat{0, 5, 10, 5};
  for (const app::canvas::ScaleHandle h : app::canvas::SCALE_HANDLES) {
    for (const bool prop : {false, true}) {
      const geom::Pt pivot = app::canvas::scale_pivot(flat, h);
      const auto [fx, fy] = app::canvas::scale_factors({13, 9}, flat, h, pivot, prop);
      EXPECT_TRUE(std::isfinite(fx) && std::isfinite(fy));
      // The height of zero can't serve as a divisor, so y stays at 1 for each handle, even when
      // proportional scaling would tie it to x.
      EXPECT_EQ(fy, 1);
    }
  }
  const geom::Pt pivot = app::canvas::scale_pivot(flat, {1, 0});
  EXPECT_EQ(app::canvas::scale_factors({20, 5}, flat, {1, 0}, pivot, false).first, 2);
}

TEST(CanvasSelect, AMarqueeTakesWholeBoxesAndGroups) {
  design::Design d;
  const auto a = d.add(square(0, 0, 10, 10), design::params::Style::Tatami, 0);
  const auto b = d.add(square(20, 0, 30, 10), design::params::Style::Tatami, 0);
  const auto c = d.add(square(40, 0, 50, 10), design::params::Style::Tatami, 0);
  const auto e = d.add(square(60, 0, 70, 10), design::params::Style::Tatami, 0);
  // The two group members have an ungrouped square between them, so taking the group must not
  // sweep up what lies in between.
  d.find(b)->group = 7;
  d.find(e)->group = 7;
  using V = std::vector<std::uint64_t>;
  // Touching the box's edge takes it; cutting through it does not.
  EXPECT_EQ(app::canvas::marquee_pick(d, {0, 0}, {10, 10}, {}, false), (V{a}));
  // The corners come in reverse order here, and the box begins at x 1, which cuts through the
  // first square.
  EXPECT_EQ(app::canvas::marquee_pick(d, {10, 10}, {1, 0}, {}, false), V{});
  // One member of a group takes the group, in design order.
  EXPECT_EQ(app::canvas::marquee_pick(d, {15, -1}, {35, 11}, {}, false), (V{b, e}));
  // Shift adds to the selection; without it the selection starts empty.
  EXPECT_EQ(app::canvas::marquee_pick(d, {39, -1}, {51, 11}, {a}, true), (V{a, c}));
  EXPECT_EQ(app::canvas::marquee_pick(d, {39, -1}, {51, 11}, {a}, false), (V{c}));
}

TEST(CanvasTools, ElevenToolsWithKeysAndTitles) {
  EXPECT_EQ(app::canvas::TOOLS.size(), 11u);
  for (std::size_t i = 0; i < app::canvas::TOOLS.size(); ++i) {
    // The table is in the order of the enum, so a tool's value is also its row; a new tool has to
    // go in at the matching place.
    EXPECT_EQ(static_cast<std::size_t>(app::canvas::TOOLS[i].tool), i);
  }
  EXPECT_EQ(app::canvas::tool_info(app::Tool::Pan).key, 'H');
  EXPECT_EQ(app::canvas::tool_info(app::Tool::Angle).title, "Stitch direction");
}

}  // namespace
