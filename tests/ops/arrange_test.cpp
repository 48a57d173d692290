/*
 * Checks the operations that arrange selected objects: aligning, spacing, grouping, branching and
 * reversing. Each test builds a small design, passes ids to the operation and then looks the
 * objects up again by id, because an operation may move them within the design. Selections
 * deliberately contain repeated and unknown ids and come in odd orders, none of which may change
 * the result. Refused operations are compared with a copy taken beforehand, to show that they
 * altered nothing.
 */
#include "ops/arrange.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "ops_fixtures.hpp"

using namespace ops_test;
using design::Design;
using design::geometry::Node;
using design::geometry::NodeKind;
using ops::AlignMode;

namespace {

// The id must name an object in the design, as the result of the lookup is used unchecked.
geom::BBox box_of(const Design& d, std::uint64_t id) { return design::object_bbox(*d.find(id)); }
// Distribution is judged by the centres of the boxes, not by the gaps between them, so the tests
// measure these.
double cx(const geom::BBox& b) { return b.min_x + (b.max_x - b.min_x) * 0.5; }
double cy(const geom::BBox& b) { return b.min_y + (b.max_y - b.min_y) * 0.5; }

}  // namespace

TEST(Ordered, SortsSkipsMissingAndDuplicates) {
  Design d;
  const auto a = add_square(d, 0, 0, 1);
  const auto b = add_square(d, 2, 0, 1);
  const auto c = add_square(d, 4, 0, 1);
  const std::vector<std::uint64_t> sel{c, 999, a, c, b, a};
  // The result holds positions in the design, in ascending order, not ids in the order of
  // selection. The unknown 999 and the second a and c disappear.
  EXPECT_EQ(ops::ordered(d, sel), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(ops::ordered(d, std::vector<std::uint64_t>{42}).empty());
}

TEST(Align, SingleObjectAlignsToHoopCentreLines) {
  // With nothing else to align to, the object goes to the lines through the origin. Its box spans
  // 10 to 14 across, so its centre at 12 moves by -12 to give -2 to 2, and its right edge moves by
  // -14 to give -4 to 0. The other axis must stay put.
  struct Case {
    AlignMode mode;
    double min_x, max_x, min_y, max_y;  // expected box of a 4 x 2 rect at (10..14, 20..22)
  } cases[] = {
      {AlignMode::LeftEdges, 0, 4, 20, 22},    {AlignMode::CentresAcross, -2, 2, 20, 22},
      {AlignMode::RightEdges, -4, 0, 20, 22},  {AlignMode::TopEdges, 10, 14, 0, 2},
      {AlignMode::CentresDown, 10, 14, -1, 1}, {AlignMode::BottomEdges, 10, 14, -2, 0},
  };
  for (const auto& c : cases) {
    Design d;
    const auto id = add_rect(d, 10, 20, 14, 22);
    ops::align(d, std::vector<std::uint64_t>{id}, c.mode);
    const geom::BBox b = box_of(d, id);
    EXPECT_NEAR(b.min_x, c.min_x, 1e-9) << ops::label(c.mode);
    EXPECT_NEAR(b.max_x, c.max_x, 1e-9) << ops::label(c.mode);
    EXPECT_NEAR(b.min_y, c.min_y, 1e-9) << ops::label(c.mode);
    EXPECT_NEAR(b.max_y, c.max_y, 1e-9) << ops::label(c.mode);
  }
}

TEST(Align, SeveralObjectsAlignToEachOtherIgnoringEmptyBoxes) {
  Design d;
  const auto a = add_rect(d, 0, 0, 5, 5);
  const auto b = add_rect(d, 10, 3, 30, 4);
  const auto c = add_rect(d, -7, 8, -6, 9);
  // An object without stitches has no extent, so it must neither set the common edge nor upset the
  // others.
  const auto empty = d.add(design::Stitches{}, Style::Run, 0);
  const std::vector<std::uint64_t> sel{a, empty, b, c, a};
  ops::align(d, sel, AlignMode::RightEdges);
  for (auto id : {a, b, c}) EXPECT_NEAR(box_of(d, id).max_x, 30, 1e-9);
  EXPECT_NEAR(box_of(d, b).min_x, 10, 1e-9);  // the object defining the edge stays
  // The right edges are 5, 30 and -6, so a moves by 25 and spans 25 to 30. A second move for its
  // second mention would carry it to 50.
  EXPECT_NEAR(box_of(d, a).min_x, 25, 1e-9);  // moved once although selected twice
  ops::align(d, sel, AlignMode::TopEdges);
  for (auto id : {a, b, c}) EXPECT_NEAR(box_of(d, id).min_y, 0, 1e-9);
  ops::align(d, std::vector<std::uint64_t>{}, AlignMode::LeftEdges);  // nothing happens
}

TEST(Distribute, SpacesCentresEvenlyWhateverTheSelectionOrder) {
  // The centres start at 0, 1 and 10. The outer two stay and the middle one goes to 5, whichever
  // is named first. The last order repeats an object: counted as four, the step would be 10 / 3
  // instead of 5.
  const std::vector<std::vector<int>> orders{{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {1, 0, 2, 1}};
  for (const auto& order : orders) {
    Design d;
    std::vector<std::uint64_t> id{add_rect(d, -1, 0, 1, 1), add_rect(d, 0.5, 5, 1.5, 6),
                                  add_rect(d, 9, 2, 11, 3)};
    std::vector<std::uint64_t> sel;
    for (int k : order) sel.push_back(id[k]);
    ops::distribute(d, sel, true);
    EXPECT_NEAR(cx(box_of(d, id[0])), 0, 1e-9);
    EXPECT_NEAR(cx(box_of(d, id[1])), 5, 1e-9);
    EXPECT_NEAR(cx(box_of(d, id[2])), 10, 1e-9);
    EXPECT_NEAR(cy(box_of(d, id[1])), 5.5, 1e-9);  // other axis untouched
  }
}

TEST(Distribute, TwoObjectsOrDownTheYAxis) {
  Design d;
  const auto a = add_rect(d, 0, 0, 1, 1);
  const auto b = add_rect(d, 0, 3, 1, 4);
  const Design before = d;
  // Two objects are both ends and leave nothing between them to move, so the design must stay
  // equal to its copy.
  ops::distribute(d, std::vector<std::uint64_t>{a, b}, false);
  EXPECT_EQ(d, before);
  const auto c = add_rect(d, 0, 10, 1, 12);
  ops::distribute(d, std::vector<std::uint64_t>{c, b, a}, false);
  // The centres down are 0.5, 3.5 and 11, so the middle one moves to 5.75. The last argument
  // selects the axis: true for across, false for down.
  EXPECT_NEAR(cy(box_of(d, b)), (0.5 + 11) / 2, 1e-9);
}

TEST(Group, MakesOneNewGroup) {
  Design d;
  const auto a = add_square(d, 0, 0, 1);
  const auto b = add_square(d, 2, 0, 1);
  // Group numbers are drawn from the same counter as object ids, so this is the number the next
  // group will get. A refused grouping must not use it up.
  const auto next = d.next_id;

  EXPECT_FALSE(ops::group(d, std::vector<std::uint64_t>{a}));
  EXPECT_EQ(d.next_id, next);
  // No selected id names an object: nothing is grouped and no id is taken.
  EXPECT_FALSE(ops::group(d, std::vector<std::uint64_t>{77, 78}));
  EXPECT_EQ(d.next_id, next);

  // An earlier group is replaced, not kept beside the new one. The unknown 99 is passed over
  // without spoiling the grouping.
  d.find(a)->group = 5;
  EXPECT_TRUE(ops::group(d, std::vector<std::uint64_t>{a, b, 99}));
  EXPECT_EQ(d.next_id, next + 1);
  EXPECT_EQ(d.find(a)->group, next);
  EXPECT_EQ(d.find(b)->group, next);
}

TEST(Branch, GathersTheRunAtTheFirstSelectedIndex) {
  Design d;
  std::vector<std::uint64_t> id;
  for (int i = 0; i < 6; ++i) id.push_back(add_square(d, i * 2.0, 0, 1, 3));
  const auto next = d.next_id;
  // The selection names the later object first and adds an unknown id. The two real ones still end
  // up in design order, starting where the earlier one stood: 0 1 2 3 4 5 becomes 0 1 4 2 3 5. The
  // value returned is the number of objects joined.
  const auto n = ops::branch(d, std::vector<std::uint64_t>{id[4], id[1], 12345});
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(*n, 2u);
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{id[0], id[1], id[4], id[2], id[3], id[5]}));
  EXPECT_EQ(d.next_id, next + 1);
  EXPECT_EQ(d.find(id[1])->group, next);
  EXPECT_EQ(d.find(id[4])->group, next);
  // Only the first object of the run carries the branch mark; the others belong to it through the
  // shared group.
  EXPECT_TRUE(d.find(id[1])->seq.branch);
  EXPECT_FALSE(d.find(id[4])->seq.branch);
  EXPECT_FALSE(d.find(id[2])->group.has_value());
}

