#include "app/sequence/list.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/canvas_harness.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace seq = app::sequence;
using design::geometry::Node;
using design::params::Style;

design::Shape line(bool closed) {
  return design::Path{{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10})}, closed};
}

design::EmbObject object(std::string name, design::Shape shape, Style style) {
  design::EmbObject o;
  o.id = 7;
  o.name = std::move(name);
  o.shape = std::move(shape);
  o.style = style;
  return o;
}

TEST(SequenceRows, HoverText) {
  design::EmbObject locked_stop = object("Name", line(false), Style::Run);
  locked_stop.seq.locked = true;
  locked_stop.seq.stop_after = true;
  design::EmbObject everything = object("Rim", line(true), Style::Satin);
  everything.seq.stop_after = everything.seq.locked = everything.seq.branch = true;
  everything.manual = std::vector<design::ManualStitch>{};
  everything.group = 3;
  const struct {
    design::EmbObject o;
    const char* want;
  } cases[] = {
      {locked_stop, "Name: Running stitch, line; kept in place when optimizing; machine stops after it"},
      {object("Plain", apptest::square(0, 0, 5, 5), Style::SatinFill), "Plain: Satin fill, shape"},
      {object("T", design::Text{}, Style::Tatami), "T: Tatami fill, lettering"},
      {everything,
       "Rim: Satin, outline; kept in place when optimizing; machine stops after it; stitches edited by hand; in a "
       "group; branches into the next object without a trim"},
  };
  for (const auto& c : cases) EXPECT_EQ(seq::row_tip(c.o), c.want);
}

TEST(SequenceRows, BadgeByPriority) {
  auto with = [](bool stop, bool manual, bool group, bool branch) {
    design::EmbObject o = object("o", line(false), Style::Run);
    o.seq.stop_after = stop;
    if (manual) o.manual = std::vector<design::ManualStitch>{};
    if (group) o.group = 1;
    o.seq.branch = branch;
    return seq::badge_of(o);
  };
  EXPECT_EQ(with(true, true, true, true), seq::Badge::Stop);
  EXPECT_EQ(with(false, true, true, true), seq::Badge::HandEdits);
  EXPECT_EQ(with(false, false, true, true), seq::Badge::Group);
  EXPECT_EQ(with(false, false, false, true), seq::Badge::Branch);
  EXPECT_EQ(with(false, false, false, false), seq::Badge::None);
  // Shown only after a whole name that leaves 22 points of the line.
  EXPECT_TRUE(seq::badge_fits(false, 78, 100));
  EXPECT_FALSE(seq::badge_fits(false, 78.5f, 100));
  EXPECT_FALSE(seq::badge_fits(true, 10, 100));
}

TEST(SequenceRows, ActionCodes) {
  using A = seq::Action;
  const struct {
    seq::RowInput in;
    A want;
  } cases[] = {
      // clicked, double-click, eye hot, lock hot
      {{false, false, false, false}, A::None},
      {{true, false, false, false}, A::Select},  // also a keyboard activation: no toggle is hot
      {{true, true, false, false}, A::Rename},
      {{true, false, true, false}, A::ToggleVisible},
      {{true, true, true, false}, A::ToggleVisible},
      {{true, false, false, true}, A::ToggleLocked},
      {{true, true, false, true}, A::ToggleLocked},
      {{false, true, true, false}, A::None},
  };
  for (const auto& c : cases) EXPECT_EQ(seq::row_action(c.in), c.want);
}

TEST(SequenceRows, ThumbnailColourInBothThemes) {
  using ui::theme::Rgba;
  const struct {
    design::Rgb thread;
    bool dark;
    Rgba colour;
    bool pale;
  } cases[] = {
      {{10, 10, 10}, true, {120, 120, 120, 255}, false},    // 10 + 245 × 0.45
      {{0, 0, 200}, true, {115, 115, 225, 255}, false},     // L* 14.4: lightened channel by channel
      {{10, 10, 10}, false, {10, 10, 10, 255}, false},
      {{250, 250, 250}, false, {250, 250, 250, 255}, true},  // pale thread on a light panel
      {{250, 250, 250}, true, {250, 250, 250, 255}, false},
      {{128, 128, 128}, true, {128, 128, 128, 255}, false},  // mid grey: neither
      {{128, 128, 128}, false, {128, 128, 128, 255}, false},
  };
  for (const auto& c : cases) {
    const seq::ThumbColour t = seq::thumb_colour(c.thread, c.dark);
    EXPECT_EQ(t.colour, c.colour) << int(c.thread[0]) << " dark " << c.dark;
    EXPECT_EQ(t.pale, c.pale) << int(c.thread[0]) << " dark " << c.dark;
  }
}

