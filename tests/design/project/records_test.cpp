/*
 * Checks the JSON form of designs, hoop lists and stitch parameters in both directions. Designs go
 * through a Writer to text and back through parse and design_from, and hand-written texts check
 * which looser forms are accepted and which exact message a refused one gives. Most design cases
 * start from one small valid text and add keys to it, which works because the default parse lets
 * the last of a repeated key win. The hoop and parameter tests instead parse with
 * reject_duplicates, where a repeated key is an error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "design/project/json_reader.hpp"
#include "design/project/records.hpp"
#include "sample_design.hpp"

namespace pj = design::project::json;
using design::Design;

namespace {

// Each call builds its own Writer, so the indented and compact texts of one design never share a
// buffer.
std::string write_design(const Design& d, bool indented) {
  pj::Writer w(indented);
  pj::write_design(w, d);
  return w.take();
}

// Syntax errors from parse and record errors from design_from leave through the same error string,
// so a caller compares one message whichever stage failed. The parse options stay at their
// defaults here, because the texts built by doc may repeat a key.
std::expected<Design, std::string> read_design(std::string_view text) {
  auto v = pj::parse(text);
  if (!v) return std::unexpected(v.error());
  return pj::design_from(*v);
}

// A valid design text with one object; the markers are replaced by the cases.
std::string doc(std::string object_fields = R"("shape": {"Path": {"nodes": [], "closed": false}})",
                std::string design_fields = "") {
  // object_fields lands inside the single object after its color, and design_fields after next_id.
  // A case that passes "params" or "hoop" therefore repeats a key already present, and the later
  // one counts. Passing object_fields replaces the default empty path, so the argument must bring
  // its own "shape" unless the missing shape is the point of the case.
  return R"({"name": "d", "objects": [{"id": 1, "name": "o", "style": "Run", "params": {}, "color": 0, )" +
         object_fields + R"(}], "threads": [{"name": "t", "rgb": [1, 2, 3]}],
    "hoop": {"name": "h", "width": 100, "height": 100}, "next_id": 2)" +
         (design_fields.empty() ? "" : ", " + design_fields) + "}";
}

}  // namespace

// Two comparisons are made for each layout. Equal values show that reading lost nothing that the
// equality operator looks at, and equal text also catches a change in key order or number format
// that equality would not notice.
TEST(DesignJson, EveryRecordRoundTripsToTheSameText) {
  const Design d = design::project::testing::full_design();
  for (bool indented : {true, false}) {
    const std::string text = write_design(d, indented);
    // The error is printed by the assertion below, which also ends the test before an empty result
    // could be dereferenced.
    auto back = read_design(text);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, d);
    EXPECT_EQ(write_design(*back, indented), text);
  }
  // Both layouts differ only in white space.
  EXPECT_EQ(nlohmann::json::parse(write_design(d, true)), nlohmann::json::parse(write_design(d, false)));
}

// Pins down which absent values drop their key and which are written as null. Key order is part of
// the expectation, so adding or moving a field in the writer means updating these strings.
TEST(DesignJson, KeysLeftOutOrWrittenAsNull) {
  const Design d = design::project::testing::full_design();
  // ordered_json keeps keys in the order of the text. Plain nlohmann::json sorts them by name, and
  // the order checks below would then say nothing about the writer.
  const auto v = nlohmann::ordered_json::parse(write_design(d, false));
  // Every key is followed by a comma, the last one too, which is why each expected string ends in
  // a comma.
  auto keys = [](const nlohmann::ordered_json& o) {
    std::string s;
    for (auto it = o.begin(); it != o.end(); ++it) s += it.key() + ",";
    return s;
  };
  const auto& objs = v["objects"];
  // This object has a guide but no spec, so "guide" directly follows "group" and no "spec":null
  // stands between them.
  EXPECT_EQ(keys(objs[0]), "id,name,shape,style,params,color,visible,seq,group,guide,");
  // A guide that is present but empty is written as an empty array, which keeps it distinct from a
  // guide that is absent.
  EXPECT_EQ(objs[0]["guide"], nlohmann::ordered_json::array());
  EXPECT_EQ(keys(objs[1]), "id,name,shape,style,params,color,visible,seq,group,spec,");
  EXPECT_EQ(objs[1]["spec"].dump(), R"({"kind":"Star","sides":6,"points":5,"inner":0.5,"curved":true})");
  // Without a group the key disappears as well, leaving "seq" as the last key of the object.
  EXPECT_EQ(keys(objs[3]), "id,name,shape,style,params,color,visible,seq,");
  EXPECT_EQ(keys(objs[3]["shape"]["Column"]), "left,right,");
  EXPECT_EQ(keys(objs[2]["shape"]["Column"]), "left,right,rungs,");
  // A node writes its kind and its two handles only when they carry something: the first node is
  // just a point, the second has all four keys, and the third keeps one handle without its partner
  // or a kind. The reader turns a lone "p" back into a corner node.
  EXPECT_EQ(keys(objs[0]["shape"]["Path"]["nodes"][0]), "p,");
  EXPECT_EQ(keys(objs[0]["shape"]["Path"]["nodes"][1]), "p,kind,h_in,h_out,");
  EXPECT_EQ(keys(objs[0]["shape"]["Path"]["nodes"][2]), "p,h_in,");
  EXPECT_EQ(keys(objs[4]["shape"]["Text"]),
            "text,origin,height,letter_spacing,line_spacing,rotation,font,align,baseline,kerning,glyphs,");
  // A baseline that carries data becomes an object with the variant name as its one key, the same
  // shape that the reader demands for `Arc`.
  EXPECT_EQ(objs[4]["shape"]["Text"]["baseline"].dump(), R"({"Arc":{"radius":60.0,"inside":true}})");
  EXPECT_EQ(keys(objs[5]["shape"]["Text"]),
            "text,origin,height,letter_spacing,line_spacing,rotation,font,align,baseline,kerning,");
  // Unlike group or guide, a missing font keeps its key and is written as null. The reader takes
  // both null and a missing key as no font.
  EXPECT_TRUE(objs[5]["shape"]["Text"]["font"].is_null());
  // An empty "pts" still has to be written, because reading Stitches without that key fails with a
  // missing field error.
  EXPECT_EQ(objs[7]["shape"].dump(), R"({"Stitches":{"pts":[]}})");
  // Sequencing settings are written in full even when they hold defaults, with null for the absent
  // entry and exit points.
  EXPECT_EQ(objs[3]["seq"].dump(),
            R"({"tie_in":"Small","tie_off":"Small","trim":"Auto","travel":"Auto","stop_after":false,"entry":null,"exit":null,"locked":false,"branch":false})");
  // row_shift stands between angle and overlap only when it is not zero.
  EXPECT_NE(objs[0]["params"].dump().find(R"("angle":45.0,"row_shift":0.5,"overlap":0.0)"), std::string::npos);
  // This object has no row shift, so angle and overlap are direct neighbours in the text.
  EXPECT_NE(objs[3]["params"].dump().find(R"("angle":45.0,"overlap":0.0)"), std::string::npos);
  EXPECT_EQ(keys(v), "name,objects,threads,hoop,backdrop,fabric,info,sewing,next_id,");
  EXPECT_EQ(v["backdrop"].dump(), R"({"path":"/art/logo.png","center":{"x":1.0,"y":2.0},"width_mm":80.0,"opacity":0.35,"visible":false})");
  // A design without a backdrop keeps the key with a null value. Positional reading also has a
  // place for it, where null again means none.
  Design no_backdrop = d;
  no_backdrop.backdrop.reset();
  EXPECT_TRUE(nlohmann::json::parse(write_design(no_backdrop, false))["backdrop"].is_null());
}

// Negative zero compares equal to 0.0 although its sign bit is set, so it counts as no shift. A
// test on the bits or on the printed number would write the key and change the text of such a
// design.
TEST(DesignJson, NegativeZeroRowShiftIsLeftOut) {
  Design d;
  design::EmbObject o;
  o.shape = design::Path{};
  o.params.row_shift = -0.0;
  d.objects.push_back(o);
  EXPECT_EQ(write_design(d, false).find("row_shift"), std::string::npos);
}

// Leaves out each key that has a default, at the level of the design, the thread, the object, the
// lettering and the glyph, and checks the value that takes its place.
TEST(DesignJson, MissingKeysTakeTheirDefaults) {
  // line_spacing is missing here although the rotation after it is given. Only the keyed form
  // allows such a gap; a positional list must fill each place up to its last value.
  auto d = read_design(doc(R"("shape": {"Text": {"text": "A", "origin": [1, 2], "height": 10, "letter_spacing": 0, "rotation": 0,
     "glyphs": [{"index": 2, "dx": 1, "dy": 2}]}})"));
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->fabric, (design::Rgb{233, 230, 223}));
  EXPECT_EQ(d->info, design::Production{});
  EXPECT_EQ(d->sewing, design::params::Sewing{});
  EXPECT_FALSE(d->backdrop.has_value());
  EXPECT_EQ(d->hoop.shape, design::HoopShape::Rect);
  EXPECT_EQ(d->hoop.width, 100.0);
  // The thread in doc gives just a name and a color, so the two strings after the color become
  // empty and the last number becomes 0.
  EXPECT_EQ(d->threads[0], (design::Thread{"t", {1, 2, 3}, "", "", 0}));
  const auto& o = d->objects[0];
  EXPECT_TRUE(o.visible);
  EXPECT_EQ(o.seq, design::params::Seq{});
  EXPECT_EQ(o.params, design::params::Params{});
  // One expression covers the four optional fields: if a single one held a value, the whole
  // condition would be true and the check would fail.
  EXPECT_FALSE(o.group || o.spec || o.guide || o.manual);
  const auto& l = o.shape.get_if<design::Text>()->lettering;
  EXPECT_EQ(l.origin, (geom::Pt{1.0, 2.0}));
  // The default is 1.5, not zero, so texts that lack the key still get spaced lines.
  EXPECT_EQ(l.line_spacing, 1.5);
  EXPECT_FALSE(l.font.has_value());
  EXPECT_EQ(l.align, design::Align::Left);
  EXPECT_TRUE(std::holds_alternative<design::BaselineStraight>(l.baseline));
  EXPECT_TRUE(l.kerning);
  // The glyph gives three of its five values. The remaining two become 1.0 and 0.0, so a reader
  // that zeroed missing numbers would fail here.
  EXPECT_EQ(l.glyphs, (std::vector<design::GlyphAdjust>{{2, 1.0, 2.0, 1.0, 0.0}}));
}

// Covers input that the writer does not produce itself but the reader must take: object forms of
// plain variants, positional lists, explicit nulls, unknown keys and repeated keys.
TEST(DesignJson, AcceptedForms) {
  // name is printed only when reading fails. A failed expectation inside check is reported at its
  // own source line, which already identifies the case.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const Design&)> check;
  } cases[] = {
      {"unit variant as one-key object", doc(R"("shape": {"Path": {"nodes": [], "closed": false}})", R"("hoop": {"name": "h", "width": 1, "height": 2, "shape": {"Cap": null}})"),
       [](const Design& d) { EXPECT_EQ(d.hoop.shape, design::HoopShape::Cap); }},
      {"straight baseline as object", doc(R"("shape": {"Text": ["A", {"x": 0, "y": 0}, 10, 0, 1.5, 0, null, "Right", {"Straight": null}]})"),
       [](const Design& d) {
         // The nine positional values end at the baseline, so kerning and glyphs are left to their
         // defaults. `Right` is given as a plain string and `Straight` as an object holding null,
         // and both forms are valid for a variant without data.
         const auto& l = d.objects[0].shape.get_if<design::Text>()->lettering;
         EXPECT_EQ(l.align, design::Align::Right);
         EXPECT_TRUE(std::holds_alternative<design::BaselineStraight>(l.baseline));
       }},
      {"node forms", doc(R"("shape": {"Path": {"closed": true, "nodes": [{"p": {"x": 1, "y": 2}}, {"p": [1, 2], "kind": "Smooth", "h_in": null}, [[0, 0], "Corner", [1, 1]]]}})"),
       [](const Design& d) {
         // The three nodes mix forms: a point with x and y keys, a point as a pair inside a keyed
         // node, and a fully positional node whose third value is the incoming handle. An explicit
         // null for h_in reads the same as leaving it out.
         const auto& p = *d.objects[0].shape.get_if<design::Path>();
         EXPECT_TRUE(p.closed);
         EXPECT_EQ(p.nodes[0], design::geometry::Node::corner({1.0, 2.0}));
         EXPECT_EQ(p.nodes[1].kind, design::geometry::NodeKind::Smooth);
         EXPECT_FALSE(p.nodes[1].h_in || p.nodes[1].h_out);
         EXPECT_EQ(p.nodes[2].h_in, (geom::Pt{1, 1}));
       }},
      {"positional params and seq", doc(R"("shape": {"Path": {"nodes": [], "closed": false}}, "params": [3.0], "seq": ["Lock"], "spec": ["Star", 6, 5, 1, true])"),
       [](const Design& d) {
         // A short positional list fills fields from the front and leaves the rest alone: [3.0]
         // sets stitch_len while spacing stays 0.4, and ["Lock"] sets tie_in while tie_off stays
         // Small. The 1 in the spec shows that an integer is accepted where a floating-point
         // number is expected.
         const auto& o = d.objects[0];
         EXPECT_EQ(o.params.stitch_len, 3.0);
         EXPECT_EQ(o.params.spacing, 0.4);
         EXPECT_EQ(o.seq.tie_in, design::params::Tie::Lock);
         EXPECT_EQ(o.seq.tie_off, design::params::Tie::Small);
         EXPECT_EQ(o.spec, (shapes::ShapeSpec{shapes::ShapeKind::Star, 6, 5, 1.0, true}));
       }},
      {"style as one-key object and unknown keys", doc(R"("shape": {"Path": {"nodes": [], "closed": false, "x": {"deep": [1]}}}, "style": {"Satin": null}, "params": {"passes": 3, "fill_pattern": "Tatami", "applique": {"precut": true}}, "extra": {"a": [null]})", R"("unknown": {"b": 1})"),
       [](const Design& d) {
         // Unknown keys are skipped at the design, object, shape and parameter levels, whatever is
         // nested in them. Comparing the whole Params with one changed flag shows that they
         // altered nothing and that a partial applique object keeps its other defaults.
         const auto& o = d.objects[0];
         EXPECT_EQ(o.style, design::params::Style::Satin);
         design::params::Params expected;
         expected.applique.precut = true;
         EXPECT_EQ(o.params, expected);
       }},
      {"nulls for optional values", doc(R"("shape": {"Stitches": {"pts": [{"p": [0, 0], "cmd": "Stop"}]}}, "group": null, "spec": null, "guide": null, "manual": null, "params": {"width_end": null, "gradient": null, "blend": null}, "seq": {"entry": null, "exit": {"x": 1, "y": 2}})", R"("backdrop": null)"),
       [](const Design& d) {
         // For these optional fields null means absent. An empty array would not do for the guide,
         // since it reads as a guide that is present with no nodes.
         const auto& o = d.objects[0];
         EXPECT_FALSE(o.group || o.spec || o.guide || o.manual);
         EXPECT_EQ(o.seq.exit, (geom::Pt{1, 2}));
         EXPECT_EQ(o.shape.get_if<design::Stitches>()->pts[0].cmd, design::ManualCmd::Stop);
       }},
      {"last of a repeated key", R"({"name": "first", "name": "last", "objects": [], "threads": [], "hoop": ["h", 1, 2], "next_id": 0})",
       [](const Design& d) { EXPECT_EQ(d.name, "last"); }},
      {"design given positionally", R"(["p", [], [], ["h", 1, 2, "Round"], null, [1, 2, 3], [], [], 5])",
       [](const Design& d) {
         // The nine values follow the order in which the writer lists the keys: name, objects,
         // threads, hoop, backdrop, fabric, info, sewing, next_id. Changing that order would
         // change the meaning of positional texts.
         EXPECT_EQ(d.name, "p");
         EXPECT_EQ(d.hoop.shape, design::HoopShape::Round);
         EXPECT_EQ(d.next_id, 5u);
       }},
  };
  for (const auto& c : cases) {
    auto d = read_design(c.text);
    // A failed ASSERT returns from the whole test, so the cases after it do not run; going on
    // would dereference a result without a value.
    ASSERT_TRUE(d.has_value()) << c.name << ": " << d.error();
    c.check(*d);
  }
}

// A message is a reason followed by " at " and a path from the root, and a fault at the root has
// no path. A missing key names the record that lacks it, as in "missing field `closed` at
// objects[0].shape.Path", while a bad value names the field itself. Variant names such as Path or
// Arc are steps of the path too.
TEST(DesignJson, FailuresNameTheKey) {
  // Cases about other fields need a valid shape in front of them, because passing object_fields to
  // doc drops its default one.
  const std::string path_shape = R"("shape": {"Path": {"nodes": [], "closed": false}})";
  // The cases separate a wrong kind of value from a wrong amount. An integer field given 2.0 is an
  // "invalid type" even though the number is whole, while 256 in a field that ends at 255 is an
  // "invalid value". Variant names are case-sensitive, and a variant with data, such as Path, is
  // refused as a bare string.
  struct Case {
    // Lists that are too long go one past the limit. The params list runs through `Both`, its 24th
    // value, and the extra 0 makes 25; the seq list has 10 values where 9 is the most.
    std::string text;
    // The complete message, path included. For values given by position the path still uses the
    // key name: the ninth lettering value is reported as `.baseline`, not as an index.
    const char* error;
  } cases[] = {
      {"{}", "missing field `name`"},
      {R"({"name": "d", "objects": [], "threads": [], "hoop": ["h", 1, 2]})", "missing field `next_id`"},
      {R"({"name": "d", "objects": [], "threads": [], "next_id": 1})", "missing field `hoop`"},
      {"null", "invalid type: null, expected a design object or array"},
      {R"(["p", [], [], ["h", 1, 2], null, [1, 2, 3], [], []])", "invalid length 8, expected 9 values for a design"},
      {doc(R"("visible": true)"), "missing field `shape` at objects[0]"},
      {doc(path_shape + R"(, "color": 1.0)"), "invalid type: floating point `1.0`, expected a non-negative integer at objects[0].color"},
      {doc(R"("shape": "Path")"), "invalid type: string \"Path\", expected an object holding the data of `Path` at objects[0].shape"},
      {doc(R"("shape": {"Path": null})"), "invalid type: null, expected Path data object at objects[0].shape.Path"},
      {doc(R"("shape": {"Path": [[], false]})"), "invalid type: array, expected Path data object at objects[0].shape.Path"},
      {doc(R"("shape": {"Path": {"nodes": [], "closed": false}, "Area": {"rings": []}})"),
       "invalid value: object with 2 keys, expected an object with exactly one key at objects[0].shape"},
      {doc(R"("shape": {"Circle": {}})"),
       "unknown variant `Circle`, expected one of `Path`, `Area`, `Column`, `Text`, `Stitches` at objects[0].shape"},
      {doc(R"("shape": {"Path": {"nodes": []}})"), "missing field `closed` at objects[0].shape.Path"},
      {doc(R"("shape": {"Path": {"nodes": [{"p": [0, 0], "kind": "smooth"}], "closed": false}})"),
       "unknown variant `smooth`, expected one of `Corner`, `Smooth` at objects[0].shape.Path.nodes[0].kind"},
      {doc(R"("shape": {"Path": {"nodes": [{"p": [0, 0], "kind": null}], "closed": false}})"),
       "invalid type: null, expected one of `Corner`, `Smooth` at objects[0].shape.Path.nodes[0].kind"},
      {doc(R"("shape": {"Path": {"nodes": [{"kind": "Smooth"}], "closed": false}})"), "missing field `p` at objects[0].shape.Path.nodes[0]"},
      {doc(R"("shape": {"Path": {"nodes": [{"p": [0]}], "closed": false}})"),
       "invalid length 1, expected 2 values for a point at objects[0].shape.Path.nodes[0].p"},
      {doc(R"("shape": {"Column": {"left": [], "right": [], "rungs": [[[0, 0], [1, 1], [2, 2]]]}})"),
       "invalid length 3, expected 2 points in a rung at objects[0].shape.Column.rungs[0]"},
      {doc(R"("shape": {"Column": {"left": [], "right": [], "rungs": [[[0, 0]]]}})"),
       "invalid length 1, expected 2 points in a rung at objects[0].shape.Column.rungs[0]"},
      {doc(R"("shape": {"Text": {"text": "A", "origin": [0, 0], "height": 1, "letter_spacing": 0}})"),
       "missing field `rotation` at objects[0].shape.Text"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0]})"),
       "invalid length 6, expected 7 to 11 values for lettering at objects[0].shape.Text"},
      {doc(R"("shape": {"Text": null})"), "invalid type: null, expected lettering object or array at objects[0].shape.Text"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", "Arc"]})"),
       "invalid type: string \"Arc\", expected an object holding the data of `Arc` at objects[0].shape.Text.baseline"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", {"Arc": {"inside": true}}]})"),
       "missing field `radius` at objects[0].shape.Text.baseline.Arc"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Centre"]})"),
       "unknown variant `Centre`, expected one of `Left`, `Center`, `Right` at objects[0].shape.Text.align"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", "Straight", true, [{"index": -1, "dx": 0, "dy": 0}]]})"),
       "invalid value: integer `-1`, expected a non-negative integer at objects[0].shape.Text.glyphs[0].index"},
      {doc(R"("shape": {"Stitches": {"pts": [{"p": [0, 0], "cmd": "jump"}]}})"),
       "unknown variant `jump`, expected one of `Stitch`, `Jump`, `Trim`, `Stop` at objects[0].shape.Stitches.pts[0].cmd"},
      {doc(R"("shape": {"Stitches": {}})"), "missing field `pts` at objects[0].shape.Stitches"},
      {doc(path_shape + R"(, "style": "satin")"),
       "unknown variant `satin`, expected one of `Run`, `Bean`, `Zigzag`, `Satin`, `Tatami`, `SatinFill`, `Contour`, `Guided`, `Motif`, `Stipple`, `Applique` at objects[0].style"},
      {doc(path_shape + R"(, "params": {"repeats": 256})"),
       "invalid value: integer `256`, expected an integer from 0 to 255 at objects[0].params.repeats"},
      {doc(path_shape + R"(, "params": {"repeats": 2.0})"),
       "invalid type: floating point `2.0`, expected an integer from 0 to 255 at objects[0].params.repeats"},
      {doc(path_shape + R"(, "params": {"width": null})"), "invalid type: null, expected a number at objects[0].params.width"},
      {doc(path_shape + R"(, "params": {"gradient": {"from": 1}})"), "missing field `to` at objects[0].params.gradient"},
      {doc(path_shape + R"(, "params": {"underlay": [{"kind": "Edge", "inset": 0, "spacing": 1, "stitch_len": 2}]})"),
       "missing field `angle` at objects[0].params.underlay[0]"},
      {doc(path_shape + R"(, "params": [1, 1, 3, 1, null, 1, 1, 1, 1, 1, true, "Blunt", 1, 0, 0, null, null, "Wave", 1, 1, false, {}, [], "Both", 0])"),
       "invalid length 25, expected 0 to 24 values for stitch parameters at objects[0].params"},
      {doc(path_shape + R"(, "seq": {"trim": "Jump"})"),
       "unknown variant `Jump`, expected one of `Auto`, `Always`, `Never` at objects[0].seq.trim"},
      {doc(path_shape + R"(, "seq": {"travel": "Never"})"),
       "unknown variant `Never`, expected one of `Auto`, `Jump` at objects[0].seq.travel"},
      {doc(path_shape + R"(, "seq": {"tie_in": "small"})"),
       "unknown variant `small`, expected one of `Off`, `Small`, `Lock` at objects[0].seq.tie_in"},
      {doc(path_shape + R"(, "seq": {"tie_in": {"Lock": 1}})"), "invalid type: integer `1`, expected null at objects[0].seq.tie_in.Lock"},
      {doc(path_shape + R"(, "seq": ["Off", "Off", "Auto", "Auto", false, null, null, false, false, false])"),
       "invalid length 10, expected 0 to 9 values for sequencing settings at objects[0].seq"},
      {doc(path_shape + R"(, "seq": null)"), "invalid type: null, expected sequencing settings object or array at objects[0].seq"},
      {doc(path_shape + R"(, "seq": {"entry": {"x": 1}})"), "missing field `y` at objects[0].seq.entry"},
      {doc(path_shape + R"(, "spec": {"kind": "Star", "sides": 300, "points": 5, "inner": 0.5, "curved": true})"),
       "invalid value: integer `300`, expected an integer from 0 to 255 at objects[0].spec.sides"},
      {doc(path_shape + R"(, "spec": {"kind": "Star", "sides": 5.5, "points": 5, "inner": 0.5, "curved": true})"),
       "invalid type: floating point `5.5`, expected an integer from 0 to 255 at objects[0].spec.sides"},
      {doc(path_shape + R"(, "spec": {"kind": "Star", "sides": 6, "points": 5, "inner": 0.5})"), "missing field `curved` at objects[0].spec"},
      {doc(path_shape, R"("sewing": {"ties": 1})"), "invalid type: integer `1`, expected a boolean at sewing.ties"},
      {doc(path_shape, R"("sewing": null)"), "invalid type: null, expected sewing settings object or array at sewing"},
      {doc(path_shape, R"("threads": [{"name": "t", "rgb": [1, 2]}])"),
       "invalid length 2, expected 3 values (red, green, blue) at threads[0].rgb"},
      {doc(path_shape, R"("threads": [{"name": "t", "rgb": [1, 2, 3], "needle": 256}])"),
       "invalid value: integer `256`, expected an integer from 0 to 255 at threads[0].needle"},
      {doc(path_shape, R"("hoop": {"name": "h", "width": 1, "height": 2, "shape": "rect"})"),
       "unknown variant `rect`, expected one of `Rect`, `Round`, `Cap` at hoop.shape"},
      {doc(path_shape, R"("backdrop": {"path": "a.png", "center": [0, 0], "width_mm": 10, "opacity": 0.5})"),
       "missing field `visible` at backdrop"},
      {doc(path_shape, R"("info": {"revision": 4294967296})"),
       "invalid value: integer `4294967296`, expected an integer from 0 to 4294967295 at info.revision"},
  };
  for (const auto& c : cases) {
    auto d = read_design(c.text);
    // error() may be called only when there is no value, so the test stops here if a bad text was
    // accepted.
    ASSERT_FALSE(d.has_value()) << c.text;
    EXPECT_EQ(d.error(), c.error) << c.text;
  }
}

// A hoop list is a document of its own with an array at the root. It is parsed with
// reject_duplicates, so it does not get the rule that the last repeated key wins.
TEST(HoopListJson, ReadFromTextRefusesRepeatedKeys) {
  pj::Writer w(true);
  std::vector<design::Hoop> hoops = {{"A", 100, 100, design::HoopShape::Round}, {"B", 126.5, 200, design::HoopShape::Rect}};
  pj::write_hoops(w, hoops);
  auto v = pj::parse(w.text(), {.reject_duplicates = true});
  ASSERT_TRUE(v.has_value());
  // An expected compares equal to a plain value only when it holds one, so a reading error fails
  // this check without a separate has_value test.
  EXPECT_EQ(pj::hoops_from(*v), hoops);

  pj::Writer empty(true);
  pj::write_hoops(empty, {});
  // Even the indented layout writes an empty list as two brackets with no line break between them.
  EXPECT_EQ(empty.text(), "[]");

  // The repeated key is refused by parse itself, before hoops_from sees anything, and the message
  // carries no path.
  auto dup = pj::parse(R"([{"name": "A", "name": "B", "width": 1, "height": 1}])", {.reject_duplicates = true});
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error(), "duplicate field `name`");
  auto missing = pj::parse(R"([{"name": "A", "height": 1}])", {.reject_duplicates = true});
  // The path begins with the index because the list is the root and no key stands before it.
  EXPECT_EQ(pj::hoops_from(*missing).error(), "missing field `width` at [0]");
}

// Reads stitch parameters as a document of their own, so error paths start at the parameter name
// instead of objects[0].params.
TEST(ParamsJson, ReadDirectlyFromText) {
  // The return type is spelled out because the two return statements have different types, from
  // which a lambda cannot deduce one.
  auto read = [](const char* text) -> std::expected<design::params::Params, std::string> {
    auto v = pj::parse(text, {.reject_duplicates = true});
    if (!v) return std::unexpected(v.error());
    return pj::params_from(*v);
  };
  // The empty object and the empty array give the same defaults, since a positional list may hold
  // as few as 0 values.
  EXPECT_EQ(read("{}"), design::params::Params{});
  EXPECT_EQ(read("[]"), design::params::Params{});
  design::params::Params longer;
  longer.stitch_len = 3.0;
  EXPECT_EQ(read("[3.0]"), longer);
  EXPECT_EQ(read(R"({"spacing": 1, "spacing": 2})").error(), "duplicate field `spacing`");
  EXPECT_EQ(pj::style_from(*pj::parse(R"({"Satin": null})")), design::params::Style::Satin);

  // Both layouts of every parameter record read back to the same values.
  design::params::Params p = design::params::Params::for_style(design::params::Style::Satin);
  // A gradient and a non-zero row_shift are set so that the optional parts of the text are
  // exercised; a zero shift would be left out and never read back.
  p.gradient = design::params::Gradient{0.25, 3.0};
  p.row_shift = 0.5;
  for (bool indented : {true, false}) {
    pj::Writer w(indented);
    pj::write_params(w, p);
    EXPECT_EQ(read(w.text().c_str()), p);
  }
}

// A blend share is written only when the object sews one thread's rows, so a
// whole blend keeps the text it had before shares, and older text reads whole.
TEST(ParamsJson, BlendShareRoundTripsAndOlderTextReadsWhole) {
  using design::params::BlendShare;
  // Uses the same strict reading as the test above, but takes a std::string because the texts here
  // come from the Writer.
  auto read = [](const std::string& text) -> std::expected<design::params::Params, std::string> {
    auto v = pj::parse(text, {.reject_duplicates = true});
    if (!v) return std::unexpected(v.error());
    return pj::params_from(*v);
  };
  design::params::Params p = design::params::Params::for_style(design::params::Style::Tatami);
  p.gradient = design::params::Gradient{0.4, 1.6};
  p.blend = 2;
  const struct {
    BlendShare share;
    const char* written;  // null: no key
  } cases[] = {{BlendShare::Both, nullptr}, {BlendShare::First, "First"}, {BlendShare::Second, "Second"}};
  // p is reused and only its share changes between cases, so a difference in the text comes from
  // the share alone.
  for (const auto& c : cases) {
    p.share = c.share;
    pj::Writer w(false);
    pj::write_params(w, p);
    const std::string text = w.take();
    // Parsing with the library shows what the text really contains. Reading it back with
    // params_from alone could not tell an omitted default from one that was written.
    const auto keys = nlohmann::json::parse(text);
    if (c.written) {
      EXPECT_EQ(keys.at("share"), c.written);
    } else {
      EXPECT_FALSE(keys.contains("share")) << text;
    }
    // For `Both` this also proves that the missing key reads back as `Both`.
    EXPECT_EQ(read(text), p) << text;
  }
  // This text stands for older data: blend and gradient are there, share is not. The gradient is
  // given as a pair, its positional form.
  EXPECT_EQ(read(R"({"blend": 2, "gradient": [0.4, 1.6]})")->share, BlendShare::Both);
  EXPECT_EQ(read(R"({"share": "Half"})").error(), "unknown variant `Half`, expected one of `Both`, `First`, `Second` at share");
  EXPECT_FALSE(read(R"({"share": 1})").has_value());
  // Null is not a way to ask for the default here; the key has to be left out.
  EXPECT_FALSE(read(R"({"share": null})").has_value());
}

// Every record in its positional form: the fewest values, the most, and one too many or too few.
TEST(DesignJson, PositionalFormsOfEveryRecord) {
  // Passed to doc in front of the parameter and spec cases, and alone where only design fields
  // vary.
  const std::string path_shape = R"("shape": {"Path": {"nodes": [], "closed": false}})";
  // These cases sit at or near the limits of each record. Where a list is cut short, the check
  // also covers the defaults that fill the missing places.
  struct Good {
    std::string text;
    std::function<void(const Design&)> check;
  } good[] = {
      {doc(path_shape, R"("threads": [["n", [1, 2, 3]]])"),
       [](const Design& d) { EXPECT_EQ(d.threads[0], (design::Thread{"n", {1, 2, 3}, "", "", 0})); }},
      {doc(path_shape, R"("threads": [["n", [1, 2, 3], "c", "b", 4]])"),
       [](const Design& d) { EXPECT_EQ(d.threads[0], (design::Thread{"n", {1, 2, 3}, "c", "b", 4})); }},
      // "-0" is zero, not a negative integer.
      {doc(path_shape, R"("threads": [["n", [-0, 2, 3], "c", "b", -0]])"),
       [](const Design& d) { EXPECT_EQ(d.threads[0], (design::Thread{"n", {0, 2, 3}, "c", "b", 0})); }},
      {doc(path_shape, R"("backdrop": ["p.png", [1, 2], 10, 0.5, false])"),
       [](const Design& d) { EXPECT_EQ(d.backdrop, (design::Backdrop{"p.png", {1, 2}, 10, 0.5f, false})); }},
      {doc(path_shape, R"("info": [])"), [](const Design& d) { EXPECT_EQ(d.info, design::Production{}); }},
      {doc(path_shape, R"("info": [5, "n"])"),
       [](const Design& d) { EXPECT_EQ(d.info, (design::Production{5, "n", "", "", "", 0})); }},
      {doc(path_shape, R"("sewing": [1])"),
       [](const Design& d) {
         // The one value goes to trim_len, and the other settings must match a default Sewing.
         design::params::Sewing s;
         s.trim_len = 1.0;
         EXPECT_EQ(d.sewing, s);
       }},
      {R"({"name": "d", "threads": [], "hoop": ["h", 1, 2], "next_id": 1,
          "objects": [[1, "o", {"Stitches": {"pts": [[[1, 2], "Jump"]]}}, "Run", [], 0]]})",
       [](const Design& d) {
         // Six values, up to the color, are the fewest an object may have, so visibility and
         // sequencing fall back to their defaults. The whole design is spelled out because doc can
         // only add keys to an object that is already keyed.
         const auto& o = d.objects[0];
         EXPECT_TRUE(o.visible);
         EXPECT_EQ(o.seq, design::params::Seq{});
         EXPECT_EQ(o.shape.get_if<design::Stitches>()->pts, (std::vector<design::ManualStitch>{{{1, 2}, design::ManualCmd::Jump}}));
       }},
      {R"({"name": "d", "threads": [], "hoop": ["h", 1, 2], "next_id": 1,
          "objects": [[1, "o", {"Path": {"nodes": [], "closed": false}}, "Run", [], 0, false, [], 3, null, [], null]]})",
       [](const Design& d) {
         // All twelve places are filled. The last four are group, spec, guide and manual, so 3
         // becomes the group, the nulls leave spec and manual absent, and [] gives a guide that
         // exists but is empty.
         const auto& o = d.objects[0];
         EXPECT_FALSE(o.visible);
         EXPECT_EQ(o.group, 3u);
         EXPECT_FALSE(o.spec || o.manual);
         EXPECT_EQ(o.guide, design::geometry::Nodes{});
       }},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, "F", "Left", "Straight", true, [[2, 0.5, -1]]]})"),
       [](const Design& d) {
         // The lettering uses its full eleven values, while the glyph inside it stops at the
         // minimum of three and takes 1.0 and 0.0 for the rest.
         const auto& l = d.objects[0].shape.get_if<design::Text>()->lettering;
         EXPECT_EQ(l.font, "F");
         EXPECT_EQ(l.glyphs, (std::vector<design::GlyphAdjust>{{2, 0.5, -1.0, 1.0, 0.0}}));
       }},
      {doc(path_shape + R"(, "params": [2.5, 1, 3, 3.5, null, 0.4, 0.2, 0, 6.5, 0.3, true, "Blunt", 45, 0.75, 0, [1, 2], 1, "Wave", 4, 1, false, [true], [["Fill", 0, 2, 90, 3]]])"),
       [](const Design& d) {
         // The list has 23 values and leaves out only the share. row_shift is the 14th, between
         // the angle 45 and the overlap 0; its place counts here even though the keyed text omits
         // a zero shift, so a positional list has to state it.
         const auto& p = d.objects[0].params;
         EXPECT_EQ(p.row_shift, 0.75);
         EXPECT_EQ(p.gradient, (design::params::Gradient{1, 2}));
         EXPECT_EQ(p.blend, 1u);
         // The applique list holds a single value, so at most one of these two flags comes from
         // the text and the other shows a default.
         EXPECT_TRUE(p.applique.precut);
         EXPECT_TRUE(p.applique.placement);
         EXPECT_EQ(p.underlay, (std::vector<design::params::UnderlayLayer>{{design::params::UnderlayKind::Fill, 0, 2, 90, 3}}));
       }},
  };
  for (const auto& c : good) {
    auto d = read_design(c.text);
    ASSERT_TRUE(d.has_value()) << c.text << ": " << d.error();
    c.check(*d);
  }

  // Most of these break a length limit by one: a thread takes 2 to 5 values, so lists of 1 and 6
  // are refused. The others cover records that have no positional form, such as Path, Area and
  // Arc, and variant objects that do not have exactly one key.
  struct Bad {
    std::string text;
    // Numbers are quoted as parsed, not as typed: the seed 1e3 counts as floating point because of
    // its exponent and appears as `1000.0`. The limit for thread_weight is 65535, so 65536 is the
    // first value refused.
    const char* error;
  } bad[] = {
      {doc(path_shape, R"("threads": [["n"]])"), "invalid length 1, expected 2 to 5 values for a thread at threads[0]"},
      {doc(path_shape, R"("threads": [["n", [1, 2, 3], "", "", 0, 1]])"), "invalid length 6, expected 2 to 5 values for a thread at threads[0]"},
      {doc(path_shape, R"("backdrop": ["p.png", [1, 2], 10, 0.5])"), "invalid length 4, expected 5 values for a backdrop at backdrop"},
      {doc(path_shape, R"("hoop": ["h", 1])"), "invalid length 2, expected 3 to 4 values for a hoop at hoop"},
      {doc(path_shape, R"("info": [0, "", "", "", "", 0, 0])"), "invalid length 7, expected 0 to 6 values for production notes at info"},
      {doc(path_shape, R"("sewing": [3, 12, true, true, 2, true, 1])"), "invalid length 7, expected 0 to 6 values for sewing settings at sewing"},
      {R"({"name": "d", "threads": [], "hoop": ["h", 1, 2], "next_id": 1, "objects": [[1, "o", {"Path": {"nodes": [], "closed": false}}, "Run", []]]})",
       "invalid length 5, expected 6 to 12 values for an object at objects[0]"},
      {doc(R"("shape": {"Path": {"nodes": [[]], "closed": false}})"), "invalid length 0, expected 1 to 4 values for a node at objects[0].shape.Path.nodes[0]"},
      {doc(R"("shape": {"Path": {"nodes": [[[0, 0], "Corner", null, null, null]], "closed": false}})"),
       "invalid length 5, expected 1 to 4 values for a node at objects[0].shape.Path.nodes[0]"},
      {doc(R"("shape": {"Stitches": {"pts": [[[0, 0]]]}})"), "invalid length 1, expected 2 values for a stitch at objects[0].shape.Stitches.pts[0]"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", "Straight", true, [[1, 0]]]})"),
       "invalid length 2, expected 3 to 5 values for a glyph adjustment at objects[0].shape.Text.glyphs[0]"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", "Straight", true, [], 1]})"),
       "invalid length 12, expected 7 to 11 values for lettering at objects[0].shape.Text"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", {"Arc": [40, true]}]})"),
       "invalid type: array, expected Arc data object at objects[0].shape.Text.baseline.Arc"},
      {doc(R"("shape": {"Area": [[]]})"), "invalid type: array, expected Area data object at objects[0].shape.Area"},
      {doc(path_shape + R"(, "spec": ["Star", 6, 5, 0.5])"), "invalid length 4, expected 5 values for a shape spec at objects[0].spec"},
      {doc(path_shape + R"(, "params": {"gradient": [1]})"), "invalid length 1, expected 2 values for a gradient at objects[0].params.gradient"},
      {doc(path_shape + R"(, "params": {"underlay": [["Edge", 0, 2, 0]]})"),
       "invalid length 4, expected 5 values for an underlay layer at objects[0].params.underlay[0]"},
      {doc(path_shape + R"(, "params": {"applique": [false, true, "Zigzag", 0.6, 1.2, 0, true, 3, false, 60, 1]})"),
       "invalid length 11, expected 0 to 10 values for applique settings at objects[0].params.applique"},
      {doc(path_shape, R"("hoop": {"name": "h", "width": 1, "height": 2, "shape": {"Rect": null, "Cap": null}})"),
       "invalid value: object with 2 keys, expected one of `Rect`, `Round`, `Cap` at hoop.shape"},
      {doc(path_shape, R"("hoop": {"name": "h", "width": 1, "height": 2, "shape": {}})"),
       "invalid value: object with 0 keys, expected one of `Rect`, `Round`, `Cap` at hoop.shape"},
      {doc(path_shape, R"("hoop": {"name": "h", "width": 1, "height": 2, "shape": 0})"),
       "invalid type: integer `0`, expected one of `Rect`, `Round`, `Cap` at hoop.shape"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", {"Straight": false}]})"),
       "invalid type: boolean `false`, expected null at objects[0].shape.Text.baseline.Straight"},
      {doc(R"("shape": {"Text": ["A", [0, 0], 1, 0, 1.5, 0, null, "Left", {"Curve": {}}]})"),
       "unknown variant `Curve`, expected one of `Straight`, `Arc` at objects[0].shape.Text.baseline"},
      {doc(R"("shape": {"Column": {"left": [], "right": [], "rungs": null}})"),
       "invalid type: null, expected an array at objects[0].shape.Column.rungs"},
      {doc(path_shape + R"(, "params": {"blend": -1})"),
       "invalid value: integer `-1`, expected a non-negative integer at objects[0].params.blend"},
      {doc(path_shape + R"(, "params": {"seed": 1e3})"),
       "invalid type: floating point `1000.0`, expected a non-negative integer at objects[0].params.seed"},
      {doc(path_shape, R"("info": {"thread_weight": 65536})"),
       "invalid value: integer `65536`, expected an integer from 0 to 65535 at info.thread_weight"},
  };
  for (const auto& c : bad) {
    auto d = read_design(c.text);
    // Prints the text, because these cases have no name to tell them apart.
    ASSERT_FALSE(d.has_value()) << c.text;
    EXPECT_EQ(d.error(), c.error) << c.text;
  }
}