TEST(Branch, RefusalsLeaveTheDesignUnchanged) {
  Design d;
  const auto a = add_square(d, 0, 0, 1, 0);
  const auto b = add_square(d, 2, 0, 1, 0);
  const auto c = add_square(d, 4, 0, 1, 2);
  struct Case {
    std::vector<std::uint64_t> sel;
    const char* sentence;
  } cases[] = {
      {{a}, "Select two or more objects to branch."},
      {{a, 404, a}, "Select two or more objects to branch."},
      {{a, b, c}, "Branching joins objects sewn in the same thread; these use different threads."},
  };
  for (const auto& cs : cases) {
    const Design before = d;
    const auto r = ops::branch(d, cs.sel);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), cs.sentence);
    EXPECT_EQ(d, before);
  }
}

TEST(Reverse, PathsAreasAndColumns) {
  Design d;
  const Node A{{0, 0}, NodeKind::Smooth, geom::Pt{-1, 0}, geom::Pt{1, 0}};
  const Node B{{10, 0}, NodeKind::Corner, std::nullopt, geom::Pt{0, 2}};
  const Node C{{5, 8}, NodeKind::Corner, geom::Pt{3, 0}, std::nullopt};
  const auto p = d.add(design::Path{{A, B, C}, true}, Style::Run, 0);
  const design::Shape original = d.find(p)->shape;
  // An empty cache is enough to show that reversing drops it. Blocks made for the old direction
  // would otherwise still be used after the path has turned.
  d.find(p)->blocks = std::make_shared<const design::BlockList>();

  ASSERT_TRUE(ops::reverse(d, p).has_value());
  const auto& nodes = d.find(p)->shape.get_if<design::Path>()->nodes;
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].p, C.p);
  EXPECT_EQ(nodes[2].p, A.p);
  // The handles swap along with the direction: the one that led out of a node now leads into it.
  // Swapping only the nodes would bend the curve differently.
  EXPECT_EQ(nodes[0].h_out, C.h_in);
  EXPECT_EQ(nodes[0].h_in, C.h_out);
  EXPECT_EQ(nodes[1].h_in, B.h_out);
  EXPECT_TRUE(d.find(p)->shape.get_if<design::Path>()->closed);
  EXPECT_FALSE(d.find(p)->has_cache());
  ASSERT_TRUE(ops::reverse(d, p).has_value());
  // Reversing twice must restore everything: node order, kinds, handles and the closed flag.
  EXPECT_EQ(d.find(p)->shape, original);

  const auto a = d.add(design::Area{{rect_nodes(0, 0, 9, 9), rect_nodes(1, 1, 2, 2)}},
                       Style::Tatami, 0);
  ASSERT_TRUE(ops::reverse(d, a).has_value());
  const auto& rings = d.find(a)->shape.get_if<design::Area>()->rings;
  // Each ring is reversed within itself, so its last corner comes first, but the order of the
  // rings is kept.
  EXPECT_EQ(rings[0].front().p, (geom::Pt{0, 9}));  // outer ring stays first
  EXPECT_EQ(rings[1].front().p, (geom::Pt{1, 2}));

  design::Column col{design::geometry::corners({{0, 0}, {0, 10}}),
                     design::geometry::corners({{3, 0}, {3, 10}}),
                     {{geom::Pt{0, 1}, geom::Pt{3, 1}}, {geom::Pt{0, 9}, geom::Pt{3, 8}}}};
  const auto c = d.add(col, Style::Satin, 0);
  ASSERT_TRUE(ops::reverse(d, c).has_value());
  const auto* rc = d.find(c)->shape.get_if<design::Column>();
  // Each rail runs backwards on its own side. The rungs change order to match, so the last one,
  // from (0, 9) to (3, 8), comes first with its ends still going from left to right.
  EXPECT_EQ(rc->left.front().p, (geom::Pt{0, 10}));   // rails not exchanged
  EXPECT_EQ(rc->right.front().p, (geom::Pt{3, 10}));
  EXPECT_EQ(rc->rungs.front(), (design::Rung{geom::Pt{0, 9}, geom::Pt{3, 8}}));
}

