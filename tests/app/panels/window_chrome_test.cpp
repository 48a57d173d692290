// The editor's bars in the real window (skipped without a display): the
// bottom bar mid-simulation with a stop, the title band and the tool rail,
// tall and compact, in both themes, written as pictures to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/panels/sim.hpp"
#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "fixtures/samples.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"

namespace {

constexpr int SETTLE_FRAMES = 30;
// The simulation stands at six tenths of the plan.
constexpr double SIM_SHARE = 0.6;

void shots(int width, int height, const char* prefix) {
  apptest::RealWindow window("velmora-window", width, height);
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::App& a = (*shell)->app();
  auto sample = fixtures::build("routed-logo", a.fonts);
  ASSERT_TRUE(sample) << sample.error();
  sample->objects.at(2).seq.stop_after = true;  // a stop tick on the scrub bar
  a.set_design(std::move(*sample));
  a.tool = app::Tool::Fill;
  const std::filesystem::path out = apptest::shots_dir();
  for (const auto theme : {ui::theme::Preference::Light, ui::theme::Preference::Dark}) {
    a.tk.theme = theme;
    imageio::Image img;
    for (int i = 0; i < SETTLE_FRAMES; ++i) {
      if (i == 2) {
        a.sim_active = true;
        a.sim_playing = false;
        a.sim_pos = static_cast<std::size_t>(static_cast<double>(a.pattern.stitches.size()) * SIM_SHARE);
      }
      ASSERT_TRUE((*shell)->frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
    }
    ASSERT_EQ(img.width, static_cast<std::uint32_t>(width));
    const char* name = theme == ui::theme::Preference::Light ? "-light.png" : "-dark.png";
    ASSERT_TRUE(imageio::save(out / (std::string(prefix) + name), img));
  }
}

TEST(Window, EditorBarsMidSimulation) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  shots(1600, 1000, "bars");
  shots(1100, 640, "bars-compact");
}

}  // namespace
