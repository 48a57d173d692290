// The writers' output compared byte for byte with document text written out
// by hand, for a design that holds every record, enum variant and escape.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "design/project/json_reader.hpp"
#include "design/project/project.hpp"
#include "design/project/records.hpp"

namespace pj = design::project::json;
using design::Design;
using design::EmbObject;
using design::geometry::Node;
using design::geometry::NodeKind;
namespace dparams = design::params;

namespace {

// The name holds a quotation mark, a backslash, every control character the
// writer spells out, two it writes as \u00XX, DEL, a solidus, non-ASCII text
// and the line separator U+2028 (all but the escapes written unchanged).
const std::string kName = "Q\"\\\x01\b\t\n\f\r\x1f\x7f/\xC3\xA9\xE2\x80\xA8\xE6\x97\xA5";
// The expected JSON form of the name, with its surrounding quotes. The raw part keeps each
// backslash as a character of the text; the ordinary literal after it is needed because a raw one
// would not turn \x7f and the UTF-8 escapes into bytes.
const std::string kNameText = R"("Q\"\\\u0001\b\t\n\f\r\u001f)" "\x7f/\xC3\xA9\xE2\x80\xA8\xE6\x97\xA5\"";

// Builds the design that kCompact spells out, with the objects in the same order. A value changed
// here must be changed there too; fields left alone are covered by the default blocks spliced into
// that text.
Design sample() {
  Design d;
  d.name = kName;

  EmbObject path;
  path.id = 1;
  path.name = "path";
  // The four nodes vary which parts are written: the kind is left out for a corner, and a handle
  // is left out when unset. The third node's handle at (0, 0) is set, so it still appears as h_in.
  path.shape = design::Path{{Node::corner({0, 0}), Node{{10, 5}, NodeKind::Smooth, geom::Pt{-2, 0}, geom::Pt{2, 0.5}},
                             Node{{20, 0}, NodeKind::Corner, geom::Pt{0, 0}, std::nullopt},
                             Node{{30, 0}, NodeKind::Smooth, std::nullopt, geom::Pt{1, 1}}},
                            true};
  path.style = dparams::Style::Satin;
  auto& p = path.params;
  // Whole numbers in floating-point fields are written with a decimal point, so this 3 becomes
  // 3.0, while the repeats count below stays 2.
  p.stitch_len = 3;
  p.repeats = 2;
  p.bean = 5;
  p.width = 4.25;
  p.width_end = 1;
  p.corner = dparams::Corner::Miter;
  // An unset row_shift has no key at all, unlike width_end, gradient and blend, which are written
  // as null. This object is the one that shows where the key goes, between angle and overlap.
  p.row_shift = 0.5;
  p.gradient = dparams::Gradient{0.25, 1.5};
  p.blend = 2;
  p.motif = dparams::MotifKind::Scallop;
  p.seed = 18446744073709551615ull;
  p.foam = true;
  // The values are matched to fields by position, from precut to frame_out_mm, so reordering the
  // struct's members would silently shift those of like type.
  p.applique = {true, false, dparams::Tack::Double, 0.75, 2, -0.5, false, 2.5, true, 80};
  p.underlay = {{dparams::UnderlayKind::Center, 0, 1.5, 0, 2},
                {dparams::UnderlayKind::Fill, 0.4, 3, 90, 3}};
  path.color = 1;
  path.visible = false;
  // The exit point pins the exponent form: 1e16 is written as 1e+16 and 0.00000015 as 1.5e-7, with
  // a plus sign for large values and no padding zero.
  path.seq = {dparams::Tie::Off, dparams::Tie::Lock, dparams::Trim::Always, dparams::Travel::Jump, true,
              geom::Pt{1, -2}, geom::Pt{1e16, 0.00000015}, true, true};
  path.group = 7;
  path.guide = design::geometry::Nodes{Node::corner({5, 5})};
  // A set but empty list is written as "manual":[], whereas the objects below leave it unset and
  // get no such key.
  path.manual = std::vector<design::ManualStitch>{};
  d.objects.push_back(path);

  EmbObject area;
  area.id = 2;
  area.name = "area";
  // The second ring has only two nodes; the writer puts it out as it is, and it must also read
  // back unchanged.
  area.shape = design::Area{{{Node::corner({0, 0}), Node::corner({10, 0}), Node::corner({10, 10})},
                             {Node::corner({2, 2}), Node::corner({4, 2})}}};
  area.style = dparams::Style::Tatami;
  area.seq.tie_in = dparams::Tie::Lock;
  area.seq.tie_off = dparams::Tie::Off;
  area.seq.trim = dparams::Trim::Never;
  area.spec = shapes::ShapeSpec{shapes::ShapeKind::Star, 6, 5, 0.5, true};
  d.objects.push_back(area);

  EmbObject column;
  column.id = 3;
  column.name = "column";
  column.shape = design::Column{{Node::corner({0, 0})}, {Node::corner({3, 0})}, {{geom::Pt{0, 5}, geom::Pt{3, 6}}}};
  column.style = dparams::Style::Satin;
  column.group = 7;
  d.objects.push_back(column);

  EmbObject text;
  text.id = 4;
  text.name = "text";
  design::Lettering l;
  l.text = "A\xC3\xA9\"";
  l.origin = {1.5, -2};
  l.height = 12;
  l.letter_spacing = 0.25;
  l.line_spacing = 1.25;
  l.rotation = -15;
  l.font = "Script";
  l.align = design::Align::Center;
  l.baseline = design::BaselineArc{40, true};
  l.kerning = false;
  l.glyphs = {{1, 0.5, -0.5, 1.25, 10}};
  text.shape = design::Text{l};
  text.style = dparams::Style::SatinFill;
  d.objects.push_back(text);

  EmbObject stitches;
  stitches.id = 5;
  stitches.name = "hand";
  // The coordinates probe number formatting: 0.00001 stays in plain decimals while 1e-6 takes an
  // exponent, and -0.0 keeps its sign. Since -0.0 == 0.0 for doubles, it is the text comparison
  // that would notice a lost sign.
  stitches.shape = design::Stitches{{{{0, 0}, design::ManualCmd::Stitch},
                                     {{100, 0.00001}, design::ManualCmd::Jump},
                                     {{-0.0, 123456.789}, design::ManualCmd::Trim},
                                     {{1e-6, -1e20}, design::ManualCmd::Stop}}};
  stitches.style = dparams::Style::Run;
  d.objects.push_back(stitches);

  d.threads = {{"Rot \"1\"\\\xC3\xBC", {255, 0, 16}, std::string("C\0", 2), "B\xE2\x80\xA8", 255},
               {"Tab\t", {0, 0, 0}, "", "", 0},
               {"\xE6\x97\xA5\xE6\x9C\xAC", {1, 2, 3}, "1147", "Brand", 3}};
  // The literal is split because a hex escape takes as many hex digits as follow; joined up, the 4
  // would be read as part of \x97.
  d.hoop = {"Round 4\xC3\x97" "4", 100, 100.5, design::HoopShape::Round};
  // The opacity is a float and must be written as 0.35. Widened to double first, it would print as
  // 0.3499999940395355.
  d.backdrop = design::Backdrop{"/img/a b.png", {-3, 4.25}, 120, 0.35f, false};
  d.fabric = {1, 2, 3};
  d.info = {4294967295u, "line1\nline2", "Denim", "Tear-away", "Zo\xC3\xAB", 40};
  d.sewing = {3, 12.5, false, true, 2, false};
  // The largest 64-bit value checks that ids are written and read as integers, without passing
  // through a double. The object ids used here play no part in it.
  d.next_id = 18446744073709551615ull;
  return d;
}

// The params of an object that sets none, shared by the area, column, text and hand objects
// although their styles differ. Assigning a style does not change the params, so one block fits
// all four. A changed default must be updated here and in the indented document further down.
const std::string kDefaultParams =
    R"({"stitch_len":2.5,"repeats":1,"bean":3,"width":3.5,"width_end":null,"spacing":0.4,"pull_comp":0.2,)"
    R"("pull_pct":0.0,"max_len":6.5,"min_len":0.3,"short_stitch":true,"corner":"Blunt","angle":45.0,"overlap":0.0,)"
    R"("gradient":null,"blend":null,"motif":"Wave","motif_scale":4.0,"seed":1,"foam":false,)"
    R"("applique":{"precut":false,"placement":true,"tack":"Zigzag","tack_inset":0.6,"tack_width":1.2,)"
    R"("cut_offset":0.0,"cover":true,"cover_width":3.0,"frame_out":false,"frame_out_mm":60.0},"underlay":[]})";
// The sequence settings of an object that sets none. An unset entry or exit is written as null,
// not left out. The area changes its ties and trim, so its block is written in full.
const std::string kDefaultSeq =
    R"({"tie_in":"Small","tie_off":"Small","trim":"Auto","travel":"Auto","stop_after":false,)"
    R"("entry":null,"exit":null,"locked":false,"branch":false})";

// Key order and number form count, since the match is on bytes. The optional spec, group, guide
// and manual keys appear only for objects that set them. This string must stay below kNameText,
// kDefaultParams and kDefaultSeq: they are built at start-up in order of definition, and it copies
// their contents.
const std::string kCompact =
    R"({"name":)" + kNameText + R"(,"objects":[)"
    // Path: corner, smooth with both handles, corner with a zero handle, smooth with one handle.
    R"({"id":1,"name":"path","shape":{"Path":{"nodes":[{"p":{"x":0.0,"y":0.0}},)"
    R"({"p":{"x":10.0,"y":5.0},"kind":"Smooth","h_in":{"x":-2.0,"y":0.0},"h_out":{"x":2.0,"y":0.5}},)"
    R"({"p":{"x":20.0,"y":0.0},"h_in":{"x":0.0,"y":0.0}},)"
    R"({"p":{"x":30.0,"y":0.0},"kind":"Smooth","h_out":{"x":1.0,"y":1.0}}],"closed":true}},)"
    R"("style":"Satin","params":{"stitch_len":3.0,"repeats":2,"bean":5,"width":4.25,"width_end":1.0,)"
    R"("spacing":0.4,"pull_comp":0.2,"pull_pct":0.0,"max_len":6.5,"min_len":0.3,"short_stitch":true,)"
    R"("corner":"Miter","angle":45.0,"row_shift":0.5,"overlap":0.0,"gradient":{"from":0.25,"to":1.5},)"
    R"("blend":2,"motif":"Scallop","motif_scale":4.0,"seed":18446744073709551615,"foam":true,)"
    R"("applique":{"precut":true,"placement":false,"tack":"Double","tack_inset":0.75,"tack_width":2.0,)"
    R"("cut_offset":-0.5,"cover":false,"cover_width":2.5,"frame_out":true,"frame_out_mm":80.0},)"
    R"("underlay":[{"kind":"Center","inset":0.0,"spacing":1.5,"angle":0.0,"stitch_len":2.0},)"
    R"({"kind":"Fill","inset":0.4,"spacing":3.0,"angle":90.0,"stitch_len":3.0}]},)"
    R"("color":1,"visible":false,"seq":{"tie_in":"Off","tie_off":"Lock","trim":"Always","travel":"Jump",)"
    R"("stop_after":true,"entry":{"x":1.0,"y":-2.0},"exit":{"x":1e+16,"y":1.5e-7},"locked":true,"branch":true},)"
    R"("group":7,"guide":[{"p":{"x":5.0,"y":5.0}}],"manual":[]},)"
    // Area with a hole and a parametric star.
    R"({"id":2,"name":"area","shape":{"Area":{"rings":[[{"p":{"x":0.0,"y":0.0}},{"p":{"x":10.0,"y":0.0}},)"
    R"({"p":{"x":10.0,"y":10.0}}],[{"p":{"x":2.0,"y":2.0}},{"p":{"x":4.0,"y":2.0}}]]}},)"
    R"("style":"Tatami","params":)" + kDefaultParams + R"(,"color":0,"visible":true,)"
    R"("seq":{"tie_in":"Lock","tie_off":"Off","trim":"Never","travel":"Auto","stop_after":false,)"
    R"("entry":null,"exit":null,"locked":false,"branch":false},)"
    R"("spec":{"kind":"Star","sides":6,"points":5,"inner":0.5,"curved":true}},)"
    // Column with one rung.
    R"({"id":3,"name":"column","shape":{"Column":{"left":[{"p":{"x":0.0,"y":0.0}}],)"
    R"("right":[{"p":{"x":3.0,"y":0.0}}],"rungs":[[{"x":0.0,"y":5.0},{"x":3.0,"y":6.0}]]}},)"
    R"("style":"Satin","params":)" + kDefaultParams + R"(,"color":0,"visible":true,"seq":)" + kDefaultSeq +
    R"(,"group":7},)"
    // Lettering on an arc with one glyph adjustment.
    R"({"id":4,"name":"text","shape":{"Text":{"text":"Aé\"","origin":{"x":1.5,"y":-2.0},"height":12.0,)"
    R"("letter_spacing":0.25,"line_spacing":1.25,"rotation":-15.0,"font":"Script","align":"Center",)"
    R"("baseline":{"Arc":{"radius":40.0,"inside":true}},"kerning":false,)"
    R"("glyphs":[{"index":1,"dx":0.5,"dy":-0.5,"scale":1.25,"rotate":10.0}]}},)"
    R"("style":"SatinFill","params":)" + kDefaultParams + R"(,"color":0,"visible":true,"seq":)" + kDefaultSeq +
    R"(},)"
    // Hand-placed stitches with each command.
    R"({"id":5,"name":"hand","shape":{"Stitches":{"pts":[{"p":{"x":0.0,"y":0.0},"cmd":"Stitch"},)"
    R"({"p":{"x":100.0,"y":0.00001},"cmd":"Jump"},{"p":{"x":-0.0,"y":123456.789},"cmd":"Trim"},)"
    R"({"p":{"x":1e-6,"y":-1e+20},"cmd":"Stop"}]}},)"
    R"("style":"Run","params":)" + kDefaultParams + R"(,"color":0,"visible":true,"seq":)" + kDefaultSeq +
    R"(}],)"
    R"("threads":[{"name":"Rot \"1\"\\ü","rgb":[255,0,16],"code":"C\u0000","brand":"B)" "\xE2\x80\xA8" R"(","needle":255},)"
    R"({"name":"Tab\t","rgb":[0,0,0],"code":"","brand":"","needle":0},)"
    R"({"name":"日本","rgb":[1,2,3],"code":"1147","brand":"Brand","needle":3}],)"
    R"("hoop":{"name":"Round 4×4","width":100.0,"height":100.5,"shape":"Round"},)"
    R"("backdrop":{"path":"/img/a b.png","center":{"x":-3.0,"y":4.25},"width_mm":120.0,"opacity":0.35,"visible":false},)"
    R"("fabric":[1,2,3],)"
    R"("info":{"revision":4294967295,"notes":"line1\nline2","fabric":"Denim","stabilizer":"Tear-away",)"
    R"("customer":"Zoë","thread_weight":40},)"
    R"("sewing":{"trim_len":3.0,"max_move":12.5,"ties":false,"hidden_travel":true,"sew_gap":2.0,"return_to_start":false},)"
    R"("next_id":18446744073709551615})";

