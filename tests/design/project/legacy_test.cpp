/*
 * Checks that version-1 design documents are upgraded to the present design model with their
 * values brought into range. Fixture documents go through load_fixture to dp::load, short inline
 * texts go straight to dp::load_text, and the result is compared with values written out here. The
 * earlier tests look at chosen fields; the two comparing whole objects build them with
 * base_params, expected_object and smooth, so a field left at its default is checked too. Object
 * counts are asserted before objects are indexed, because a failed load gives the test an empty
 * design and lets it run on.
 */
#include "design/project/legacy.hpp"

#include <gtest/gtest.h>

#include "design/project/project.hpp"
#include "temp_dir.hpp"

namespace dp = design::project;
using design::params::Style;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using design::geometry::NodeKind;

namespace {

// Loads a fixture by name and records a failure together with the loader's message. EXPECT does
// not stop the caller, which then gets a default Loaded with no objects, so a caller must assert
// the object count before it indexes.
dp::Loaded load_fixture(const char* name) {
  auto r = dp::load(dp::testing::fixture(name));
  EXPECT_TRUE(r.has_value()) << name << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : dp::Loaded{};
}

// Reduces a node list to its kinds, in order, so that corner and smooth flags can be compared
// without the coordinates.
std::vector<NodeKind> kinds(const design::geometry::Nodes& nodes) {
  std::vector<NodeKind> k;
  for (const auto& n : nodes) k.push_back(n.kind);
  return k;
}

}  // namespace

TEST(LegacyDocuments, RunningStitchesAndSatinLines) {
  const auto loaded = load_fixture("v1_lines.json");
  EXPECT_TRUE(loaded.upgraded);
  EXPECT_EQ(loaded.version, 1u);
  const auto& d = loaded.design;
  ASSERT_EQ(d.objects.size(), 7u);

  // Expected style and counts of the first six objects, in document order. Two things vary
  // independently: a run can have repeats 2 while bean stays 3, and a bean has repeats 1 with bean
  // 3, 5 or 9.
  struct Run {
    Style style;
    int repeats, bean;
  } runs[] = {{Style::Run, 1, 3}, {Style::Run, 1, 3}, {Style::Run, 2, 3}, {Style::Bean, 1, 3}, {Style::Bean, 1, 5}, {Style::Bean, 1, 9}};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& o = d.objects[i];
    EXPECT_EQ(o.style, runs[i].style) << o.name;
    EXPECT_EQ(o.params.repeats, runs[i].repeats) << o.name;
    EXPECT_EQ(o.params.bean, runs[i].bean) << o.name;
    EXPECT_TRUE(o.params.underlay.empty()) << o.name;  // running stitches never get underlay
    // These four values are the same for all six lines, so the upgrade has to carry them over
    // whatever style it picks.
    EXPECT_EQ(o.params.width, 3.5);
    EXPECT_EQ(o.params.stitch_len, 2.0);
    EXPECT_EQ(o.params.angle, 30.0);
    EXPECT_EQ(o.params.max_len, 7.0);
  }
  // The first two lines agree in style and counts and differ in this flag, so it has to come from
  // the stored shape and not from the style.
  EXPECT_TRUE(d.objects[0].shape.get_if<design::Path>()->closed);
  EXPECT_FALSE(d.objects[1].shape.get_if<design::Path>()->closed);

  const auto& satin = d.objects[6];
  const auto* path = satin.shape.get_if<design::Path>();
  // get_if gives null when the shape holds another alternative, so the test must stop here before
  // path is dereferenced.
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->closed);
  EXPECT_EQ(kinds(path->nodes), (std::vector<NodeKind>{NodeKind::Corner, NodeKind::Smooth, NodeKind::Corner}));
  // The smooth node comes without handles on either side; being smooth is expressed by its kind
  // alone.
  EXPECT_FALSE(path->nodes[1].h_in || path->nodes[1].h_out);
  EXPECT_EQ(satin.style, Style::Satin);
  EXPECT_EQ(satin.params.width, 5.0);
  EXPECT_EQ(satin.params.max_len, 2.0);  // 1.0 brought into range
  EXPECT_FALSE(satin.visible);
  EXPECT_EQ(satin.color, 1u);  // 5 clamped into the two-thread palette
  // Vector equality also fixes the layer order: centre, edge, zigzag. Edge and zigzag share 0.3
  // and 1.5, while the centre layer has 0.0 in place of 0.3.
  EXPECT_EQ(satin.params.underlay,
            (std::vector<UnderlayLayer>{{UnderlayKind::Center, 0.0, 1.5, 0.0, 2.0},
                                        {UnderlayKind::Edge, 0.3, 1.5, 0.0, 2.5},
                                        {UnderlayKind::Zigzag, 0.3, 1.5, 0.0, 2.5}}));

  EXPECT_EQ(d.threads, (std::vector<design::Thread>{{"Navy", {0, 0, 128}, "", "", 0}, {"Red", {200, 0, 0}, "1147", "", 2}}));
  EXPECT_EQ(d.fabric, (design::Rgb{233, 230, 223}));
  EXPECT_FALSE(d.backdrop.has_value());
  EXPECT_EQ(d.next_id, 8u);  // raised above the largest id
  // The sewing and production sections must equal default-constructed ones after the upgrade of
  // this document.
  EXPECT_EQ(d.sewing, design::params::Sewing{});
  EXPECT_EQ(d.info, design::Production{});
  for (const auto& o : d.objects) {
    EXPECT_EQ(o.seq, design::params::Seq{});
    // One check for three optional members: it fails as soon as one of them holds a value.
    EXPECT_FALSE(o.group || o.guide || o.manual);
  }
}

