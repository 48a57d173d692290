/*
 * Checks moving through the sew-out: stepping by block or by entry, playing, scrubbing, and the
 * keys and buttons that do so. The functions under test share three fields of the document:
 * sim_pos, a position from 0 to the number of entries n, sim_active, which is false while the
 * whole design is shown, and sim_playing. The plain tests build a small document, call one
 * function and compare these fields. The later tests open a sample in a test window, where a
 * request or key press takes effect when the next frame is run.
 */
#include "app/panels/sim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/harness.hpp"
#include "app/rules.hpp"
#include "fixtures/samples.hpp"
#include "ui/access.hpp"

namespace {

namespace sim = app::sim;
using stitch::Cmd;

// Nine entries: a stop after entry 2, a colour change at entry 5.
// Boundaries 0, 3, 6 and 9.
stitch::Pattern nine() {
  stitch::Pattern p;
  // All the entries lie at the origin, since only the commands decide where blocks begin and end.
  for (Cmd c : {Cmd::Stitch, Cmd::Stitch, Cmd::Stop, Cmd::Stitch, Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch,
                Cmd::Stitch, Cmd::End}) {
    p.stitches.push_back({0, 0, c});
  }
  p.colors = {{{200, 10, 10}, "red"}, {{10, 10, 200}, "blue"}};
  return p;
}

// Any combination of the three fields can be set, including a position kept while the simulation
// is off.
app::Doc doc(stitch::Pattern p, std::size_t pos, bool active, bool playing = false) {
  app::Doc d;
  d.pattern = std::move(p);
  d.sim_pos = pos;
  d.sim_active = active;
  d.sim_playing = playing;
  return d;
}

TEST(Simulation, BlockBoundaries) {
  const stitch::Pattern p = nine();
  const struct {
    std::size_t cur;
    bool forward;
    std::optional<std::size_t> want;
  } cases[] = {
      {0, true, 3}, {2, true, 3}, {3, true, 6}, {5, true, 6}, {6, true, 9}, {8, true, 9}, {9, true, std::nullopt},
      {9, false, 6}, {7, false, 6}, {6, false, 3}, {4, false, 3}, {3, false, 0}, {1, false, 0},
      {0, false, std::nullopt},
  };
  // A step goes strictly past the current position: from 3 it reaches 6 going forward and 0 going
  // back. At either end there is no further boundary, and the result is empty.
  for (const auto& c : cases) EXPECT_EQ(sim::step_block(p, c.cur, c.forward), c.want) << c.cur << c.forward;
}

TEST(Simulation, AStopSplitsStepsNotColours) {
  const auto segs = sim::colour_segments(nine());
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].start, 0u);
  // The colour change entry itself opens the new segment, so the split is at 5, whereas stepping
  // by block lands after it, at 6. The stop at entry 2 splits nothing here.
  EXPECT_EQ(segs[0].end, 5u);
  EXPECT_EQ(segs[1].start, 5u);
  EXPECT_EQ(segs[1].end, 9u);
  EXPECT_EQ(segs[1].rgb, (stitch::Rgb{10, 10, 200}));
  // A colour list shorter than the blocks paints the rest grey.
  stitch::Pattern short_list = nine();
  // Leaves red only, so the second block has no colour of its own.
  short_list.colors.resize(1);
  EXPECT_EQ(sim::colour_segments(short_list)[1].rgb, (stitch::Rgb{128, 128, 128}));
  EXPECT_TRUE(sim::colour_segments({}).empty());
}

struct Step {
  const char* what;
  void (*act)(app::Doc&);
  std::size_t pos;
  bool active, playing;  // before
  std::size_t want_pos;
  bool want_active, want_playing;
};