TEST(SequenceRows, StitchCountOfTheCachedBlocks) {
  design::EmbObject o = object("o", line(false), Style::Run);
  EXPECT_EQ(seq::stitch_count(o), 0u);
  auto blocks = std::make_shared<design::BlockList>(2);
  (*blocks)[0].points.resize(1200);
  (*blocks)[1].points.resize(34);
  o.blocks = blocks;
  EXPECT_EQ(seq::stitch_count(o), 1234u);
}

TEST(SequenceRows, EvenOddScanlinesAndThinning) {
  // A 10 × 10 square with a 4 × 4 hole in the middle, scanned every 1 point.
  const std::vector<std::vector<ImVec2>> rings = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
      {{3, 3}, {7, 3}, {7, 7}, {3, 7}},
  };
  const std::vector<seq::Span> spans = seq::scan_fill(rings, 1);
  ASSERT_EQ(spans.size(), 6u + 2 * 4);  // 6 rows whole, 4 rows split by the hole
  EXPECT_FLOAT_EQ(spans.front().y, 0.5f);
  EXPECT_FLOAT_EQ(spans.front().x0, 0);
  EXPECT_FLOAT_EQ(spans.front().x1, 10);
  const auto hole_row = std::ranges::find(spans, 5.5f, &seq::Span::y);
  ASSERT_NE(hole_row, spans.end());
  EXPECT_FLOAT_EQ(hole_row->x1, 3);
  EXPECT_FLOAT_EQ((hole_row + 1)->x0, 7);

  const struct {
    std::size_t in, out;
  } thinning[] = {{2, 2}, {127, 127}, {128, 64}, {1000, 67}};  // k = max(n / 64, 1)
  for (const auto& c : thinning) EXPECT_EQ(seq::thin(std::vector<ImVec2>(c.in)).size(), c.out) << c.in;
  // Objects of many runs draw about 64 of them.
  const struct {
    std::size_t paths, step;
  } runs[] = {{1, 1}, {127, 1}, {128, 2}, {1667, 26}};
  for (const auto& c : runs) EXPECT_EQ(seq::thin_step(c.paths), c.step) << c.paths;
}

// A design of objects by thread index, named "o1", "o2", ...
design::Design threads(std::initializer_list<std::size_t> colours) {
  design::Design d;
  for (const std::size_t c : colours) d.add(line(false), Style::Run, c);
  int n = 0;
  for (design::EmbObject& o : d.objects) o.name = "o" + std::to_string(++n);
  return d;
}

std::string order(const design::Design& d) {
  std::string out;
  for (const design::EmbObject& o : d.objects) out += o.name.substr(1);
  return out;
}

TEST(SequenceList, Drops) {
  const struct {
    std::size_t dragged, target;  // dragged row (0-based) and target index
    const char* want;
    bool moved;
  } cases[] = {
      {1, 1, "1234", false},  // onto itself
      {1, 2, "1234", false},  // onto the row below: the same place
      {0, 2, "2134", true},   // two rows below: down by one
      {0, 3, "2314", true},   // onto the last row: just before it
      {3, 0, "4123", true},
      {2, 1, "1324", true},
  };
  for (const auto& c : cases) {
    design::Design d = threads({0, 0, 1, 1});
    EXPECT_EQ(seq::drop(d, d.objects[c.dragged].id, c.target), c.moved);
    EXPECT_EQ(order(d), c.want) << c.dragged << " to " << c.target;
  }
  // Across blocks the object keeps its thread, splitting a block in two.
  design::Design d = threads({0, 0, 1, 1});
  ASSERT_TRUE(seq::drop(d, d.objects[0].id, 3));
  EXPECT_EQ(d.objects[2].color, 0u);
  EXPECT_EQ(seq::colour_blocks(d).size(), 4u);
  // A vanished id moves nothing.
  EXPECT_FALSE(seq::drop(d, 999, 0));
}

