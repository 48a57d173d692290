/*
 * Checks the operations that change what kind of object a shape is: joining and splitting lines,
 * turning fills into outlines, outlines and columns into fills, lines into columns, and objects
 * into fixed stitches. A test builds a small design in memory, passes an object id to one
 * operation, and reads the same design back, because the operations edit it in place and return
 * ids or an error sentence. Refusal tests wrap the call in a lambda so that one helper can check
 * both the sentence and that nothing changed. Object ids and positions in d.objects are separate
 * things here: ids name an object, positions show where a result was placed.
 */
#include "ops/convert.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ops/ops_fixtures.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "stitch/plan_check.hpp"

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using design::params::Style;
using geom::Pt;
using ops_test::add_line;

// Keeps positions and drops handles and node kinds, so a whole line can be compared with a plain
// list of points. Handles are checked separately in the tests where they matter.
std::vector<Pt> anchors(const Nodes& n) {
  std::vector<Pt> out;
  for (const auto& x : n) out.push_back(x.p);
  return out;
}

// Takes a position in d.objects, not an id. That object must hold a Path, because the pointer from
// get_if is used without a check. The reference points into the design, so read it before changing
// the design again.
const Nodes& path_nodes(const design::Design& d, std::size_t i) {
  return d.objects[i].shape.get_if<design::Path>()->nodes;
}

// Returns the new object's id, which is what the operations expect. The line is always a running
// stitch in colour 0, so a test that needs another style must call d.add itself.
std::uint64_t add_polyline(design::Design& d, std::vector<Pt> pts, bool closed = false) {
  return d.add(design::Path{design::geometry::corners(pts), closed}, Style::Run, 0);
}

// Success becomes a fixed text that matches no expected sentence. An operation that wrongly
// succeeds then fails with a readable message, instead of error() being read from a result that
// holds a value.
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  return r.has_value() ? std::string("(succeeded)") : r.error();
}

// Every refusal leaves the design as it was.
void expect_refused(const std::function<std::string(design::Design&)>& op, design::Design d,
                    const std::string& sentence) {
  // The design arrives by value, so the caller can pass the same one to several refusals in a row.
  // This second copy is the reference for the comparison after the call.
  const design::Design before = d;
  // The operation runs inside this check, so it must stay ahead of the comparison below. A wrong
  // sentence does not stop the test, and a changed design is still reported.
  EXPECT_EQ(op(d), sentence);
  EXPECT_EQ(d, before) << sentence;
}

// Of the four ways to pair an end of A with an end of B, the shortest distance decides which line
// is reversed. In the last case the distances are A1-B0 20, A1-B1 1, A0-B0 30 and A0-B1 11, so B
// is reversed and its (11, 0) follows A's (10, 0).
TEST(JoinPaths, PicksTheNearestEnds) {
  struct Case {
    std::vector<Pt> a, b, want;
  };
  const Case cases[] = {
      // End meets start: no doubled node.
      {{{0, 0}, {10, 0}}, {{10, 0}, {20, 5}}, {{0, 0}, {10, 0}, {20, 5}}},
      // Both start at the origin: A is reversed and B's first node dropped.
      {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{10, 0}, {0, 0}, {0, 10}}},
      // A1-B0 and A0-B1 both 0: the earlier way wins, nothing reversed.
      {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {0, 0}}},
      // Nearest are A1 and B1: B is reversed; a gap keeps both nodes.
      {{{0, 0}, {10, 0}}, {{30, 0}, {11, 0}}, {{0, 0}, {10, 0}, {11, 0}, {30, 0}}},
  };
  for (const auto& c : cases) {
    // Joining removes an object, so each case starts from a fresh design.
    design::Design d;
    const auto a = add_polyline(d, c.a);
    const auto b = add_polyline(d, c.b);
    auto r = ops::join_paths(d, a, b);
    ASSERT_TRUE(r.has_value()) << r.error();
    // The joined line keeps A's id and B's object disappears, which is why one object remains.
    // Callers holding B's id must let go of it.
    EXPECT_EQ(*r, a);
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_EQ(anchors(path_nodes(d, 0)), c.want);
    EXPECT_FALSE(d.objects[0].shape.get_if<design::Path>()->closed);
  }
}