TEST(Reverse, HandPlacedStitchesStartWithAJump) {
  using design::ManualCmd;
  Design d;
  const auto s = d.add(design::Stitches{{{{0, 0}, ManualCmd::Jump},
                                         {{1, 0}, ManualCmd::Stitch},
                                         {{2, 0}, ManualCmd::Stitch}}},
                       Style::Run, 0);
  ASSERT_TRUE(ops::reverse(d, s).has_value());
  const auto& pts = d.find(s)->shape.get_if<design::Stitches>()->pts;
  ASSERT_EQ(pts.size(), 3u);
  // The former last stitch now begins the object and becomes a jump. The old first point keeps its
  // jump at the other end.
  EXPECT_EQ(pts[0], (design::ManualStitch{{2, 0}, ManualCmd::Jump}));
  EXPECT_EQ(pts[1], (design::ManualStitch{{1, 0}, ManualCmd::Stitch}));
  EXPECT_EQ(pts[2], (design::ManualStitch{{0, 0}, ManualCmd::Jump}));
  // With no stitch to turn into the opening jump, reversing still succeeds.
  const auto empty = d.add(design::Stitches{}, Style::Run, 0);
  EXPECT_TRUE(ops::reverse(d, empty).has_value());
}

TEST(Reverse, Refusals) {
  Design d;
  design::Text t;
  t.lettering.text = "Hi";
  const auto id = d.add(t, Style::Satin, 0);
  // Both caches are filled so that the checks at the end can show that a refusal keeps them,
  // unlike a successful reverse, which clears the blocks.
  d.find(id)->blocks = std::make_shared<const design::BlockList>();
  d.find(id)->outline = std::make_shared<const design::OutlineList>();
  const Design before = d;
  struct Case {
    std::uint64_t id;
    const char* sentence;
  } cases[] = {{id, "Lettering sews letter by letter; reverse the letters after converting them."},
               {id + 100, "Nothing selected."}};
  for (const auto& c : cases) {
    const auto r = ops::reverse(d, c.id);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.sentence);
    EXPECT_EQ(d, before);
  }
  EXPECT_TRUE(d.find(id)->has_cache());
  EXPECT_NE(d.find(id)->outline, nullptr);
}
