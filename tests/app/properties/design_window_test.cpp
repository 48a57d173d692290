// Pictures of the properties panel with nothing selected in the real window
// (skipped without a display): the design settings tab with every card open
// over a custom hoop and a piece of artwork, then its lower cards; the
// production tab of a design with failing checks; light and dark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/canvas_harness.hpp"
#include "app/shell.hpp"
#include "app/window_rig.hpp"
#include "imageio/imageio.hpp"
#include "ui/access.hpp"

namespace {

constexpr int SETTLE_FRAMES = 20;
using design::params::Style;

// Artwork of a crest: a navy disc on white.
std::filesystem::path crest(const std::filesystem::path& dir) {
  constexpr std::uint32_t SIDE = 240;
  constexpr double RADIUS = 100;
  imageio::Image img{SIDE, SIDE, std::vector<std::uint8_t>(std::size_t{SIDE} * SIDE * 4, 255)};
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      const double dx = x - SIDE / 2.0, dy = y - SIDE / 2.0;
      if (dx * dx + dy * dy > RADIUS * RADIUS) continue;
      std::uint8_t* px = &img.rgba[(std::size_t{y} * SIDE + x) * 4];
      px[0] = 30, px[1] = 50, px[2] = 110;
    }
  }
  const std::filesystem::path path = dir / "crest-artwork.png";
  EXPECT_TRUE(imageio::save(path, img));
  return path;
}

// A fill partly outside a custom hoop (a failing check), another fill, the
// fleece set-up, artwork and a job.
design::Design job(const std::filesystem::path& artwork) {
  design::Design d;
  d.name = "Harbour club crest";
  d.hoop = {"Custom 126.5 \u00d7 100 mm", 126.5, 100, design::HoopShape::Rect};
  d.add(apptest::square(30, -20, 80, 20), Style::Tatami, 1);
  d.add(apptest::square(-40, -30, -5, 5), Style::Tatami, 2);
  d.backdrop = design::Backdrop{artwork.string(), {-20, 0}, 60, 0.55f, true};
  d.info.fabric = "Fleece / towel";
  d.info.stabilizer = "Cutaway + water-soluble topping";
  d.info.customer = "Harbour Club & Marina";
  d.info.notes = "Centre on the left chest, 8 cm below the collar.";
  d.info.revision = 3;
  return d;
}

// Clicks a card header by its title through the accessibility layer.
void toggle(app::Shell& s, std::string_view title) {
  const ui::access::Node* n = ui::access::find(title);
  ASSERT_NE(n, nullptr) << title;
  ui::access::request(n->id, ui::access::Action::Click);
  ASSERT_TRUE(s.frame(0));
  ASSERT_TRUE(s.frame(0));
}

void shoot(app::Shell& s, const std::string& name) {
  imageio::Image img;
  for (int i = 0; i < SETTLE_FRAMES; ++i) ASSERT_TRUE(s.frame(0, i + 1 == SETTLE_FRAMES ? &img : nullptr));
  ASSERT_EQ(img.width, 1600u);
  ASSERT_TRUE(imageio::save(apptest::shots_dir() / (name + ".png"), img));
}

TEST(Window, DesignSettingsAndProductionPictures) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  apptest::RealWindow window("velmora-design-window");
  auto& shell = window.shell;
  ASSERT_TRUE(shell) << shell.error();
  app::Shell& s = **shell;
  app::App& a = s.app();
  a.set_design(job(crest(window.data.path)));
  a.selection.clear();
  ASSERT_TRUE(s.frame(0));
  const char* upper[] = {"Hoop", "Artwork", "Fabric and thread"};
  // The lower cards open while the upper ones are closed, so their headers are on screen.
  for (const char* card : upper) toggle(s, card);
  toggle(s, "Joining objects");
  toggle(s, "Keyboard shortcuts");
  for (const char* card : upper) toggle(s, card);
  using P = ui::theme::Preference;
  for (const auto& [theme, name] : {std::pair{P::Light, "light"}, std::pair{P::Dark, "dark"}}) {
    a.tk.theme = theme;
    a.design_tab = app::App::DesignTab::Design;
    shoot(s, std::string("design-settings-") + name);
    for (const char* card : upper) toggle(s, card);
    shoot(s, std::string("design-settings-lower-") + name);
    for (const char* card : upper) toggle(s, card);
    a.design_tab = app::App::DesignTab::Production;
    shoot(s, std::string("production-") + name);
    EXPECT_NE(ui::access::find("1 check failing. See the Checks tab before exporting."), nullptr);
  }
}

}  // namespace
