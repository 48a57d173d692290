/*
 * Drives the settings dialog through the app harness and reads the outcome from the accessibility
 * tree and the app's own settings and state. Preview tasks and vision jobs do not run by
 * themselves: the rig stores them, and a test answers the newest task through its slot or calls
 * the stored workers. An answer shows up only in a later frame, so the tests alternate frames,
 * answers and presses. Controls are found by their visible text, so rewording one in the dialog
 * breaks the lookups here.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/auto/columns.hpp"
#include "app/harness.hpp"
#include "ui/icons.hpp"

namespace {

namespace ws = app::workspace;
using apptest::Harness;
using apptest::setup_done;

constexpr float STEP = 0.1f;

// The dialog open on artwork, with fake vision (subject masks offered) and
// a launcher that keeps the preview tasks for the test to answer.
struct Rig {
  // Tall enough that the whole settings column shows without scrolling.
  Harness h{1600, 2000, setup_done};
  // Refers into h, so h has to stay declared above it: members are initialised in declaration
  // order.
  app::App& a = *h.app;
  std::vector<ws::PreviewTask> launched;
  std::vector<std::function<void()>> workers;
  // The abilities callback reads this on each call, so a test can still change it after the rig is
  // built.
  bool subject = true;
  // One background pixel and one subject pixel, so by default there is a subject that stands out.
  ws::Outcome<vision::Mask> mask = vision::Mask{2, 1, {0, 255}};

  Rig() {
    // The callbacks capture this, so a Rig must stay where it was built and not be copied or
    // moved.
    a.auto_launch = [this](ws::PreviewTask t) {
      launched.push_back(std::move(t));
      return true;
    };
    // Text recognition is off, which keeps word jobs out of these tests; only the subject finder
    // is switched.
    a.auto_vision.abilities = [this] { return vision::Abilities{false, subject}; };
    a.auto_vision.subject = [this](const imageio::Image&) { return mask; };
    // Returning true reports a started worker, though its body waits until the test calls it. That
    // makes the "Finding the subject" state observable.
    a.auto_vision.spawn = [this](std::function<void()> body) {
      workers.push_back(std::move(body));
      return true;
    };
    a.artwork = imageio::Image{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 200)};
    // New artwork is recognised by this counter, not by comparing pixels.
    ++a.artwork_loads;
    // Without a backdrop there are no run options, and so no preview task to answer.
    a.design.backdrop = design::Backdrop{"/art/logo.png", {0, 0}, 80.0, 0.55f, true};
    a.forms.dialog = app::Dialog::Auto;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) h.frame({}, STEP);
  }
  void answer(std::size_t dense = 0) {
    ws::Preview p;
    // Copying the task's generation is what makes this preview current; one with an older
    // generation would be dropped as stale.
    p.generation = launched.back().generation;
    p.analysis.labels = *autodigitize::raster::Labels::make(4, 2);
    p.analysis.regions.resize(1);
    // Indices run row by row at width 4, so these are the left two columns of both rows.
    p.analysis.regions[0].pixels = {0, 1, 4, 5};
    p.analysis.threads = {{"Red", {200, 30, 40}, "", "", 0}};
    p.analysis.swatches = {{autodigitize::color::oklab({200, 30, 40}), 5}};
    p.regions = ws::region_map(p.analysis, 4, 2);
    p.image = imageio::Image{4, 2, std::vector<std::uint8_t>(32, 0)};
    p.result.notes = {"Small print is sewn as runs."};
    p.dense_cells = dense;
    std::lock_guard lock(launched.back().slot->lock);
    launched.back().slot->outcome = ws::PreviewOutcome(std::optional<ws::Preview>(std::move(p)));
  }
  // A current preview of these threads, one region each, as detected colours in this order.
  void answer_threads(const std::vector<design::Thread>& threads) {
    ws::Preview p;
    p.generation = launched.back().generation;
    p.analysis.labels = *autodigitize::raster::Labels::make(4, 2);
    p.analysis.regions.resize(threads.size());
    for (std::size_t k = 0; k < threads.size(); ++k) {
      // Region k owns just pixel k, so the 4 × 2 label map has room for at most eight threads.
      p.analysis.regions[k].pixels = {static_cast<std::uint32_t>(k)};
      // Region, thread and swatch k belong together, so the order of the argument decides each
      // colour's row in the list.
      p.analysis.regions[k].colour = k;
      p.analysis.threads.push_back(threads[k]);
      p.analysis.swatches.push_back({autodigitize::color::oklab(threads[k].rgb), 5});
    }
    p.regions = ws::region_map(p.analysis, 4, 2);
    p.image = imageio::Image{4, 2, std::vector<std::uint8_t>(32, 0)};
    std::lock_guard lock(launched.back().slot->lock);
    launched.back().slot->outcome = ws::PreviewOutcome(std::optional<ws::Preview>(std::move(p)));
  }
  bool shown(std::string_view name) { return ui::access::find(name) != nullptr; }
  // A pointer click in the middle of the named control.
  void press(std::string_view name) {
    const auto* n = ui::access::find(name);
    // A failed ASSERT leaves only press, not the calling test, which then goes on without the
    // click.
    ASSERT_NE(n, nullptr) << name;
    h.queue.click((n->x0 + n->x1) / 2, (n->y0 + n->y1) / 2);
    h.settle();
  }
};

TEST(SettingsColumn, PhotoHidesTwoSwitchesAndTurnsThemOff) {
  Rig r;
  r.frames(1);
  EXPECT_TRUE(r.shown("Satin for narrow bands"));
  EXPECT_TRUE(r.shown("Sew gradients as blended fills"));
  r.h.click("Photo", 2);
  EXPECT_FALSE(r.shown("Satin for narrow bands"));
  EXPECT_FALSE(r.shown("Sew gradients as blended fills"));
  EXPECT_TRUE(r.shown("Outline in the darkest colour"));
  // Hiding the switches is not enough: a hidden one left on would be a setting the user can no
  // longer see.
  EXPECT_FALSE(r.a.auto_settings.satins);
  EXPECT_FALSE(r.a.auto_settings.gradients);
}

TEST(SettingsColumn, CountingColoursAndFindingThem) {
  Rig r;
  r.frames(3);  // the dialog's body takes the height its content had a frame earlier
  EXPECT_TRUE(r.shown("Finding the colours\u2026"));
  r.press("Count the colours for me");
  // Counting by hand starts from six; an empty optional means the number is found automatically.
  EXPECT_EQ(r.a.auto_settings.colours, std::optional<std::size_t>(6));
  EXPECT_TRUE(r.shown("Thread colours"));
  r.press("Count the colours for me");
  EXPECT_FALSE(r.a.auto_settings.colours);
}

TEST(SettingsColumn, WorthKnowingOnlyWhileCurrent) {
  Rig r;
  r.frames(4);
  r.answer(3);
  r.frames(1);
  ASSERT_TRUE(r.a.auto_state.current());
  EXPECT_TRUE(r.shown("Worth knowing"));
  EXPECT_TRUE(r.shown("Small print is sewn as runs."));
  r.a.auto_settings.angle = 10;
  r.frames(1);
  EXPECT_FALSE(r.shown("Worth knowing")) << "the generation moved on";
  // The outdated preview stays on show; only the notes that depend on it being current go away.
  EXPECT_TRUE(r.a.auto_state.shown);
}

TEST(ColourList, AMenuLeftOpenKeepsItsColourWhenAPreviewRenumbersThem) {
  Rig r;
  const design::Thread red{"Red", {200, 30, 40}, "", "", 0}, navy{"Navy", {20, 35, 110}, "", "", 0};
  r.frames(4);
  r.answer_threads({red, navy});
  r.frames(2);
  r.press("More for Red");
  ASSERT_TRUE(r.shown("Don't sew this colour"));
  // A new preview lists the same colours the other way round.
  r.a.auto_settings.angle = 10;
  // The first frame sees the new angle and three more of 0.1 s make up the 0.3 s of stillness, so
  // the newest task now belongs to the new generation.
  r.frames(4);
  r.answer_threads({navy, red});
  r.frames(2);
  ASSERT_EQ(r.a.auto_state.shown->analysis.threads[1].name, "Red");
  r.press("Don't sew this colour");
  // Red moved from row 0 to row 1. A menu that remembered its row would drop navy here, so the
  // edit is compared by colour.
  const autodigitize::Rgb now_red = ws::detected_rgb(r.a.auto_state.shown->analysis, 1);
  const std::vector<autodigitize::ColourEdit> want = {autodigitize::edit::Drop{now_red}};
  EXPECT_EQ(r.a.auto_settings.edits, want) << "the menu dropped the colour that took its row";
}

// The thread picker's search field, asked for the keyboard as a script asks
// after a pointer click elsewhere, takes typed text and shows it as its value.
TEST(ThreadPicker, ItsSearchFieldTakesTypedTextAndShowsIt) {
  Rig r;
  r.frames(4);
  r.answer_threads({{"Red", {200, 30, 40}, "", "", 0}});
  r.frames(2);
  r.press("Choose another thread");
  const auto* field = ui::access::find("Find a thread by name or number");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, "");
  ui::access::request(field->id, ui::access::Action::Focus);
  r.frames(2);
  r.h.queue.type("red");
  r.h.settle();
  EXPECT_EQ(r.a.auto_state.thread_query, "red");
  // Looked up again, because field was found several frames earlier.
  EXPECT_EQ(ui::access::find("Find a thread by name or number")->value, "red");
}

TEST(SettingsColumn, TheSubjectRowFollowsItsJob) {
  {
    Rig r;
    r.subject = false;
    r.frames(1);
    EXPECT_TRUE(r.shown("Finding the subject (to leave a photo's background out) isn't available on Linux."));
    EXPECT_FALSE(r.shown(ui::icons::label(ui::icons::glyph(0xE6A2), "Find the subject")));
  }
  struct Case {
    std::string name;
    ws::Outcome<vision::Mask> mask;
    std::string line;
  };
  // A mask that peaks at 127 counts as no subject, while one reaching 255 does. The error case
  // checks that the finder's own message ends up in the sentence.
  const std::vector<Case> cases = {
      {"mask", vision::Mask{2, 1, {0, 255}}, "Sew only the subject the subject finder found"},
      {"nothing", vision::Mask{2, 1, {0, 127}},
       "The subject finder found no subject that stands out from a background: everything is kept."},
      {"error", std::unexpected(std::string("the module is missing")), "Couldn't find the subject: the module is missing."},
  };
  for (const Case& c : cases) {
    Rig r;
    // Set before the workers run, since the callback hands out the mask only when the finder is
    // called.
    r.mask = c.mask;
    r.frames(1);
    r.h.click(ui::icons::label(ui::icons::glyph(0xE6A2), "Find the subject"), 2);
    EXPECT_TRUE(r.shown("Finding the subject\u2026")) << c.name;
    for (auto& w : r.workers) w();
    r.frames(2);
    EXPECT_TRUE(r.shown(c.line)) << c.name;
  }
}

}  // namespace