TEST(LegacyDocuments, FillsLetteringAndHandStitches) {
  const auto loaded = load_fixture("v1_shapes.json");
  const auto& d = loaded.design;
  ASSERT_EQ(d.objects.size(), 5u);
  // The palette must equal the default one as a whole, in number, order and contents of the
  // threads.
  EXPECT_EQ(d.threads, design::default_threads());
  EXPECT_EQ(d.fabric, (design::Rgb{1, 2, 3}));
  EXPECT_EQ(d.hoop.shape, design::HoopShape::Cap);
  EXPECT_EQ(d.next_id, 100u);

  const auto& fill = d.objects[0];
  const auto* area = fill.shape.get_if<design::Area>();
  ASSERT_NE(area, nullptr);
  // Asserted because both rings are indexed below. The rings have four and three nodes, and each
  // has its own sequence of kinds.
  ASSERT_EQ(area->rings.size(), 2u);
  EXPECT_EQ(kinds(area->rings[0]), (std::vector<NodeKind>{NodeKind::Corner, NodeKind::Corner, NodeKind::Corner, NodeKind::Smooth}));
  EXPECT_EQ(kinds(area->rings[1]), (std::vector<NodeKind>{NodeKind::Smooth, NodeKind::Corner, NodeKind::Corner}));
  EXPECT_EQ(fill.style, Style::SatinFill);
  // A fill gets an edge layer and a fill layer, both with 0.5 and 2.5. The fill layer alone has
  // the angle 90, and the last value differs too: 2.5 against 3.0.
  EXPECT_EQ(fill.params.underlay, (std::vector<UnderlayLayer>{{UnderlayKind::Edge, 0.5, 2.5, 0.0, 2.5},
                                                              {UnderlayKind::Fill, 0.5, 2.5, 90.0, 3.0}}));
  // Keys a version-1 object does not know are skipped.
  EXPECT_EQ(fill.seq, design::params::Seq{});
  EXPECT_FALSE(fill.group || fill.guide || fill.manual);
  // The shape description is kept for this object, although the sequence, group, guide and manual
  // data checked above stay empty.
  EXPECT_EQ(fill.spec, (shapes::ShapeSpec{shapes::ShapeKind::Rect, 4, 5, 0.5, false}));

  const auto& outline = d.objects[1];
  // Lettering can end up as an outline or as a fill. This object becomes a run and so has no
  // underlay; the other lettering object, at index 2, becomes a tatami fill.
  EXPECT_EQ(outline.style, Style::Run);
  EXPECT_TRUE(outline.params.underlay.empty());
  const auto& l = outline.shape.get_if<design::Text>()->lettering;
  EXPECT_EQ(l.text, "Hi");
  EXPECT_EQ(l.origin, (geom::Pt{1, 2}));
  EXPECT_EQ(l.height, 8.0);
  EXPECT_EQ(l.letter_spacing, 0.5);
  EXPECT_EQ(l.rotation, 10.0);
  EXPECT_EQ(l.line_spacing, 1.5);
  EXPECT_FALSE(l.font.has_value());
  EXPECT_EQ(l.align, design::Align::Left);
  // The baseline is a variant, so the test asks which alternative it holds; the straight one is
  // expected.
  EXPECT_TRUE(std::holds_alternative<design::BaselineStraight>(l.baseline));
  EXPECT_TRUE(l.kerning);
  EXPECT_TRUE(l.glyphs.empty());

  const auto& filled = d.objects[2];
  EXPECT_EQ(filled.style, Style::Tatami);
  // The font is optional, and comparing it with a string also fails when it is empty, so no
  // separate has_value check is needed.
  EXPECT_EQ(filled.shape.get_if<design::Text>()->lettering.font, "Script");

  using design::ManualCmd;
  const auto& hand = d.objects[3];
  EXPECT_EQ(hand.style, Style::Run);
  EXPECT_TRUE(hand.params.underlay.empty());
  // Two separate runs of points become one list in which each run begins with a jump: jump to
  // (0,0), stitches at (1,0) and (2,0), then jump to (5,5) and a stitch at (6,5). Without the
  // second jump the two runs would be sewn together.
  EXPECT_EQ(hand.shape.get_if<design::Stitches>()->pts,
            (std::vector<design::ManualStitch>{{{0, 0}, ManualCmd::Jump},
                                               {{1, 0}, ManualCmd::Stitch},
                                               {{2, 0}, ManualCmd::Stitch},
                                               {{5, 5}, ManualCmd::Jump},
                                               {{6, 5}, ManualCmd::Stitch}}));
  // An object without points stays in the design with an empty list; it is not dropped, which
  // would shift the indexes of later objects.
  EXPECT_TRUE(d.objects[4].shape.get_if<design::Stitches>()->pts.empty());
}