// Uses a new writer for each call, so no text carries over between designs. The layout is fixed
// when the writer is constructed, and take() hands over the text once write_design has finished.
std::string written(const Design& d, bool indented) {
  pj::Writer w(indented);
  pj::write_design(w, d);
  return w.take();
}

// Removes the white space between tokens (outside strings).
std::string squeeze(const std::string& s) {
  // A two-state scan, inside or outside a string, that lets the indented text be compared with
  // kCompact. Spaces within names such as "Round 4×4" have to survive it.
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_string) {
      out += c;
      // The character after a backslash is copied at once and never tested, so an escaped quote
      // does not end the string. In "Rot \"1\"" the scan would otherwise leave the string at the
      // second quote and treat what follows as layout.
      if (c == '\\') out += s[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      // Only spaces and newlines count as layout; a tab or carriage return between tokens would be
      // kept and make the comparison fail.
      out += c;
    }
  }
  return out;
}

}  // namespace

// Checks both directions against the same fixed text, so a mistake shared by writer and reader
// cannot cancel out as it could in a plain round trip.
TEST(WrittenText, CompactDesignMatchesHandWrittenText) {
  const Design d = sample();
  EXPECT_EQ(written(d, false), kCompact);
  // The hand-written text reads back to the same design.
  auto v = pj::parse(kCompact);
  // ASSERT is needed rather than EXPECT, because the next step dereferences the result and has to
  // be skipped when parsing fails.
  ASSERT_TRUE(v.has_value()) << v.error();
  auto back = pj::design_from(*v);
  ASSERT_TRUE(back.has_value()) << back.error();
  // Equality also shows that the keys left out of the text, such as an unset group or a corner's
  // kind, read back as the values they stood for.
  EXPECT_EQ(*back, d);
}