TEST(Simulation, ButtonsFromEachState) {
  // While the simulation is off the stored position does not count. Going back starts from the
  // end, so the previous block from Off is 6 and one entry back is 8; going forward starts from 0,
  // giving 3 and 1. Reaching the end with the next block switches the simulation off, but stepping
  // there by single entries leaves it on.
  const Step steps[] = {
      {"previous at 0 stays and shows", sim::previous_block, 0, true, false, 0, true, false},
      {"previous from Off", sim::previous_block, 0, false, false, 6, true, false},
      {"previous from the middle", sim::previous_block, 4, true, true, 3, true, false},
      {"next from Off", sim::next_block, 7, false, false, 3, true, false},
      {"next from the last block leaves", sim::next_block, 7, true, false, 9, false, false},
      {"back one from Off", sim::back_one, 0, false, false, 8, true, false},
      {"back one at 0", sim::back_one, 0, true, false, 0, true, false},
      {"forward one from Off", sim::forward_one, 5, false, false, 1, true, false},
      {"forward one at n stays shown", sim::forward_one, 9, true, true, 9, true, false},
      {"play at n restarts", sim::play, 9, true, false, 0, true, true},
      {"play from Off restarts", sim::play, 4, false, false, 0, true, true},
      {"play while paused continues", sim::play, 4, true, false, 4, true, true},
      {"play while playing pauses", sim::play, 4, true, true, 4, true, false},
      {"show the whole design", sim::show_whole, 4, true, true, 9, false, false},
  };
  for (const Step& s : steps) {
    // A fresh document for each row, as the actions change it in place.
    app::Doc d = doc(nine(), s.pos, s.active, s.playing);
    s.act(d);
    EXPECT_EQ(d.sim_pos, s.want_pos) << s.what;
    EXPECT_EQ(d.sim_active, s.want_active) << s.what;
    EXPECT_EQ(d.sim_playing, s.want_playing) << s.what;
  }
}

TEST(Simulation, EmptyListPlaysAndStopsAtOnce) {
  app::Doc d = doc({}, 0, false);
  // Playing is switched on even with nothing to sew. The first advance finds the position already
  // at the end and switches everything off again.
  sim::play(d);
  EXPECT_TRUE(d.sim_playing);
  app::advance_simulation(d, 1.0f / 60);
  EXPECT_FALSE(d.sim_playing);
  EXPECT_FALSE(d.sim_active);
  EXPECT_EQ(d.sim_pos, 0u);
  // Stepping back turns the simulation on but has no entry to go to, so the position must stay at
  // 0 and not wrap below it.
  sim::back_one(d);
  EXPECT_TRUE(d.sim_active);
  EXPECT_EQ(d.sim_pos, 0u);
  sim::scrub(d, 0.5);  // an empty bar ignores input
  EXPECT_TRUE(d.sim_active);
  EXPECT_EQ(d.sim_pos, 0u);
}

TEST(Simulation, ScrubRoundsHalvesAway) {
  // The position is t times 9, rounded, with t limited to 0 to 1: 1.7 acts as the right end and
  // -0.3 as the left.
  const struct {
    double t;
    std::size_t pos;
    bool active;
  } cases[] = {
      {0.5, 5, true},     // 4.5 goes up
      {0.05, 0, true},    // 0.45 goes down
      {1.0, 9, false},    // the right end leaves the simulation
      {1.7, 9, false},
      {-0.3, 0, true},
  };
  for (const auto& c : cases) {
    // Starts at 4 and playing, so each row shows that scrubbing both moves the position and
    // pauses.
    app::Doc d = doc(nine(), 4, true, true);
    sim::scrub(d, c.t);
    EXPECT_EQ(d.sim_pos, c.pos) << c.t;
    EXPECT_EQ(d.sim_active, c.active) << c.t;
    EXPECT_FALSE(d.sim_playing);
  }
}

stitch::Pattern entries(std::size_t n) {
  stitch::Pattern p;
  p.stitches.resize(n);
  return p;
}

TEST(Simulation, AdvancePerFrame) {
  // Playback runs at 600 entries a second, so a sixtieth of a second advances 10 and the cap of
  // 0.1 s advances 60. A frame time that is not a number also gets the cap, while zero and
  // negative times do not move.
  const struct {
    float dt;
    std::size_t advanced;
  } cases[] = {
      {1.0f / 60, 10},
      {2.0f, 60},  // a slow frame counts as a tenth of a second
      {std::numeric_limits<float>::quiet_NaN(), 60},
      {0.0f, 0},
      {-1.0f, 0},
  };
  for (const auto& c : cases) {
    // Position 100 of 1000 is far enough from the end that no row can reach it, so playback must
    // still be running.
    app::Doc d = doc(entries(1000), 100, true, true);
    app::advance_simulation(d, c.dt);
    EXPECT_EQ(d.sim_pos, 100 + c.advanced) << c.dt;
    EXPECT_TRUE(d.sim_playing);
  }
  // Reaching the end leaves the simulation at n.
  app::Doc d = doc(entries(1000), 995, true, true);
  // 995 + 10 would be 1005, so the position is held at 1000.
  app::advance_simulation(d, 1.0f / 60);
  EXPECT_EQ(d.sim_pos, 1000u);
  EXPECT_FALSE(d.sim_playing);
  EXPECT_FALSE(d.sim_active);
}