// A node's outgoing handle becomes its incoming one when the line runs the other way. Both lines
// start at (0, 0), so A is reversed to (10, 0), (0, 0), and the node with the handle moves from
// index 0 to index 1. The matching first node of B is dropped, so A's handle must survive at the
// seam.
TEST(JoinPaths, ReversingSwapsHandles) {
  design::Design d;
  Nodes a = design::geometry::corners({{0, 0}, {10, 0}});
  a[0].h_out = Pt{2, 2};
  const auto ia = d.add(design::Path{a, false}, Style::Run, 0);
  const auto ib = add_polyline(d, {{0, 0}, {0, 10}});
  ASSERT_TRUE(ops::join_paths(d, ia, ib));
  const auto& n = path_nodes(d, 0);
  EXPECT_EQ(n[1].p, (Pt{0, 0}));
  EXPECT_EQ(n[1].h_in, (Pt{2, 2}));
  EXPECT_FALSE(n[1].h_out);
}

// The cases cover a missing id on either side, the same id twice, a closed path, and an object
// that is not a path. Both argument positions are tried because A and B play different roles in a
// join.
TEST(JoinPaths, Refusals) {
  design::Design d;
  const auto a = add_polyline(d, {{0, 0}, {10, 0}});
  const auto closed = add_polyline(d, {{0, 0}, {10, 0}, {10, 10}}, true);
  const auto fill = ops_test::add_square(d, 0, 0, 5);
  auto join = [](std::uint64_t x, std::uint64_t y) {
    // Captures the ids by value, since the returned lambda runs after the parameters of the outer
    // one are gone.
    return [=](design::Design& dd) {
      const auto r = ops::join_paths(dd, x, y);
      return error_of(r);
    };
  };
  expect_refused(join(a, 999), d, "Select two lines.");
  expect_refused(join(999, a), d, "Select two lines.");
  expect_refused(join(a, a), d, "Select two different lines to join.");
  expect_refused(join(a, closed), d, "Only two open lines can be joined.");
  expect_refused(join(fill, a), d, "Only two open lines can be joined.");
}

// A line without nodes has no first or last node to measure from, so the nearest-end search cannot
// be applied to it. The empty line is tried first as A and then as B; in both cases the result is
// simply the other line's nodes.
TEST(JoinPaths, LineWithoutNodesJoinsSafely) {
  design::Design d;
  const auto a = d.add(design::Path{Nodes{}, false}, Style::Run, 0);
  const auto b = add_polyline(d, {{1, 1}, {2, 2}});
  ASSERT_TRUE(ops::join_paths(d, a, b));
  EXPECT_EQ(anchors(path_nodes(d, 0)), (std::vector<Pt>{{1, 1}, {2, 2}}));
  // Object a now holds the joined line, so this second empty line tests the opposite side of the
  // join.
  const auto c = d.add(design::Path{Nodes{}, false}, Style::Run, 0);
  ASSERT_TRUE(ops::join_paths(d, a, c));
  EXPECT_EQ(anchors(path_nodes(d, 0)), (std::vector<Pt>{{1, 1}, {2, 2}}));
}

TEST(JoinPaths, DropsHandEditedStitches) {
  design::Design d;
  const auto a = add_polyline(d, {{0, 0}, {10, 0}});
  const auto b = add_polyline(d, {{10, 0}, {20, 0}});
  // Both fields are filled on the line that survives, so finding them empty afterwards proves that
  // the join cleared them. They describe the shape before the join and would no longer match its
  // nodes.
  d.find(a)->manual = std::vector<design::ManualStitch>{{{0, 0}, design::ManualCmd::Jump}};
  d.find(a)->spec = shapes::ShapeSpec{};
  ASSERT_TRUE(ops::join_paths(d, a, b));
  EXPECT_FALSE(d.find(a)->manual);
  EXPECT_FALSE(d.find(a)->spec);
}

