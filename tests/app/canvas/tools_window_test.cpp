// Pictures of the editing tools in the real window (skipped without a
// display): the Points tool on an area with a hole and a smooth node with its
// handles, the Stitches tool on a hand-edited tatami with selected dots and a
// trim and on a dense hand-placed list, the stitch-direction dial over two
// fills, and a measure line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "stitch/convert/convert.hpp"

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::params::Style;

constexpr int SETTLE_FRAMES = 20;

design::geometry::Nodes ring(double x0, double y0, double x1, double y1) {
  return {Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}), Node::corner({x0, y1})};
}

struct Picture {
  const char* name;
  // Sets the design and the tool up; runs again after the first frames, once
  // the stitches are generated.
  std::function<void(app::App&)> stage, after_rebuild;
  float zoom;
  geom::Pt centre;
};

TEST(Window, PicturesOfTheEditingTools) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  apptest::RealWindow window("velmora-tools-window");
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  const std::filesystem::path out = apptest::shots_dir();
  const Picture pictures[] = {
      {"tools-points-hole",
       [](app::App& app) {
         design::geometry::Nodes outer = ring(-25, -20, 25, 20);
         outer[1] = Node{{25, -20}, NodeKind::Smooth, geom::Pt{-8, -3}, geom::Pt{6, 8}};
         const std::uint64_t id =
             app.design.add(design::Area{{outer, ring(-8, -6, 8, 6)}}, Style::Tatami, 2);
         app.selection = {id};
         app.tool = app::Tool::Points;
         app.selected_node = 1;
       },
       {}, 9, {0, 0}},
      {"tools-stitches-tatami",
       [](app::App& app) {
         const std::uint64_t id = app.design.add(design::Area{{ring(-15, -10, 15, 10)}}, Style::Tatami, 1);
         app.selection = {id};
         app.tool = app::Tool::Stitches;
       },
       [](app::App& app) {
         design::EmbObject& o = *app.design.find(app.selection[0]);
         if (!o.blocks) return;
         std::vector<design::ManualStitch> list = stitch::blocks_to_manual(*o.blocks);
         const std::size_t half = list.size() / 2;
         list.insert(list.begin() + static_cast<std::ptrdiff_t>(half),
                     {{list[half].p, design::ManualCmd::Trim}, {list[half].p, design::ManualCmd::Jump}});
         o.manual = list;
         o.invalidate();
         app.needs_rebuild = true;
         app.stitch_selection.clear();
         for (std::size_t i = 20; i < 60 && i < list.size(); i += 3) app.stitch_selection.push_back(i);
       },
       12, {0, -6}},
      {"tools-stitches-dense",
       [](app::App& app) {
         // Rows of hand-placed stitches, more than small dots start at, each
         // row from a jump, with a trim halfway and every 37th point selected.
         constexpr std::size_t POINTS = 4000, PER_ROW = 40, SELECT_EVERY = 37;
         design::Stitches rows;
         for (std::size_t i = 0; i < POINTS; ++i) {
           const std::size_t row = i / PER_ROW, col = i % PER_ROW;
           const double x = static_cast<double>(row % 2 == 0 ? col : PER_ROW - 1 - col) * 1.5 - 30;
           const double y = static_cast<double>(row) * 0.6 - 30;
           const auto cmd = col == 0 ? design::ManualCmd::Jump
                            : i == POINTS / 2 ? design::ManualCmd::Trim
                                              : design::ManualCmd::Stitch;
           rows.pts.push_back({{x, y}, cmd});
         }
         app.selection = {app.design.add(rows, Style::Run, 2)};
         app.tool = app::Tool::Stitches;
         for (std::size_t i = 0; i < POINTS; i += SELECT_EVERY) app.stitch_selection.push_back(i);
       },
       {}, 6, {0, 0}},
      {"tools-dial-mixed",
       [](app::App& app) {
         const std::uint64_t f = app.design.add(design::Area{{ring(-30, -15, -5, 15)}}, Style::Tatami, 0);
         const std::uint64_t g = app.design.add(design::Area{{ring(5, -15, 30, 15)}}, Style::Tatami, 3);
         app.design.find(f)->params.angle = 30;
         app.design.find(g)->params.angle = 60;
         app.selection = {f, g};
         app.tool = app::Tool::Select;
       },
       {}, 8, {0, 0}},
      {"tools-measure",
       [](app::App& app) {
         app.design.add(design::Area{{ring(-20, -10, 20, 10)}}, Style::Tatami, 4);
         app.tool = app::Tool::Measure;
         app.measurement = std::pair{geom::Pt{-20, 10}, geom::Pt{20, -10}};
       },
       {}, 8, {0, 0}},
  };
  for (const Picture& p : pictures) {
    a.design = design::Design{};
    a.selection.clear();
    a.selected_node.reset();
    a.stitch_selection.clear();
    a.measurement.reset();
    p.stage(a);
    a.history.reset(a.design);
    a.needs_rebuild = true;
    a.toasts.clear();
    imageio::Image img;
    for (int i = 0; i < SETTLE_FRAMES; ++i) {
      if (i == SETTLE_FRAMES / 2 && p.after_rebuild) p.after_rebuild(a);
      a.zoom = p.zoom;
      a.pan = {static_cast<float>(-p.centre.x) * p.zoom, static_cast<float>(-p.centre.y) * p.zoom};
      ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
    }
    ASSERT_EQ(img.width, 1600u);
    ASSERT_TRUE(imageio::save(out / (std::string(p.name) + ".png"), img));
  }
}

}  // namespace