TEST(SequenceList, BlockMoves) {
  const struct {
    std::size_t block;
    bool later;
    const char* want;
    bool moved;
  } cases[] = {
      {0, true, "345126", true},  // blocks {1,2} {3,4,5} {6}: the first two swap
      {1, true, "126345", true},
      {1, false, "345126", true},
      {0, false, "123456", false},  // the first block has no earlier
      {2, true, "123456", false},   // the last block has no later
      {7, false, "123456", false},
  };
  for (const auto& c : cases) {
    design::Design d = threads({0, 0, 1, 1, 1, 2});
    EXPECT_EQ(seq::move_block(d, c.block, c.later), c.moved);
    EXPECT_EQ(order(d), c.want) << c.block << (c.later ? " later" : " earlier");
  }
}

TEST(SequenceList, FilterMatchesNameOrStitchType) {
  const std::string key = seq::filter_key("  satin ");
  EXPECT_EQ(key, "satin");
  EXPECT_EQ(seq::filter_key(" \t "), "");
  const struct {
    const char* name;
    Style style;
    bool match;
  } cases[] = {
      {"Border", Style::Satin, true},
      {"Leaf", Style::SatinFill, true},
      {"SATIN edge", Style::Run, true},
      {"Ribbon", Style::Tatami, false},
      {"Stem", Style::Run, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seq::matches(object(c.name, line(false), c.style), key), c.match) << c.name;
    EXPECT_TRUE(seq::matches(object(c.name, line(false), c.style), ""));
  }
  EXPECT_TRUE(seq::matches(object("x", line(false), Style::Run), seq::filter_key("Running ST")));
}

TEST(SequenceList, HeaderTexts) {
  const struct {
    std::size_t objects, blocks, stops;
    const char* want;
  } cases[] = {
      {0, 0, 0, "0 objects, 0 colour blocks"},
      {1, 1, 0, "1 object, 1 colour block"},
      {5, 3, 2, "5 objects, 3 colour blocks, 2 stops"},
      {2, 1, 1, "2 objects, 1 colour block, 1 stop"},
  };
  for (const auto& c : cases) EXPECT_EQ(seq::summary(c.objects, c.blocks, c.stops), c.want);
}

TEST(SequenceList, ChecksPill) {
  using stitch::diagnostics::Severity;
  auto of = [](std::initializer_list<Severity> s) {
    std::vector<stitch::diagnostics::Warning> out;
    for (const Severity v : s) {
      stitch::diagnostics::Warning w;
      w.severity = v;
      out.push_back(w);
    }
    return seq::checks_pill(out);
  };
  EXPECT_FALSE(of({}));
  EXPECT_FALSE(of({Severity::Note, Severity::Note}));  // notes give no pill
  const auto one_error = of({Severity::Warning, Severity::Error, Severity::Note});
  ASSERT_TRUE(one_error);
  EXPECT_EQ(one_error->text, "1 error in Checks");
  EXPECT_EQ(one_error->count, "1");
  EXPECT_TRUE(one_error->error);
  const auto warnings = of({Severity::Warning, Severity::Warning});
  ASSERT_TRUE(warnings);
  EXPECT_EQ(warnings->text, "2 warnings in Checks");
  EXPECT_FALSE(warnings->error);
  EXPECT_EQ(of({Severity::Error, Severity::Error})->text, "2 errors in Checks");
  EXPECT_EQ(of({Severity::Warning})->text, "1 warning in Checks");
}

