// Pictures of the design canvas in the real window (skipped without a
// display): a sample design in both themes, plain and wooden round and cap
// hoops, close views with needle points, markers, stage colours and the
// density map, and a selection with its handles and size label.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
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

}  // namespace