TEST(LegacyDocuments, TopLevelArray) {
  // The whole document may be an array instead of an object with named keys. The values checked
  // here then depend on their positions alone.
  const auto loaded = load_fixture("v1_array.json");
  EXPECT_EQ(loaded.version, 1u);
  EXPECT_EQ(loaded.design.name, "Array");
  EXPECT_EQ(loaded.design.hoop.shape, design::HoopShape::Round);
  EXPECT_EQ(loaded.design.fabric, (design::Rgb{9, 9, 9}));
  EXPECT_EQ(loaded.design.next_id, 4u);
}

TEST(LegacyDocuments, Refusals) {
  // A null code is refused as a wrong type; it is not treated like an empty string.
  const std::string thread_null_code =
      R"({"name": "n", "objects": [], "threads": [{"name": "t", "rgb": [1, 2, 3], "code": null}], "hoop": ["h", 1, 1], "next_id": 1})";
  // The shape is just the string "Run", without the data that has to go with it, so the error must
  // point at objects[0].shape.
  const std::string bare_shape =
      R"({"name": "n", "threads": [], "hoop": ["h", 1, 1], "next_id": 1, "objects": [{"id": 1, "name": "o", "color": 0, "shape": "Run",
          "params": [1, 1, 1, 1, 1, "Tatami", 1, [true, true, true, true, 1, 1]]}]})";
  // Messages are compared in full, including the path to the offending value, so a change of
  // wording in the loader has to be repeated here.
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"{}", "not a Velmora project (missing field `name`)"},
      {"3", "not a Velmora project (invalid type: integer `3`, expected a version-1 design object or array)"},
      {thread_null_code, "not a Velmora project (invalid type: null, expected a string at threads[0].code)"},
      {bare_shape,
       "not a Velmora project (invalid type: string \"Run\", expected an object holding the data of `Run` at objects[0].shape)"},
      {R"({"format": 3, "name": "n", "objects": [], "threads": [], "hoop": ["h", 1, 1]})", "not a Velmora project (missing field `next_id`)"},
  };
  for (const auto& c : cases) {
    auto r = dp::load_text(c.text);
    // Reading error() is allowed only when there is no value, so a text that loads by mistake must
    // end the test at this point.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  // A "format" that is a number makes the document a version-1 one, read normally when it has the keys.
  auto ok = dp::load_text(R"({"format": 3, "name": "n", "objects": [], "threads": [], "hoop": ["h", 1, 1], "next_id": 1})");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->version, 1u);
}