// Splitting a closed outline rotates the ring to start at the chosen node and repeats that node at
// the end. Index 2 of four nodes is (10, 10), so the result is an open line of five nodes that
// starts and ends there and draws the same four sides.
TEST(SplitPath, ClosedOutlineOpensAtTheNode) {
  design::Design d;
  Nodes sq;
  // Gives every node both handles, so a handle missing after the split can only have been removed
  // by it.
  for (Pt p : {Pt{0, 0}, Pt{10, 0}, Pt{10, 10}, Pt{0, 10}}) sq.push_back(Node{p, NodeKind::Smooth, Pt{-1, 0}, Pt{1, 0}});
  const auto id = d.add(design::Path{sq, true}, Style::Run, 0);
  d.find(id)->spec = shapes::ShapeSpec{};
  d.find(id)->manual = std::vector<design::ManualStitch>{{{0, 0}, design::ManualCmd::Jump}};
  const auto r = ops::split_path(d, id, 2);
  ASSERT_TRUE(r.has_value());
  // Opening a ring still leaves one line, so the result holds one id and it is the old one.
  EXPECT_EQ(*r, std::vector<std::uint64_t>{id});
  const auto& p = *d.objects[0].shape.get_if<design::Path>();
  EXPECT_FALSE(p.closed);
  EXPECT_EQ(anchors(p.nodes), (std::vector<Pt>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));
  // The two copies of the split node share its handles out: the first keeps the outgoing one and
  // the last the incoming one. Neither end has a neighbour on its other side.
  EXPECT_FALSE(p.nodes.front().h_in);
  EXPECT_TRUE(p.nodes.front().h_out);
  EXPECT_FALSE(p.nodes.back().h_out);
  EXPECT_TRUE(p.nodes.back().h_in);
  EXPECT_FALSE(d.objects[0].spec);
  EXPECT_FALSE(d.objects[0].manual);
}