TEST(SequenceList, ColourBarBorder) {
  const struct {
    design::Rgb c;
    bool dark, bordered;
  } cases[] = {
      {{255, 255, 255}, false, true},  {{255, 255, 255}, true, false}, {{20, 20, 20}, true, true},
      {{20, 20, 20}, false, false},    {{200, 200, 200}, false, false},  // exactly 200: no border
      {{128, 128, 128}, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(seq::bar_bordered(c.c, c.dark), c.bordered) << int(c.c[0]) << c.dark;
}

// ---- The list in a headless window ----

struct List : apptest::Harness {
  List() : Harness(1600, 1000, apptest::setup_done) {
    design::Design d = threads({0, 0, 1, 1});
    d.objects[0].group = 100;
    d.objects[1].group = 100;
    app->set_design(d);
    settle();
  }
  app::App& a() { return *app; }
  std::uint64_t id(std::size_t i) const { return app->design.objects[i].id; }
  // A copy: the registry is rebuilt every frame.
  ui::access::Node row(std::string_view name) {
    const ui::access::Node* n = ui::access::find(name);
    if (!n) throw std::logic_error("no row " + std::string(name));
    return *n;
  }
  void click_at(float x, float y, int times = 1) {
    frame({}, 1.0f);  // apart from any earlier click
    queue.move(x, y);
    for (int i = 0; i < times; ++i) {
      queue.button(0, true);
      queue.button(0, false);
    }
    settle();
  }
};

TEST(SequenceList, RequestsOnSelection) {
  List h;
  app::App& a = h.a();
  // Shift-click on a selected grouped row removes the whole group.
  a.selection = {h.id(0), h.id(1), h.id(2)};
  seq::Requests shift;
  shift.select = {{h.id(1), true}};
  seq::apply(a, shift);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(2)}));
  // A plain click makes the object and its group the selection.
  seq::Requests plain;
  plain.select = {{h.id(0), false}};
  seq::apply(a, plain);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(0), h.id(1)}));
  EXPECT_TRUE(a.selection_quiet);
  // Renaming selects only that object, without its group.
  seq::Requests rename;
  rename.rename = h.id(1);
  seq::apply(a, rename);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(1)}));
  EXPECT_EQ(a.list_hovered, std::nullopt);
  // The name field then takes the keyboard focus.
  h.settle();
  const ui::access::Node* name = ui::access::find("Object name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->focused);
}

TEST(SequenceList, TogglesMarkTheDesignEditedEvenForAVanishedId) {
  List h;
  app::App& a = h.a();
  a.history.dirty = a.unsaved = a.needs_rebuild = false;
  seq::Requests r;
  r.toggle_visible = 9999;
  seq::apply(a, r);
  EXPECT_TRUE(a.history.dirty && a.unsaved && a.needs_rebuild);
  seq::Requests both;
  both.toggle_visible = h.id(2);
  both.toggle_locked = h.id(3);
  seq::apply(a, both);
  EXPECT_FALSE(a.design.objects[2].visible);
  EXPECT_TRUE(a.design.objects[3].seq.locked);
}

TEST(SequenceList, EyeToggleOfAHoveredRow) {
  List h;
  app::App& a = h.a();
  const ui::access::Node n = h.row("o3");
  const float eye_x = n.x1 - 13, cy = (n.y0 + n.y1) / 2;
  h.click_at(eye_x, cy);
  EXPECT_FALSE(a.design.objects[2].visible);
  EXPECT_TRUE(a.selection.empty());  // a toggle, not a select
  // A double-click on the eye flips it twice and never renames.
  h.click_at(eye_x, cy, 2);
  EXPECT_FALSE(a.design.objects[2].visible);
  EXPECT_TRUE(a.selection.empty());
  // Elsewhere on the row a click selects.
  h.click_at(n.x0 + 60, cy);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(2)}));
  EXPECT_EQ(a.list_hovered, h.id(2));
}

TEST(SequenceList, ReturnOnAFocusedRowSelects) {
  List h;
  app::App& a = h.a();
  // The pointer rests on another row's eye: a keyboard activation still selects.
  const ui::access::Node other = h.row("o2");
  h.queue.move(other.x1 - 13, (other.y0 + other.y1) / 2);
  h.settle();
  // Focus the first row, then Tab through the list's controls to the third.
  ui::access::request(h.row("o1").id, ui::access::Action::Focus);
  h.settle();
  for (int i = 0; i < 20 && !h.row("o3").focused; ++i) {
    app::platform::RawInput tab;
    tab.press(app::platform::KEY_TAB);
    tab.release(app::platform::KEY_TAB);
    h.frame(tab);
    h.settle();
  }
  ASSERT_TRUE(h.row("o3").focused);
  app::platform::RawInput enter;
  enter.press(app::platform::KEY_ENTER);
  enter.release(app::platform::KEY_ENTER);
  h.frame(enter);
  h.settle();
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(2)}));
  EXPECT_TRUE(a.design.objects[1].visible);
}