// The controls and keys in a window with a sample open.
struct Window {
  apptest::Harness h{1600, 1000, apptest::setup_done};
  // Refers into the harness, so h has to be declared first: members are set up in the order of
  // declaration.
  app::App& a = *h.app;
  Window() {
    auto d = fixtures::build("routed-logo", a.fonts);
    EXPECT_TRUE(d) << d.error();
    a.set_design(std::move(*d));
    h.settle();
  }
  void click(std::string_view name) {
    const ui::access::Node* n = ui::access::find(name);
    ASSERT_NE(n, nullptr) << name;
    // The request is only queued here; the frame that follows carries it out.
    ui::access::request(n->id, ui::access::Action::Click);
    h.frame();
  }
  void key(app::platform::Key k, app::platform::Mods m = {}) {
    // Press and release go into the same frame, so the key is not held down for the next call.
    app::platform::RawInput raw;
    raw.press(k, m);
    raw.release(k, m);
    h.frame(raw);
  }
};

TEST(Simulation, ButtonsAndKeysInTheWindow) {
  Window w;
  app::App& a = w.a;
  const std::size_t n = a.pattern.stitches.size();
  // Enough entries for the fixed positions and steps used below.
  ASSERT_GT(n, 100u);
  const auto first = sim::step_block(a.pattern, 0, true);
  EXPECT_EQ(ui::access::find("Show the whole design"), nullptr);
  w.click("Next colour or stop");
  EXPECT_EQ(a.sim_pos, *first);
  EXPECT_TRUE(a.sim_active);
  // The frame that handled the click began with the simulation off, so another is drawn before
  // looking for the button that exists only while it is on.
  w.h.frame();
  EXPECT_NE(ui::access::find("Show the whole design"), nullptr);
  const ui::access::Node* bar = ui::access::find("Sew-out position");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role, ui::access::Role::Slider);

  // Keys only while nothing is selected: Shift+Right steps ten and stops at n.
  a.selection.clear();
  // Three before the end, so a step of ten has to be cut short. As with single steps, arriving at
  // n keeps the simulation on.
  a.sim_pos = n - 3;
  w.key(app::platform::KEY_RIGHT, {.shift = true});
  EXPECT_EQ(a.sim_pos, n);
  EXPECT_TRUE(a.sim_active);
  w.key(app::platform::KEY_LEFT);
  EXPECT_EQ(a.sim_pos, n - 1);
  a.sim_pos = 10;
  w.key(app::platform::KEY_SPACE);
  EXPECT_TRUE(a.sim_playing);
  w.key(app::platform::KEY_SPACE);
  EXPECT_FALSE(a.sim_playing);

  w.click("Show the whole design");
  EXPECT_FALSE(a.sim_active);
  EXPECT_EQ(a.sim_pos, n);
  // The arrow keys do nothing while the simulation is off.
  w.key(app::platform::KEY_LEFT);
  EXPECT_EQ(a.sim_pos, n);
  EXPECT_FALSE(a.sim_active);
}

TEST(Simulation, PlaybackKeepsFramesComing) {
  Window w;
  app::App& a = w.a;
  w.click("Simulate the sew-out");
  EXPECT_TRUE(a.sim_playing);
  // The frame that starts playback does not advance yet; the next one does.
  EXPECT_EQ(a.sim_pos, 0u);
  w.h.frame();
  EXPECT_EQ(a.sim_pos, 10u);  // 600 a second at 60 frames a second
  // Asks for another frame without any input. Without it playback would stand still until the user
  // moved the mouse or pressed a key.
  EXPECT_TRUE(a.tk.repaint_after.has_value());
}

}  // namespace