namespace {

using design::geometry::Node;

// Fills in five settings and leaves the others at their defaults for the caller to change. All
// five arguments are doubles, so swapping two of them still compiles; keep to the order stitch
// length, spacing, angle, pull compensation, maximum length.
design::params::Params base_params(double stitch_len, double spacing, double angle, double pull_comp, double max_len) {
  design::params::Params p;
  p.stitch_len = stitch_len;
  p.spacing = spacing;
  p.angle = angle;
  p.pull_comp = pull_comp;
  p.max_len = max_len;
  return p;
}

// Builds the object a migration must produce. Members not set here, such as seq, group, guide,
// manual and spec, keep their defaults, so comparing whole objects also proves that the upgrade
// put nothing into them.
design::EmbObject expected_object(std::uint64_t id, const char* name, design::Shape shape, Style style,
                                  design::params::Params params, std::size_t color, bool visible = true) {
  design::EmbObject o;
  o.id = id;
  o.name = name;
  o.shape = std::move(shape);
  o.style = style;
  o.params = std::move(params);
  o.color = color;
  o.visible = visible;
  return o;
}

// A smooth node with no handle on either side, the form in which the upgrade delivers smooth
// points.
Node smooth(geom::Pt p) { return Node{p, NodeKind::Smooth, std::nullopt, std::nullopt}; }

}  // namespace

// Every migrated object compared whole with the object it must become.
TEST(LegacyDocuments, FillPatternsRecordFormsAndSkippedKeys) {
  const auto loaded = load_fixture("v1_fills.json");
  const auto& d = loaded.design;
  EXPECT_EQ(d.name, "Fills");
  EXPECT_EQ(d.threads, (std::vector<design::Thread>{{"Gold", {255, 215, 0}, "", "", 0}, {"Teal", {0, 128, 128}, "C-7", "", 9}}));
  EXPECT_EQ(d.hoop, (design::Hoop{"Big", 200, 300, design::HoopShape::Rect}));
  EXPECT_EQ(d.backdrop, (design::Backdrop{"photo.jpg", {5, 6}, 90, 0.5f, true}));
  EXPECT_EQ(d.fabric, (design::Rgb{233, 230, 223}));
  EXPECT_EQ(d.info, design::Production{});
  EXPECT_EQ(d.sewing, design::params::Sewing{});
  EXPECT_EQ(d.next_id, 50u);
  ASSERT_EQ(d.objects.size(), 4u);

  // Flags run on through the rings; an empty ring uses none; flags past the last point are unused.
  auto fill = base_params(3.5, 0.45, -30, 0.25, 8);
  fill.repeats = 2;
  // Both layers take the same 0.6 and 2.2, so one pair of stored settings has to reach each layer
  // that is switched on.
  fill.underlay = {{UnderlayKind::Edge, 0.6, 2.2, 0.0, 2.5}, {UnderlayKind::Fill, 0.6, 2.2, 90.0, 3.0}};
  auto text_params = base_params(2.5, 0.4, 0, 0.2, 7);
  text_params.underlay = {{UnderlayKind::Edge, 0.4, 2.0, 0.0, 2.5}, {UnderlayKind::Fill, 0.4, 2.0, 90.0, 3.0}};
  // Five members are set; font, alignment, baseline, kerning and the rest stay at their defaults
  // and are compared along with them.
  design::Lettering l;
  l.text = "Ab";
  l.origin = {3, 4};
  l.height = 15;
  l.letter_spacing = 1;
  l.rotation = 0;
  auto satin = base_params(2.5, 0.3, 0, 0.2, 7);
  satin.width = 15.0;  // 20 brought into range
  satin.underlay = {{UnderlayKind::Center, 0.0, 1.8, 0.0, 2.0}};
  auto bean = base_params(2.5, 0.4, 0, 0.2, 7);
  bean.bean = 9;  // 200 brought into range

  design::EmbObject text = expected_object(21, "filled satin text", design::Text{l}, Style::SatinFill, text_params, 0, false);
  // expected_object has no parameter for the shape description, so it is added afterwards. The
  // other three expected objects keep the default one.
  text.spec = shapes::ShapeSpec{shapes::ShapeKind::Polygon, 5, 5, 0.5, false};
  // The area shows how flags run on: its rings have 4, 0 and 3 points, so the third ring starts at
  // the fifth flag and reads smooth, corner, smooth. Starting over at the first flag would give
  // smooth, corner, corner and make (3,3) a corner. The repeated end point (0,0) of the first ring
  // stays a node of its own.
  const design::EmbObject expected[] = {
      expected_object(20, "tatami fill",
                      design::Area{{{smooth({0, 0}), Node::corner({10, 0}), Node::corner({10, 10}), Node::corner({0, 0})},
                                    {},
                                    {smooth({2, 2}), Node::corner({3, 2}), smooth({3, 3})}}},
                      Style::Tatami, fill, 1),
      text,
      expected_object(22, "wide satin", design::Path{{Node::corner({0, 0}), Node::corner({10, 0})}, false}, Style::Satin,
                      satin, 0),
      expected_object(23, "bean", design::Path{{}, false}, Style::Bean, bean, 0),
  };
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(d.objects[i], expected[i]) << expected[i].name;
}

