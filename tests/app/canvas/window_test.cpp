// Pictures of the design canvas in the real window (skipped without a
// display): a sample design in both themes, plain and wooden round and cap
// hoops, close views with needle points, markers, stage colours and the
// density map, and a selection with its handles and size label; a design too
// large to paint in one frame.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "fixtures/samples.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"

namespace {

constexpr int SETTLE_FRAMES = 20;

struct Shot {
  const char* name;
  ui::theme::Preference theme;
  const char* hoop;  // a preset's name part, or empty to keep the sample's
  bool wooden;
  float zoom;        // 0: fitted
  std::size_t focus;  // the object in the middle of a close view, and selected
  bool needles, markers, stages, density;
};

TEST(Window, CanvasPicturesOfASampleDesign) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  apptest::RealWindow window("velmora-canvas-window");
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  auto sample = fixtures::build("routed-logo", a.fonts);
  ASSERT_TRUE(sample) << sample.error();
  const std::filesystem::path out = apptest::shots_dir();
  using P = ui::theme::Preference;
  const Shot shots[] = {
      {"canvas-light-plain-round", P::Light, "Round 6", false, 0, 4, false, false, false, false},
      {"canvas-dark-wooden-round", P::Dark, "Round 6", true, 0, 4, false, true, false, false},
      {"canvas-light-wooden-cap", P::Light, "Cap (60", true, 0, 20, false, false, false, false},
      {"canvas-dark-plain-cap", P::Dark, "Cap (60", false, 0, 20, false, false, false, false},
      {"canvas-light-wooden-frame", P::Light, "", true, 0, 8, false, true, false, false},
      {"canvas-light-close-needles", P::Light, "", false, 14, 4, true, true, false, false},
      {"canvas-dark-close-stages", P::Dark, "", true, 9, 20, true, true, true, false},
      {"canvas-light-density", P::Light, "", false, 8, 10, false, false, false, true},
  };
  for (const Shot& shot : shots) {
    a.design = *sample;
    if (*shot.hoop) {
      for (const design::Hoop& h : design::hoop_presets()) {
        if (h.name.find(shot.hoop) != std::string::npos) a.design.hoop = h;
      }
    }
    a.history.reset(a.design);
    a.needs_rebuild = true;
    a.density.reset();
    a.tk.theme = shot.theme;
    a.wooden_hoop = shot.wooden;
    a.show_needles = shot.needles;
    a.show_markers = shot.markers;
    a.stage_colours = shot.stages;
    a.show_density = shot.density;
    ASSERT_LT(shot.focus, a.design.objects.size());
    a.selection = {a.design.objects[shot.focus].id};
    a.fit_pending = shot.zoom == 0;
    a.toasts.clear();
    imageio::Image img;
    for (int i = 0; i < SETTLE_FRAMES; ++i) {
      if (shot.zoom > 0) {
        const geom::BBox b = design::object_bbox(a.design.objects[shot.focus]);
        a.zoom = shot.zoom;
        a.pan = {static_cast<float>(-b.centre().x) * shot.zoom, static_cast<float>(-b.centre().y) * shot.zoom};
      }
      ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
    }
    ASSERT_EQ(img.width, 1600u);
    ASSERT_TRUE(imageio::save(out / (std::string(shot.name) + ".png"), img));
  }
}

// Rows of 2.5 mm stitches 0.4 mm apart, back and forth over a 100 mm square.
design::Stitches rows_of_stitches(std::size_t points) {
  constexpr double SIDE = 100, STEP = 2.5, GAP = 0.4;
  const auto per_row = static_cast<std::size_t>(SIDE / STEP);
  design::Stitches s;
  for (std::size_t i = 0; i < points; ++i) {
    const std::size_t row = i / per_row, col = i % per_row;
    const double x = static_cast<double>(row % 2 == 0 ? col : per_row - 1 - col) * STEP - SIDE / 2;
    const double y = std::fmod(static_cast<double>(row) * GAP, SIDE) - SIDE / 2;
    s.pts.push_back({{x, y}, design::ManualCmd::Stitch});
  }
  return s;
}

// Frames until the plan is made and the window asks for no further frame;
// false when it still asks after `most`.
bool settle(app::Shell& s, int most, imageio::Image* last = nullptr) {
  for (int i = 0; i < most; ++i) {
    if (!s.frame(0, last)) return false;
    if (!s.app().plan_job && s.next_wait() < 0) return true;
  }
  return false;
}

bool same_pixels(const imageio::Image& a, const imageio::Image& b) {
  return a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size() &&
         std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size()) == 0;
}

TEST(Window, ALargeDesignIsPaintedOverFramesAndThenRests) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  // More thread quads and outline triangles than one frame paints.
  constexpr std::size_t POINTS = 60000;
  // Far more frames than the parts of this design's pictures.
  constexpr int MOST_FRAMES = 300;
  constexpr float NOTCH = 1.1f;
  apptest::RealWindow window("velmora-canvas-large");
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  a.design = design::Design{};
  a.design.hoop.width = a.design.hoop.height = 130;
  a.design.add(rows_of_stitches(POINTS), design::params::Style::Run, 0);
  a.history.reset(a.design);
  a.needs_rebuild = true;
  a.fit_pending = true;
  imageio::Image rested, img;
  ASSERT_TRUE(settle(s, MOST_FRAMES, &rested)) << "the first pictures are never finished";
  ASSERT_GE(a.pattern.stitches.size(), POINTS);
  // A notch in, then back before the pictures of the notch are finished,
  // then in and out again letting them finish.
  const float fitted = a.zoom;
  a.zoom = fitted * NOTCH;
  ASSERT_TRUE(s.frame(0));
  ASSERT_TRUE(s.frame(0));
  for (const float zoom : {fitted, fitted * NOTCH, fitted}) {
    a.zoom = zoom;
    ASSERT_TRUE(settle(s, MOST_FRAMES, &img)) << "the pictures at zoom " << zoom << " are never finished";
  }
  // Painted again in parts at the first view, the window is as it was.
  EXPECT_TRUE(same_pixels(img, rested));
}

}  // namespace