// The node at the cut belongs to both halves, so five nodes become three and three, and the sewn
// line has no gap. The first half keeps the original id and the second gets a new one.
TEST(SplitPath, OpenLineCutsInTwo) {
  design::Design d;
  const auto id = add_polyline(d, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  // A following object shows that the second half is inserted right behind the first, at index 1,
  // rather than added at the end of the design.
  add_polyline(d, {{0, 5}, {1, 5}});
  d.find(id)->name = "Stem";
  d.find(id)->manual = std::vector<design::ManualStitch>{{{0, 0}, design::ManualCmd::Jump}};
  const auto r = ops::split_path(d, id, 2);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0], id);
  ASSERT_EQ(d.objects.size(), 3u);
  EXPECT_EQ(anchors(path_nodes(d, 0)), (std::vector<Pt>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(d.objects[1].id, (*r)[1]);
  EXPECT_EQ(d.objects[1].name, "Stem (2)");
  EXPECT_EQ(anchors(path_nodes(d, 1)), (std::vector<Pt>{{2, 0}, {3, 0}, {4, 0}}));
  EXPECT_FALSE(d.objects[0].manual);
  EXPECT_FALSE(d.objects[1].manual);
  // The split uses up exactly one new id.
  EXPECT_EQ(d.next_id, (*r)[1] + 1);
}

// With five nodes, indices 1 to 3 can be split. Index 5 is past the end, while 0 and 4 are the
// line's ends and would leave a half with a single node. Index 0 of an empty line counts as out of
// range, not as an end.
TEST(SplitPath, Refusals) {
  design::Design d;
  const auto line = add_polyline(d, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  const auto empty = d.add(design::Path{Nodes{}, false}, Style::Run, 0);
  const auto fill = ops_test::add_square(d, 0, 0, 5);
  auto split = [](std::uint64_t id, std::size_t i) {
    return [=](design::Design& dd) {
      const auto r = ops::split_path(dd, id, i);
      return error_of(r);
    };
  };
  expect_refused(split(999, 1), d, "Nothing selected.");
  expect_refused(split(fill, 1), d, "Only lines and outlines split at a point.");
  expect_refused(split(line, 5), d, "Select a point on the path first.");
  expect_refused(split(empty, 0), d, "Select a point on the path first.");
  expect_refused(split(line, 0), d, "Pick a point between the ends to split there.");
  expect_refused(split(line, 4), d, "Pick a point between the ends to split there.");
}

// Runs the same conversion with the satin flag off and on. The flag decides the style and the
// underlay: none for a run, one layer for satin. Width is 2.5 either way.
TEST(ToOutlines, OneOutlinePerRing) {
  struct Case {
    bool satin;
    Style style;
    std::size_t underlay;
  };
  for (const auto& c : {Case{false, Style::Run, 0}, Case{true, Style::Satin, 1}}) {
    design::Design d;
    // Lines before and after the fill show that its outlines take its place. Three objects lose
    // the fill and gain two outlines, which makes four, with the outlines at indices 1 and 2.
    add_polyline(d, {{50, 0}, {60, 0}});
    const auto id = d.add(design::Area{{ops_test::rect_nodes(0, 0, 20, 20), ops_test::rect_nodes(5, 5, 10, 10)}},
                          Style::Tatami, 2);
    add_polyline(d, {{70, 0}, {80, 0}});
    d.find(id)->name = "Heart 3";
    d.find(id)->spec = shapes::ShapeSpec{};
    const auto r = ops::to_outlines(d, id, c.satin);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    ASSERT_EQ(d.objects.size(), 4u);
    for (std::size_t k = 0; k < 2; ++k) {
      const auto& o = d.objects[1 + k];
      EXPECT_EQ(o.id, (*r)[k]);
      // The first outline has no number and later ones count from 2.
      EXPECT_EQ(o.name, k == 0 ? "Heart 3 outline" : "Heart 3 outline 2");
      EXPECT_EQ(o.style, c.style);
      EXPECT_EQ(o.params.width, 2.5);
      EXPECT_EQ(o.params.underlay.size(), c.underlay);
      EXPECT_EQ(o.color, 2u);
      EXPECT_FALSE(o.spec);
      const auto* p = o.shape.get_if<design::Path>();
      ASSERT_TRUE(p);
      EXPECT_TRUE(p->closed);
    }
    // Ring order is kept, so the second outline is the inner ring of the fill.
    EXPECT_EQ(anchors(path_nodes(d, 2)), anchors(ops_test::rect_nodes(5, 5, 10, 10)));
  }
}

TEST(ToOutlines, Refusals) {
  design::Design d;
  const auto line = add_polyline(d, {{0, 0}, {1, 0}});
  // An area without rings is the right kind of object but would produce no outlines. It is
  // refused, so the object is not replaced by nothing.
  const auto empty = d.add(design::Area{}, Style::Tatami, 0);
  auto conv = [](std::uint64_t id) {
    return [=](design::Design& dd) {
      const auto r = ops::to_outlines(dd, id, false);
      return error_of(r);
    };
  };
  expect_refused(conv(999), d, "Nothing selected.");
  expect_refused(conv(line), d, "Only fills turn into outlines.");
  expect_refused(conv(empty), d, "This fill has no outline to convert.");
}

// Both conversions keep the object's id and replace its shape. The nodes of a closed path become
// the single ring unchanged, even with two nodes that enclose no area.
TEST(ToArea, ClosedOutlinesAndColumnsBecomeFills) {
  design::Design d;
  const auto two = add_polyline(d, {{0, 0}, {10, 0}}, true);
  lettering::FontCache fonts;
  auto r = ops::to_area(d, two, fonts);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::vector<std::uint64_t>{two});
  const auto* a = d.objects[0].shape.get_if<design::Area>();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->rings.size(), 1u);
  EXPECT_EQ(anchors(a->rings[0]), (std::vector<Pt>{{0, 0}, {10, 0}}));
  EXPECT_EQ(d.objects[0].style, Style::Tatami);

  const auto col = d.add(design::Column{design::geometry::corners({{0, 0}, {10, 0}}),
                                        design::geometry::corners({{0, 4}, {10, 4}}), {}},
                         Style::Satin, 0);
  r = ops::to_area(d, col, fonts);
  ASSERT_TRUE(r.has_value());
  const auto* ca = d.find(col)->shape.get_if<design::Area>();
  ASSERT_TRUE(ca);
  ASSERT_EQ(ca->rings.size(), 1u);
  // The two rails join into one ring, so two left nodes and two right nodes make four.
  EXPECT_EQ(ca->rings[0].size(), 4u);
}

