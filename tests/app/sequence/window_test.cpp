// Pictures of the left panel in the real window (skipped without a display):
// two colour blocks with needle chips, hidden and locked objects and a
// selected row with its toggles; a filter that matches nothing; the Checks
// tab with an error and a warning, and a design ready to sew; light and dark.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "app/canvas_harness.hpp"
#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"

namespace {

constexpr int SETTLE_FRAMES = 20;
using design::params::Style;

// Two blocks: three objects in the first thread, two in the second; the
// second object hidden, the third locked, the fourth both; the last stops.
design::Design two_blocks() {
  design::Design d;
  const char* names[] = {"Leaf outline", "Stem", "Petal with a rather long name to cut", "Centre", "Border"};
  const std::size_t threads[] = {1, 1, 1, 3, 3};
  for (int i = 0; i < 5; ++i) {
    const double x = -40 + i * 16;
    const std::uint64_t id =
        i == 1 ? d.add(design::Path{{design::geometry::Node::corner({x, -10}), design::geometry::Node::corner({x + 8, 10})},
                                    false},
                       Style::Run, threads[i])
               : d.add(apptest::square(x, -10, x + 12, 10), i == 4 ? Style::Satin : Style::Tatami, threads[i]);
    design::EmbObject& o = *d.find(id);
    o.name = names[i];
    o.visible = i != 1 && i != 3;
    o.seq.locked = i == 2 || i == 3;
    o.seq.stop_after = i == 4;
  }
  d.find(d.objects[0].id)->group = 90;
  return d;
}

// A square partly outside the hoop (an error) and a satin line too thin to
// look clean (a warning).
design::Design with_problems() {
  design::Design d;
  d.hoop = {"4\u00d74 in (100\u00d7100)", 100, 100, design::HoopShape::Rect};
  d.add(apptest::square(20, -20, 70, 20), Style::Tatami, 1);
  using design::geometry::Node;
  const std::uint64_t thin = d.add(design::Path{{Node::corner({-30, -30}), Node::corner({-10, -25})}, false},
                                   Style::Satin, 2);
  d.find(thin)->params.width = 0.5;
  return d;
}

design::Design ready() {
  design::Design d;
  d.add(apptest::square(-15, -15, 15, 15), Style::Tatami, 1);
  return d;
}

struct Shot {
  const char* name;
  ui::theme::Preference theme;
  design::Design (*design)();
  app::LeftTab tab;
  const char* filter;
};

TEST(Window, LeftPanelPictures) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  apptest::RealWindow window("velmora-sequence-window");
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  // A three-needle machine shows a needle chip on every block.
  a.machine.needles = 3;
  const std::filesystem::path out = apptest::shots_dir();
  using P = ui::theme::Preference;
  using T = app::LeftTab;
  const Shot shots[] = {
      {"sequence-light-blocks", P::Light, two_blocks, T::Sequence, ""},
      {"sequence-dark-blocks", P::Dark, two_blocks, T::Sequence, ""},
      {"sequence-light-no-match", P::Light, two_blocks, T::Sequence, "zigzag"},
      {"checks-light-problems", P::Light, with_problems, T::Checks, ""},
      {"checks-dark-problems", P::Dark, with_problems, T::Checks, ""},
      {"checks-light-ready", P::Light, ready, T::Checks, ""},
      {"checks-dark-ready", P::Dark, ready, T::Checks, ""},
  };
  for (const Shot& shot : shots) {
    a.set_design(shot.design());
    a.tk.theme = shot.theme;
    a.left_tab = shot.tab;
    a.sequence_filter = shot.filter;
    a.selection = {a.design.objects.back().id};
    a.fit_pending = true;
    a.toasts.clear();
    imageio::Image img;
    for (int i = 0; i < SETTLE_FRAMES; ++i) ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
    ASSERT_EQ(img.width, 1600u);
    ASSERT_TRUE(imageio::save(out / (std::string(shot.name) + ".png"), img));
  }
}

}  // namespace
