/*
 * Drives the options bar for the stitch and point tools, partly by calling the panel functions and
 * partly by clicking and typing into its named controls. A test puts a design in the window with
 * use, which also resets the history and selects the objects, then sets the tool and the chosen
 * stitch, node or letter on the app. Controls can be looked up only after settle has drawn the bar
 * for that state. Results are read back from the design, the history and the last toast.
 */
#include <gtest/gtest.h>

#include "app/panels/options.hpp"
#include "app/panels/options_harness.hpp"

namespace {

using app::Tool;
using apptest::Bar;
using apptest::line;
using apptest::ring;
using design::ManualCmd;
using design::ManualStitch;
using design::params::Style;
namespace panels = app::panels;

// A plain-stitch object along x at these positions, selected.
std::uint64_t plain(Bar& h, const std::vector<double>& xs) {
  // Positions are in millimetres. The history is reset by use, so a dirty flag seen later comes
  // from the action under test.
  design::Design d;
  design::Stitches s;
  for (double x : xs) s.pts.push_back({{x, 0}, ManualCmd::Stitch});
  const auto id = d.add(s, Style::Run, 0);
  h.use(d, {id});
  return id;
}

// A reference into the object's shape, so fetch it again after an action that may replace the
// shape or its stitches.
const std::vector<ManualStitch>& pts(Bar& h, std::uint64_t id) {
  return h.object(id).shape.get_if<design::Stitches>()->pts;
}

std::string last_toast(const Bar& h) { return h.app->toasts.empty() ? "" : h.app->toasts.back().text; }

TEST(OptionsStitches, ATrimAfterTheLastChosenStitchMakesTheNextAJump) {
  Bar h;
  const auto id = plain(h, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Two stitches are chosen, but one trim is added, after the later. It lands at index 8 on the
  // position of stitch 7, and the old stitch 8 moves to index 9 and becomes a jump. Nothing is
  // added after stitch 3.
  h.app->stitch_selection = {3, 7};
  panels::add_trim_after(*h.app);
  const auto& p = pts(h, id);
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(p[8], (ManualStitch{{7, 0}, ManualCmd::Trim}));
  EXPECT_EQ(p[9].cmd, ManualCmd::Jump);
  EXPECT_EQ(p[4].cmd, ManualCmd::Stitch);
  EXPECT_TRUE(h.app->history.dirty);
}

// With a limit of 7, each gap of 10 gets one point in between, so 0, 10, 20 grows from three
// points to five. The gap from 1 to 1.1 is below 0.3, so one of its points goes. Only a count of 1
// takes the singular.
TEST(OptionsStitches, SplittingAndRemovingCountInTheirToasts) {
  const struct {
    std::vector<double> xs;
    bool split;
    const char* toast;
    std::size_t left;
  } cases[] = {
      {{0, 10}, true, "Split 1 long stitch", 3},
      {{0, 10, 20}, true, "Split 2 long stitches", 5},
      {{0, 1, 2}, true, "Split 0 long stitches", 3},
      {{0, 1, 1.1, 2}, false, "Removed 1 tiny stitch", 3},
      {{0, 1, 2}, false, "Removed 0 tiny stitches", 3},
  };
  for (const auto& c : cases) {
    Bar h;
    const auto id = plain(h, c.xs);
    h.object(id).params.max_len = 7;
    h.object(id).params.min_len = 0.1;  // raised to 0.3
    (c.split ? panels::split_long : panels::remove_short)(*h.app);
    EXPECT_EQ(last_toast(h), c.toast);
    EXPECT_EQ(pts(h, id).size(), c.left) << c.toast;
  }
}

// The removal length is the object's min_len, but never below 0.3.
TEST(OptionsStitches, CaptionLengths) {
  Bar h;
  const auto id = plain(h, {0, 1});
  const struct {
    double min_len;
    double remove;
  } cases[] = {{0.1, 0.3}, {0.3, 0.3}, {0.8, 0.8}};
  for (const auto& c : cases) {
    h.object(id).params.min_len = c.min_len;
    EXPECT_DOUBLE_EQ(panels::remove_length(*h.app), c.remove);
  }
  h.object(id).params.max_len = 7;
  h.app->tool = Tool::Stitches;
  h.settle();
  EXPECT_NE(Bar::node("Split over 7.0 mm"), nullptr);
  // With nothing selected the lengths no longer come from the object: its min_len is 0.8 by now,
  // yet 0.3 is returned.
  h.app->selection.clear();
  EXPECT_DOUBLE_EQ(panels::split_length(*h.app), 7.0);
  EXPECT_DOUBLE_EQ(panels::remove_length(*h.app), 0.3);
}

TEST(OptionsStitches, WithoutStitchesNothingFreezesIntoHandEdits) {
  Bar h;
  design::Design d;
  const auto id = d.add(line({{0, 0}, {30, 0}}), Style::Run, 0);
  h.use(d, {id});
  // Without blocks there are no stitches to copy, so the action must neither create a manual list
  // nor mark the history dirty, though it still reports its count.
  h.object(id).blocks.reset();  // not generated yet
  panels::remove_short(*h.app);
  EXPECT_EQ(last_toast(h), "Removed 0 tiny stitches");
  EXPECT_FALSE(h.object(id).manual);
  EXPECT_FALSE(h.app->history.dirty);
}

TEST(OptionsStitches, FieldsShownForTheChosenStitches) {
  Bar h;
  const auto id = plain(h, {0, 3, 7});
  h.app->tool = Tool::Stitches;
  // The distance shows only for a single point that has one before it: point 3 lies at 7 and point
  // 2 at 3, hence 4.0 mm. The first point has none before it.
  const struct {
    std::vector<std::size_t> chosen;
    const char* count;
    bool from_last;
  } cases[] = {{{}, "3 needle points", false},
               {{0}, "Point 1 of 3", false},
               {{2}, "Point 3 of 3", true},
               {{0, 2}, "2 of 3 points", false}};
  for (const auto& c : cases) {
    h.app->stitch_selection = c.chosen;
    h.settle();
    EXPECT_NE(Bar::node(c.count), nullptr) << c.count;
    EXPECT_EQ(Bar::node("4.0 mm from the last") != nullptr, c.from_last) << c.count;
    EXPECT_EQ(Bar::node("Add trim after") != nullptr, !c.chosen.empty()) << c.count;
  }
  EXPECT_EQ(Bar::node("Discard hand edits"), nullptr);  // plain stitches have no hand edits
  // The last case left points 0 and 2 chosen, so the command goes to both and skips the one
  // between.
  h.click("Trim");
  EXPECT_EQ(pts(h, id)[0].cmd, ManualCmd::Trim);
  EXPECT_EQ(pts(h, id)[2].cmd, ManualCmd::Trim);
  EXPECT_EQ(pts(h, id)[1].cmd, ManualCmd::Stitch);
}

TEST(OptionsStitches, HandEditsCanBeDiscarded) {
  Bar h;
  design::Design d;
  const auto id = d.add(line({{0, 0}, {30, 0}}), Style::Run, 0);
  h.use(d, {id});
  h.app->tool = Tool::Stitches;
  h.app->stitch_selection = {1};
  h.settle();
  // Hand edits start from the generated stitches, so these must exist before Jump is clicked.
  ASSERT_TRUE(h.object(id).blocks);
  h.click("Jump");
  ASSERT_TRUE(h.object(id).manual);
  EXPECT_EQ((*h.object(id).manual)[1].cmd, ManualCmd::Jump);
  h.click("Discard hand edits");
  EXPECT_FALSE(h.object(id).manual);
}

// The pick is an index: 0 makes a corner, 1 a smooth point without handles of its own, 2 a smooth
// point with handles. Picking a corner drops handles that were set.
TEST(OptionsPoints, NodeKindPicks) {
  const struct {
    bool handles;
    design::geometry::NodeKind kind;
    std::size_t pick;
    design::geometry::NodeKind want;
    bool want_handles;
  } cases[] = {
      {true, design::geometry::NodeKind::Smooth, 1, design::geometry::NodeKind::Smooth, false},
      {true, design::geometry::NodeKind::Corner, 0, design::geometry::NodeKind::Corner, false},
      {false, design::geometry::NodeKind::Smooth, 0, design::geometry::NodeKind::Corner, false},
      {false, design::geometry::NodeKind::Corner, 2, design::geometry::NodeKind::Smooth, true},
  };
  for (const auto& c : cases) {
    Bar h;
    design::Design d;
    const auto id = d.add(line({{0, 0}, {10, 5}, {20, 0}}), Style::Run, 0);
    // Changed in the local design before use copies it into the window; later changes through this
    // reference would not show.
    design::geometry::Node& n = d.find(id)->shape.get_if<design::Path>()->nodes[1];
    n.kind = c.kind;
    if (c.handles) n.h_in = n.h_out = geom::Pt{2, 0};
    h.use(d, {id});
    h.app->selected_node = 1;
    panels::pick_node_kind(*h.app, c.pick);
    const design::geometry::Node& after = h.object(id).shape.get_if<design::Path>()->nodes[1];
    EXPECT_EQ(after.kind, c.want) << c.pick;
    EXPECT_EQ(after.h_in.has_value() && after.h_out.has_value(), c.want_handles) << c.pick;
    // Together with the check above, this means both handles are set or neither is.
    EXPECT_EQ(after.h_in.has_value() || after.h_out.has_value(), c.want_handles) << c.pick;
  }
}

TEST(OptionsPoints, TheChosenPointInTheBar) {
  Bar h;
  design::Design d;
  // Points are numbered through all the rings, 4 + 4 = 8, so index 2 is the outer ring's corner at
  // (10, 10). Typing 12 into Y must leave its x alone.
  const auto id = d.add(design::Area{{ring(0, 0, 10, 10), ring(2, 2, 4, 4)}}, Style::Tatami, 0);
  h.use(d, {id});
  h.app->tool = Tool::Points;
  h.app->selected_node = 2;
  h.settle();
  EXPECT_NE(Bar::node("Point 3 of 8"), nullptr);
  EXPECT_EQ(Bar::node("Split here"), nullptr);  // fills do not split at a point
  h.type_into("Y", "12");
  EXPECT_EQ(h.object(id).shape.points()[2], (geom::Pt{10, 12}));
}

TEST(OptionsPoints, SplittingALineSelectsThePieces) {
  Bar h;
  design::Design d;
  const auto id = d.add(line({{0, 0}, {10, 0}, {20, 0}}), Style::Run, 0);
  h.use(d, {id});
  h.app->tool = Tool::Points;
  h.app->selected_node = 1;
  h.settle();
  h.click("Split here");
  EXPECT_EQ(h.app->design.objects.size(), 2u);
  EXPECT_EQ(h.app->selection.size(), 2u);
  EXPECT_EQ(last_toast(h), "Split");
  // Node 0 is an end of the line, where a split would leave nothing on one side, so an error toast
  // is expected.
  h.app->selected_node = 0;
  h.settle();
  h.click("Split here");
  EXPECT_TRUE(h.app->toasts.back().error);
  EXPECT_EQ(last_toast(h), "Pick a point between the ends to split there.");
}

TEST(OptionsPoints, ALetterBackAtRestLosesItsAdjustment) {
  Bar h;
  design::Design d;
  design::Text t;
  t.lettering.text = "AB";
  // The list holds only letters that differ from rest, each with its index in the text, so "AB"
  // starts with one entry, for B.
  t.lettering.glyphs = {{.index = 1, .dx = 2}};
  const auto id = d.add(t, Style::SatinFill, 0);
  h.use(d, {id});
  auto glyphs = [&] { return h.object(id).shape.get_if<design::Text>()->lettering.glyphs; };
  panels::set_letter(*h.app, 0, {.index = 0, .scale = 1.5});
  EXPECT_EQ(glyphs().size(), 2u);
  // All fields but the index are at their defaults, so the entry for B is removed, not stored as
  // an empty adjustment.
  panels::set_letter(*h.app, 1, {.index = 1});
  ASSERT_EQ(glyphs().size(), 1u);
  EXPECT_EQ(glyphs()[0], (design::GlyphAdjust{.index = 0, .scale = 1.5}));
  h.app->tool = Tool::Points;
  h.app->selected_letter = 0;
  h.settle();
  EXPECT_NE(Bar::node("Letter \u201cA\u201d"), nullptr);
  h.click("Reset letter");
  EXPECT_TRUE(glyphs().empty());
}

}  // namespace