// A shape that is already a fill is refused like an open line, not passed through as a success.
TEST(ToArea, Refusals) {
  design::Design d;
  const auto line = add_polyline(d, {{0, 0}, {1, 0}});
  const auto fill = ops_test::add_square(d, 0, 0, 5);
  const auto stitches = d.add(design::Stitches{{{{0, 0}, design::ManualCmd::Jump}}}, Style::Run, 0);
  design::Lettering l;
  // Lettering is an accepted kind, but spaces yield no outlines, so it gets a sentence of its own.
  l.text = "   ";
  const auto text = d.add(design::Text{l}, Style::SatinFill, 0);
  auto conv = [](std::uint64_t id) {
    return [=](design::Design& dd) {
      lettering::FontCache fonts;
      const auto r = ops::to_area(dd, id, fonts);
      return error_of(r);
    };
  };
  const std::string only = "Only closed outlines, columns and lettering can become fills.";
  expect_refused(conv(999), d, "Nothing selected.");
  expect_refused(conv(line), d, only);
  expect_refused(conv(fill), d, only);
  expect_refused(conv(stitches), d, only);
  expect_refused(conv(text), d, "This lettering has no letters to convert.");
}

// The node counts fit a spacing of 2 mm held between 6 and 30 intervals, with one more node than
// intervals. A length of 24 gives 12 intervals and 13 nodes; 120 would need 60 but stops at 30,
// giving 31 nodes; 6 would need 3 but is raised to 6, giving 7.
TEST(ToColumn, SamplesTheLineIntoSmoothRails) {
  struct Case {
    double length;
    std::size_t nodes;
  };
  for (const auto& c : {Case{120, 31}, Case{6, 7}, Case{24, 13}}) {
    design::Design d;
    const auto id = add_polyline(d, {{0, 0}, {c.length, 0}});
    // A copy taken before the conversion, because the object is edited in place. The style changes
    // to satin while the parameters must stay equal, and the width is needed below to place the
    // rail.
    const auto before = d.find(id)->params;
    ASSERT_TRUE(ops::to_column(d, id).has_value());
    const auto& o = *d.find(id);
    const auto* col = o.shape.get_if<design::Column>();
    ASSERT_TRUE(col);
    EXPECT_EQ(col->left.size(), c.nodes) << c.length;
    EXPECT_EQ(col->right.size(), c.nodes) << c.length;
    EXPECT_TRUE(col->rungs.empty());
    EXPECT_EQ(o.style, Style::Satin);
    EXPECT_EQ(o.params, before);
    for (const auto& n : col->left) {
      EXPECT_EQ(n.kind, NodeKind::Smooth);
      EXPECT_FALSE(n.h_in || n.h_out);
      // The line runs along y = 0 towards positive x, so the left rail lies at half the width on
      // the positive side.
      EXPECT_NEAR(n.p.y, before.width / 2, 1e-9);  // no pull compensation
    }
  }
  // A line of almost no length has nothing to sample. The conversion still succeeds, but the
  // column comes back with an empty rail, so callers cannot assume that success means there are
  // nodes.
  design::Design d;
  const auto tiny = add_polyline(d, {{0, 0}, {1e-7, 0}});
  ASSERT_TRUE(ops::to_column(d, tiny).has_value());
  EXPECT_TRUE(d.find(tiny)->shape.get_if<design::Column>()->left.empty());
}

