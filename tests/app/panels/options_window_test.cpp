// The options bar in the real window (skipped without a display): the bar of
// the Shape, Select, Angle, Measure, Points and Stitches tools, wide and
// narrow (wrapping), in both themes, written as pictures of the window's top
// to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "ui/access.hpp"

namespace {

using design::geometry::Node;
using design::params::Style;

// Frames drawn for each picture, so that stitches, layout and wrapping come to rest before the
// last one is captured.
constexpr int SETTLE_FRAMES = 20;
// Rows of the window kept in a picture: the title band, the bar and a margin.
constexpr std::uint32_t TOP_ROWS = 160;

// The corners run once round the box without repeating the first; the path or area that uses them
// does the closing.
design::geometry::Nodes ring(double x0, double y0, double x1, double y1) {
  return {Node::corner({x0, y0}), Node::corner({x1, y0}), Node::corner({x1, y1}), Node::corner({x0, y1})};
}

// One picture's subject. set_up starts from an empty design and must choose the tool itself, since
// the app is shared by all the scenes.
struct Scene {
  const char* name;
  std::function<void(app::App&)> set_up;
  const char* shown;  // a text the bar must show
};

// In each scene the objects are added before they are selected, because select_all can only take
// what is already there.
const Scene SCENES[] = {
    {"shape",
     [](app::App& a) {
       a.tool = app::Tool::Shape;
       a.shape_spec.kind = shapes::ShapeKind::Star;
       a.add_shape(-30, -30, 30, 30);
       a.design.objects.back().shape.set_point(0, {0, -40});  // reshaped by hand
     },
     "New shapes only"},
    {"select",
     [](app::App& a) {
       a.design.add(design::Area{{ring(-40, -20, -10, 10)}}, Style::Tatami, 0);
       a.design.add(design::Area{{ring(10, -20, 40, 10)}}, Style::Tatami, 1);
       a.select_all();
       a.tool = app::Tool::Select;
     },
     "Align left edges to each other"},
    {"angle",
     [](app::App& a) {
       a.design.add(design::Area{{ring(-40, -20, -10, 10)}}, Style::Tatami, 0);
       const auto id = a.design.add(design::Area{{ring(10, -20, 40, 10)}}, Style::Tatami, 1);
       // Gives the second fill an angle of its own, so the picture shows the bar with mixed
       // directions.
       a.design.find(id)->params.angle = 30;
       a.select_all();
       a.tool = app::Tool::Angle;
     },
     "2 objects with a direction"},
    {"measure",
     [](app::App& a) {
       a.tool = app::Tool::Measure;
       a.measurement = {{0, 0}, {30, -40}};
     },
     "53.1\u00b0"},
    {"points",
     [](app::App& a) {
       a.design.add(design::Area{{ring(-30, -30, 30, 30), ring(-10, -10, 10, 10)}}, Style::Tatami, 0);
       a.select_all();
       a.tool = app::Tool::Points;
       // Points are numbered through both rings from zero: index 2 is the third of 4 + 4 = 8.
       a.selected_node = 2;
     },
     "Point 3 of 8"},
    {"stitches",
     [](app::App& a) {
       const auto id = a.design.add(design::Path{ring(-30, -10, 30, 10), true}, Style::Run, 0);
       a.selection = {id};
       a.tool = app::Tool::Stitches;
       a.stitch_selection = {4};
     },
     "Add trim after"},
};

// Draws every scene in both themes at one window size, using one window throughout. A failed
// ASSERT returns from this function only, so the test still goes on to the next size.
void shots(int width, int height) {
  apptest::RealWindow window("velmora-window", width, height);
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::App& a = (*shell)->app();
  const std::filesystem::path out = apptest::shots_dir();
  for (const Scene& scene : SCENES) {
    // Clears away the previous scene's objects, which would otherwise be selected and counted
    // along with the new ones.
    a.set_design(design::Design{});
    scene.set_up(a);
    // The scenes change the design directly, so the rebuild of its stitches has to be asked for.
    a.needs_rebuild = true;
    for (const auto theme : {ui::theme::Preference::Light, ui::theme::Preference::Dark}) {
      a.tk.theme = theme;
      imageio::Image img;
      for (int i = 0; i < SETTLE_FRAMES; ++i) {
        // Only the last frame is given an image to fill; the earlier ones just let the window
        // settle.
        ASSERT_TRUE((*shell)->frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
      }
      EXPECT_NE(ui::access::find(scene.shown), nullptr) << scene.name << " " << width;
      ASSERT_EQ(img.width, static_cast<std::uint32_t>(width));
      // The picture is cut from the bottom: at four bytes a pixel, a width of 1600 keeps 1600 *
      // 160 * 4 = 1,024,000 bytes. The minimum guards against a picture that is already shorter.
      img.height = std::min(img.height, TOP_ROWS);
      img.rgba.resize(std::size_t{img.width} * img.height * 4);
      const std::string name = "options-" + std::string(scene.name) + "-" + std::to_string(width) +
                               (theme == ui::theme::Preference::Light ? "-light.png" : "-dark.png");
      ASSERT_TRUE(imageio::save(out / name, img));
    }
  }
}

TEST(Window, OptionsBarPictures) {
  // A real window cannot open without a display, so the test is skipped there and does not fail.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  shots(1600, 1000);
  shots(1000, 700);
}

}  // namespace