TEST(LegacyDocuments, FilledLetteringAndSatinFlags) {
  const auto loaded = load_fixture("v1_text.json");
  const auto& d = loaded.design;
  EXPECT_TRUE(loaded.upgraded);
  EXPECT_EQ(loaded.version, 1u);
  EXPECT_EQ(d.threads, design::default_threads());
  EXPECT_EQ(d.hoop.shape, design::HoopShape::Round);
  EXPECT_EQ(d.next_id, 3u);
  ASSERT_EQ(d.objects.size(), 2u);

  // Unlike the lettering in the previous test, this one names a font, which must arrive in the
  // optional member.
  design::Lettering l;
  l.text = "Z";
  l.origin = {0, 0};
  l.height = 9;
  l.letter_spacing = 0.5;
  l.rotation = -5;
  l.font = "Block";
  auto tatami = base_params(3.0, 0.4, 45, 0.2, 7);
  tatami.underlay = {{UnderlayKind::Fill, 0.3, 2.0, 90.0, 3.0}};  // centre walk and zigzag belong to satins
  // The maximum length has a range with both ends tested in this file: 20 becomes 12.1 here, and
  // 1.0 becomes 2.0 in the test of satin lines.
  auto satin = base_params(2.0, 0.4, 0, 0.2, 12.1);  // max_satin 20 brought into range
  satin.repeats = 2;
  // This is the lower end of the width range; the upper end, 15, is reached by the wide satin in
  // the previous test.
  satin.width = 0.3;  // 0.1 brought into range
  satin.underlay = {{UnderlayKind::Center, 0.0, 2.0, 0.0, 2.0}};
  const design::EmbObject expected[] = {
      expected_object(1, "tatami text", design::Text{l}, Style::Tatami, tatami, 4),
      expected_object(2, "satin line",
                      design::Path{{Node::corner({0, 0}), Node::corner({1, 1}), smooth({2, 0})}, false}, Style::Satin,
                      satin, 0),
  };
  // The loop bound must match both the expected array and the asserted object count. The name in
  // the message tells which object differs.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(d.objects[i], expected[i]) << expected[i].name;
}