TEST(SequenceList, DraggingARowOntoAnother) {
  List h;
  app::App& a = h.a();
  const ui::access::Node first = h.row("o1");
  const ui::access::Node last = h.row("o4");
  const ImVec2 from(first.x0 + 60, (first.y0 + first.y1) / 2), to(last.x0 + 60, (last.y0 + last.y1) / 2);
  h.queue.move(from.x, from.y);
  h.queue.button(0, true);
  constexpr int STEPS = 6;
  for (int i = 1; i <= STEPS; ++i) {
    const float t = static_cast<float>(i) / STEPS;
    h.queue.move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
  }
  while (!h.queue.empty()) h.frame();
  h.frame();
  h.queue.button(0, false);
  h.settle();
  EXPECT_EQ(order(a.design), "2314");
  EXPECT_EQ(a.design.objects[2].color, 0u);  // kept its thread
  EXPECT_TRUE(a.unsaved);
}

// A hand's press lasts many frames: the button rests on the row before it
// lets go, or before the pointer moves off with it.
constexpr int HELD_FRAMES = 12;

TEST(SequenceList, APressHeldOverFramesSelectsTheRow) {
  List h;
  app::App& a = h.a();
  const ui::access::Node n = h.row("o3");
  h.queue.move(n.x0 + 60, (n.y0 + n.y1) / 2);
  h.queue.button(0, true);
  h.settle();
  for (int i = 0; i < HELD_FRAMES; ++i) h.frame();
  h.queue.button(0, false);
  h.settle();
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(2)}));
}

TEST(SequenceList, AHeldRowDraggedAboveAnother) {
  List h;
  app::App& a = h.a();
  const ui::access::Node fourth = h.row("o4"), second = h.row("o2");
  const ImVec2 from(fourth.x0 + 60, (fourth.y0 + fourth.y1) / 2), to(second.x0 + 60, second.y0 + 4);
  h.queue.move(from.x, from.y);
  h.queue.button(0, true);
  h.settle();
  for (int i = 0; i < HELD_FRAMES; ++i) h.frame();
  constexpr int STEPS = 6;
  for (int i = 1; i <= STEPS; ++i) {
    const float t = static_cast<float>(i) / STEPS;
    h.queue.move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    h.frame();
  }
  for (int i = 0; i < HELD_FRAMES; ++i) h.frame();
  h.queue.button(0, false);
  h.settle();
  EXPECT_EQ(order(a.design), "1423");
}

// The list draws in a scrolling area: the toolkit's own Escape leaves it, and
// still the one Escape empties the selection.
TEST(SequenceList, OneEscapeAfterARowClickEmptiesTheSelection) {
  List h;
  app::App& a = h.a();
  const ui::access::Node n = h.row("o3");
  h.click_at(n.x0 + 60, (n.y0 + n.y1) / 2);
  ASSERT_EQ(a.selection, (std::vector<std::uint64_t>{h.id(2)}));
  app::platform::RawInput esc;
  esc.press(app::platform::KEY_ESCAPE);
  esc.release(app::platform::KEY_ESCAPE);
  h.frame(esc);
  h.settle();
  EXPECT_TRUE(a.selection.empty());
}

TEST(SequenceList, BlockArrowsAndFilter) {
  List h;
  app::App& a = h.a();
  const auto later = [] {
    std::vector<const ui::access::Node*> out;
    for (const ui::access::Node& n : ui::access::nodes()) {
      if (n.name == "Sew this colour block later" || n.name == "Sew this colour block earlier") out.push_back(&n);
    }
    return out;
  }();
  // Two blocks: later, earlier of the first; later, earlier of the second.
  ASSERT_EQ(later.size(), 4u);
  EXPECT_TRUE(later[0]->enabled);
  EXPECT_FALSE(later[1]->enabled);
  EXPECT_FALSE(later[2]->enabled);
  EXPECT_TRUE(later[3]->enabled);
  // With a filter hiding the second block, "later" still swaps with it.
  a.sequence_filter = " O1 ";
  h.settle();
  EXPECT_EQ(ui::access::find("o3"), nullptr);
  const ui::access::Node* arrow = ui::access::find("Sew this colour block later");
  ASSERT_NE(arrow, nullptr);
  ui::access::request(arrow->id, ui::access::Action::Click);
  h.settle();
  EXPECT_EQ(order(a.design), "3412");
  // A filter that matches nothing.
  a.sequence_filter = "zzz";
  h.settle();
  EXPECT_NE(ui::access::find("No object matches. Clear the filter to see them all."), nullptr);
  EXPECT_EQ(ui::access::find("Sew this colour block later"), nullptr);
}

}  // namespace