// A closed outline is a path too, so being a path is not enough: it must also be open.
TEST(ToColumn, Refusals) {
  design::Design d;
  const auto closed = add_polyline(d, {{0, 0}, {10, 0}, {10, 10}}, true);
  const auto fill = ops_test::add_square(d, 0, 0, 5);
  auto conv = [](std::uint64_t id) {
    return [=](design::Design& dd) {
      const auto r = ops::to_column(dd, id);
      return error_of(r);
    };
  };
  expect_refused(conv(999), d, "Nothing selected.");
  expect_refused(conv(closed), d, "Only open satin lines become columns.");
  expect_refused(conv(fill), d, "Only open satin lines become columns.");
}

// Turns the generated stitches into a fixed list. The 5 mm line becomes a jump to its start, then
// stitches at 2.5 and 5. The result is stored as the object's shape, not as a manual edit, so the
// manual field stays empty.
TEST(ToStitches, FreezesGeneratedStitches) {
  design::Design d;
  const auto id = add_polyline(d, {{0, 0}, {5, 0}});
  d.find(id)->spec = shapes::ShapeSpec{};
  lettering::FontCache fonts;
  ASSERT_TRUE(ops::to_stitches(d, id, fonts).has_value());
  const auto& o = *d.find(id);
  const auto* s = o.shape.get_if<design::Stitches>();
  ASSERT_TRUE(s);
  using design::ManualCmd;
  EXPECT_EQ(s->pts, (std::vector<design::ManualStitch>{
                        {{0, 0}, ManualCmd::Jump}, {{2.5, 0}, ManualCmd::Stitch}, {{5, 0}, ManualCmd::Stitch}}));
  EXPECT_EQ(o.style, Style::Run);
  EXPECT_FALSE(o.spec);
  EXPECT_FALSE(o.manual);
  // The frozen object sews the same stitches.
  stitch::ensure_cache(d, fonts);
  // The cache must be filled before the plan is assembled from the design. Calling value() on a
  // failed assembly throws, which also fails the test.
  EXPECT_TRUE(stitch_test::check_plan(stitch::plan::assemble(d, d.sewing).value()));
}

TEST(ToStitches, Refusals) {
  design::Design d;
  // A zigzag line of 0.05 mm is too short to produce stitches. It is refused, so the object keeps
  // its shape instead of becoming an empty stitch list.
  const auto nothing = d.add(design::Path{design::geometry::corners({{0, 0}, {0.05, 0}}), false}, Style::Zigzag, 0);
  auto conv = [](std::uint64_t id) {
    return [=](design::Design& dd) {
      lettering::FontCache fonts;
      const auto r = ops::to_stitches(dd, id, fonts);
      return error_of(r);
    };
  };
  expect_refused(conv(999), d, "Nothing selected.");
  expect_refused(conv(nothing), d, "This object has no stitches yet.");
}

// A missing id, an object of the wrong kind and lettering without letters each get a different
// sentence.
TEST(TextToObjects, Refusals) {
  design::Design d;
  const auto line = add_polyline(d, {{0, 0}, {1, 0}});
  design::Lettering l;
  const auto text = d.add(design::Text{l}, Style::Satin, 0);
  auto conv = [](std::uint64_t id) {
    return [=](design::Design& dd) {
      lettering::FontCache fonts;
      const auto r = ops::text_to_objects(dd, id, fonts);
      return error_of(r);
    };
  };
  expect_refused(conv(999), d, "Nothing selected.");
  expect_refused(conv(line), d, "Select lettering first.");
  // Lettering that lays out to no letters is kept, and no group number is used up.
  expect_refused(conv(text), d, "This lettering has no letters to convert.");
}