TEST(WrittenText, IndentedDesignDiffersOnlyInWhiteSpace) {
  const std::string text = written(sample(), true);
  EXPECT_EQ(squeeze(text), kCompact);
  // squeeze() hides all layout, so the layout gets its own checks: no newline before or after the
  // braces, no blank lines and no trailing spaces. Newlines inside strings are escaped, so a real
  // one found here can only be layout.
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(text.find(" \n"), std::string::npos);
}

// Covers the whole document, where document_text puts format, version and app ahead of the design,
// and fixes the exact indentation that the test above leaves open.
TEST(WrittenText, IndentedDocumentMatchesHandWrittenText) {
  Design d;
  d.name = "Small";
  EmbObject column;
  column.id = 9;
  column.name = "c";
  // The empty right side shows that an empty array stays on one line as [], while the rung shows
  // how nested arrays and objects are indented.
  column.shape = design::Column{{Node::corner({0, 0})}, {}, {{geom::Pt{0, 5}, geom::Pt{3, 6}}}};
  column.style = dparams::Style::Satin;
  column.params.underlay = {{dparams::UnderlayKind::Edge, 0.5, 2, 0, 2.5}};
  column.seq.entry = geom::Pt{1, 2};
  column.manual = std::vector<design::ManualStitch>{{{0, 0}, design::ManualCmd::Trim}};
  d.objects.push_back(column);
  d.threads = {{"Black", {0, 0, 0}, "", "", 0}};
  d.hoop = {"H", 100, 100, design::HoopShape::Rect};
  d.next_id = 10;

  // Each level is indented by two spaces, and even short arrays such as rgb take one line per
  // element. Fields the design leaves alone, such as fabric, info and sewing, pin their default
  // values here.
  const std::string expected = R"({
  "format": "orvanta",
  "version": 3,
  "app": "0.2.0",
  "design": {
    "name": "Small",
    "objects": [
      {
        "id": 9,
        "name": "c",
        "shape": {
          "Column": {
            "left": [
              {
                "p": {
                  "x": 0.0,
                  "y": 0.0
                }
              }
            ],
            "right": [],
            "rungs": [
              [
                {
                  "x": 0.0,
                  "y": 5.0
                },
                {
                  "x": 3.0,
                  "y": 6.0
                }
              ]
            ]
          }
        },
        "style": "Satin",
        "params": {
          "stitch_len": 2.5,
          "repeats": 1,
          "bean": 3,
          "width": 3.5,
          "width_end": null,
          "spacing": 0.4,
          "pull_comp": 0.2,
          "pull_pct": 0.0,
          "max_len": 6.5,
          "min_len": 0.3,
          "short_stitch": true,
          "corner": "Blunt",
          "angle": 45.0,
          "overlap": 0.0,
          "gradient": null,
          "blend": null,
          "motif": "Wave",
          "motif_scale": 4.0,
          "seed": 1,
          "foam": false,
          "applique": {
            "precut": false,
            "placement": true,
            "tack": "Zigzag",
            "tack_inset": 0.6,
            "tack_width": 1.2,
            "cut_offset": 0.0,
            "cover": true,
            "cover_width": 3.0,
            "frame_out": false,
            "frame_out_mm": 60.0
          },
          "underlay": [
            {
              "kind": "Edge",
              "inset": 0.5,
              "spacing": 2.0,
              "angle": 0.0,
              "stitch_len": 2.5
            }
          ]
        },
        "color": 0,
        "visible": true,
        "seq": {
          "tie_in": "Small",
          "tie_off": "Small",
          "trim": "Auto",
          "travel": "Auto",
          "stop_after": false,
          "entry": {
            "x": 1.0,
            "y": 2.0
          },
          "exit": null,
          "locked": false,
          "branch": false
        },
        "manual": [
          {
            "p": {
              "x": 0.0,
              "y": 0.0
            },
            "cmd": "Trim"
          }
        ]
      }
    ],
    "threads": [
      {
        "name": "Black",
        "rgb": [
          0,
          0,
          0
        ],
        "code": "",
        "brand": "",
        "needle": 0
      }
    ],
    "hoop": {
      "name": "H",
      "width": 100.0,
      "height": 100.0,
      "shape": "Rect"
    },
    "backdrop": null,
    "fabric": [
      233,
      230,
      223
    ],
    "info": {
      "revision": 0,
      "notes": "",
      "fabric": "",
      "stabilizer": "",
      "customer": "",
      "thread_weight": 0
    },
    "sewing": {
      "trim_len": 3.0,
      "max_move": 12.0,
      "ties": true,
      "hidden_travel": true,
      "sew_gap": 2.0,
      "return_to_start": true
    },
    "next_id": 10
  }
})";
  // With no source path given, the source key is absent rather than null.
  auto text = design::project::document_text(d, std::nullopt, true);
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, expected);
  // A given source path adds its key between app and design.
  auto compact = design::project::document_text(d, std::string("/home/a/b.vlm"), false);
  ASSERT_TRUE(compact.has_value()) << compact.error();
  // The design part is cut from the indented text instead of being written twice. Adding 10 skips
  // the ten characters of "design": with its quotes, colon and space, and size() - 2 drops the
  // newline and brace that close the outer object. That brace is then put back by hand.
  EXPECT_EQ(*compact, R"({"format":"orvanta","version":3,"app":"0.2.0","source":"/home/a/b.vlm","design":)" +
                          squeeze(expected.substr(expected.find("\"design\": ") + 10, expected.size() - 2 -
                                                  (expected.find("\"design\": ") + 10))) +
                          "}");
}