// Every conversion that gives an object a new shape drops the hand-edited
// stitches and the parametric shape of the old one; otherwise the converted
// object would go on sewing the old stitches.
TEST(ShapeConversions, NewShapesDropHandEditedStitchesAndSpec) {
  // Pairs a way to build an object with the conversion to run on it, under one common signature,
  // so the loop below can treat them alike.
  struct Case {
    const char* name;
    std::function<std::uint64_t(design::Design&)> add;
    std::function<std::expected<std::vector<std::uint64_t>, std::string>(design::Design&, std::uint64_t)> convert;
  };
  // Shared by the conversions and by the stitch generation further down. Two of the lambdas
  // capture it by reference, so it must be declared before the table and outlive it.
  lettering::FontCache fonts;
  const Case cases[] = {
      {"fill to outlines",
       [](design::Design& d) { return ops_test::add_square(d, 0, 0, 10); },
       [](design::Design& d, std::uint64_t id) { return ops::to_outlines(d, id, true); }},
      {"closed outline to fill",
       [](design::Design& d) { return add_polyline(d, {{0, 0}, {10, 0}, {10, 10}}, true); },
       [&](design::Design& d, std::uint64_t id) { return ops::to_area(d, id, fonts); }},
      {"column to fill",
       [](design::Design& d) {
         return d.add(design::Column{design::geometry::corners({{0, 0}, {10, 0}}),
                                     design::geometry::corners({{0, 4}, {10, 4}}), {}},
                      Style::Satin, 0);
       },
       [&](design::Design& d, std::uint64_t id) { return ops::to_area(d, id, fonts); }},
      {"line to column",
       [](design::Design& d) { return add_polyline(d, {{0, 0}, {20, 0}}); },
       [](design::Design& d, std::uint64_t id) -> std::expected<std::vector<std::uint64_t>, std::string> {
         // This operation returns a single id, so it is wrapped in a list to match the others, and
         // an error is passed on unchanged.
         auto r = ops::to_column(d, id);
         if (!r) return std::unexpected(r.error());
         return std::vector<std::uint64_t>{*r};
       }},
  };
  for (const Case& c : cases) {
    design::Design d;
    const auto id = c.add(d);
    // The shapes in the table stay within about 20 mm of the origin, so anything sewn near (90,
    // 90) can only come from these old stitches.
    d.find(id)->manual = std::vector<design::ManualStitch>{{{90, 90}, design::ManualCmd::Jump},
                                                           {{95, 90}, design::ManualCmd::Stitch}};
    d.find(id)->spec = shapes::ShapeSpec{};
    const auto r = c.convert(d, id);
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error();
    // Without this, an empty list would skip the loop below and the case would pass without
    // checking anything.
    ASSERT_FALSE(r->empty()) << c.name;
    for (const auto made : *r) {
      const auto* o = d.find(made);
      ASSERT_TRUE(o) << c.name;
      EXPECT_FALSE(o->manual) << c.name;
      EXPECT_FALSE(o->spec) << c.name;
    }
    // The old hand-placed stitches at (90, 90) are sewn nowhere.
    stitch::ensure_cache(d, fonts);
    const auto plan = stitch::plan::assemble(d, d.sewing).value();
    EXPECT_TRUE(stitch_test::check_plan(plan)) << c.name;
    for (const auto& s : plan.stitches) {
      // Plan coordinates are in tenths of a millimetre, so 90 mm is 900 and the limit of 890
      // leaves 1 mm of slack. The longest shape ends near 200. Jumps are left out because they sew
      // nothing.
      EXPECT_FALSE(s.cmd == stitch::Cmd::Stitch && s.x >= 890) << c.name;
    }
  }
}

}  // namespace
