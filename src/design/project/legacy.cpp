/*
 * Reads a version-1 design from parsed JSON into V1 structs and converts those into the current
 * Design. read_v1() runs the nested record readers, whose thrown errors come back as one message
 * with the key path. migrate() then takes the V1Design by value, moves its larger parts out and
 * passes its objects one by one to migrate_object(). There the shape decides the style, and the
 * style decides which underlay flags take effect, so that order must stay.
 */
#include "design/project/legacy.hpp"

#include "design/project/record_readers.hpp"

namespace design::legacy {

namespace {

using project::json::FnRef;
using project::json::read_record;
using project::json::RecordForm;
using project::json::Value;
namespace pj = project::json;

// read_enum casts the position in such a table to the enum, so the order of the names must match
// the enumerators' values.
constexpr std::string_view kFillPatterns[] = {"Tatami", "Satin"};
constexpr std::string_view kTextStyles[] = {"Fill", "Outline"};
constexpr std::string_view kShapeNames[] = {"Run", "Satin", "Fill", "Text", "Stitches"};
// With data required for each shape, read_tagged never gives the null pointer of a unit variant,
// and read_shape can dereference it unchecked.
constexpr bool kShapeCarries[] = {true, true, true, true, true};

// The key order is also the numbering the readers switch on and the order of the positional form;
// a key moved here must move in the required mask and in the switch as well.
constexpr std::string_view kDesignKeys[] = {"name", "objects", "threads", "hoop", "backdrop", "fabric", "next_id"};
// Bit 0 is the first key. 0b1001111 requires name, objects, threads, hoop and next_id, and leaves
// backdrop and fabric optional. The positional form still needs seven values, because the required
// next_id comes last.
constexpr RecordForm kDesignForm{"a version-1 design", kDesignKeys, 0b1001111, 7};
constexpr std::string_view kObjectKeys[] = {"id", "name", "shape", "params", "color", "visible", "curves", "spec"};
// The first five keys are required; visible, curves and spec may be absent, also at the end of a
// positional array.
constexpr RecordForm kObjectForm{"a version-1 object", kObjectKeys, 0b11111, 5};
constexpr std::string_view kParamKeys[] = {"stitch_len", "spacing",      "angle",     "pull_comp",
                                           "passes",     "fill_pattern", "max_satin", "underlay"};
constexpr RecordForm kParamForm{"version-1 parameters", kParamKeys, 0b11111111, 8};
constexpr std::string_view kUnderlayKeys[] = {"edge_run", "center_walk", "zigzag", "tatami", "inset", "spacing"};
constexpr RecordForm kUnderlayForm{"version-1 underlay", kUnderlayKeys, 0b111111, 6};
constexpr std::string_view kThreadKeys[] = {"name", "rgb", "code", "needle"};
constexpr RecordForm kThreadForm{"a version-1 thread", kThreadKeys, 0b11, 2};

constexpr std::string_view kRunKeys[] = {"pts", "closed"};
// The final false in the shape data forms rules out the positional array, so this data must be an
// object.
constexpr RecordForm kRunForm{"Run data", kRunKeys, 0b11, 2, false};
constexpr std::string_view kSatinKeys[] = {"pts", "width"};
constexpr RecordForm kSatinForm{"Satin data", kSatinKeys, 0b11, 2, false};
constexpr std::string_view kFillKeys[] = {"rings"};
constexpr RecordForm kFillForm{"Fill data", kFillKeys, 0b1, 1, false};
constexpr std::string_view kTextKeys[] = {"text", "origin", "height", "letter_spacing", "rotation", "font", "style"};
// Bit 5 is clear: font may be left out, while style after it is required.
constexpr RecordForm kTextForm{"Text data", kTextKeys, 0b1011111, 7, false};
constexpr std::string_view kStitchesKeys[] = {"runs"};
constexpr RecordForm kStitchesForm{"Stitches data", kStitchesKeys, 0b1, 1, false};

// Shared by the rings of a fill and the runs of manual stitches, both lists of point lists.
std::vector<std::vector<geom::Pt>> read_pt_lists(const Value& v) {
  return pj::read_list<std::vector<geom::Pt>>(v, pj::read_pts);
}

V1Shape read_shape(const Value& v) {
  pj::Tagged t = pj::read_tagged(v, kShapeNames, kShapeCarries);
  const Value& d = *t.data;
  // Adds the variant name to the path of an error inside the data, as in
  // "objects[2].shape.Fill.rings[0]".
  return pj::at(kShapeNames[t.index], [&]() -> V1Shape {
    switch (t.index) {
      case 0: {
        V1Run r;
        read_record(d, kRunForm, [&](std::size_t i, const Value& f) {
          if (i == 0)
            r.pts = pj::read_pts(f);
          else
            r.closed = pj::read_bool(f);
        });
        return r;
      }
      case 1: {
        V1Satin s;
        read_record(d, kSatinForm, [&](std::size_t i, const Value& f) {
          if (i == 0)
            s.pts = pj::read_pts(f);
          else
            s.width = pj::read_f64(f);
        });
        return s;
      }
      case 2: {
        V1Fill fl;
        // The index is ignored because the form has a single key.
        read_record(d, kFillForm, [&](std::size_t, const Value& f) { fl.rings = read_pt_lists(f); });
        return fl;
      }
      case 3: {
        V1Text tx;
        read_record(d, kTextForm, [&](std::size_t i, const Value& f) {
          switch (i) {
            case 0: tx.text = pj::read_string(f); break;
            case 1: tx.origin = pj::read_pt(f); break;
            case 2: tx.height = pj::read_f64(f); break;
            case 3: tx.letter_spacing = pj::read_f64(f); break;
            case 4: tx.rotation = pj::read_f64(f); break;
            // A null font reads as no font, the same as a missing key.
            case 5: tx.font = pj::read_opt(f, pj::read_string); break;
            default: tx.style = pj::read_enum<V1TextStyle>(f, kTextStyles); break;
          }
        });
        return tx;
      }
      default: {
        V1Stitches st;
        read_record(d, kStitchesForm, [&](std::size_t, const Value& f) { st.runs = read_pt_lists(f); });
        return st;
      }
    }
  });
}

V1Underlay read_underlay(const Value& v) {
  V1Underlay u;
  read_record(v, kUnderlayForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: u.edge_run = pj::read_bool(f); break;
      case 1: u.center_walk = pj::read_bool(f); break;
      case 2: u.zigzag = pj::read_bool(f); break;
      case 3: u.tatami = pj::read_bool(f); break;
      case 4: u.inset = pj::read_f64(f); break;
      default: u.spacing = pj::read_f64(f); break;
    }
  });
  return u;
}

V1Params read_params(const Value& v) {
  V1Params p;
  read_record(v, kParamForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: p.stitch_len = pj::read_f64(f); break;
      case 1: p.spacing = pj::read_f64(f); break;
      case 2: p.angle = pj::read_f64(f); break;
      case 3: p.pull_comp = pj::read_f64(f); break;
      // The limit of 255 makes the cast to eight bits lossless; a larger number is refused by
      // read_uint.
      case 4: p.passes = static_cast<std::uint8_t>(pj::read_uint(f, 255)); break;
      case 5: p.fill_pattern = pj::read_enum<V1FillPattern>(f, kFillPatterns); break;
      case 6: p.max_satin = pj::read_f64(f); break;
      default: p.underlay = read_underlay(f); break;
    }
  });
  return p;
}

V1Object read_object(const Value& v) {
  V1Object o;
  read_record(v, kObjectForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: o.id = pj::read_uint(f, UINT64_MAX); break;
      case 1: o.name = pj::read_string(f); break;
      case 2: o.shape = read_shape(f); break;
      case 3: o.params = read_params(f); break;
      case 4: o.color = pj::read_uint(f, UINT64_MAX); break;
      case 5: o.visible = pj::read_bool(f); break;
      // One flat list of flags for the whole object, not split by ring; nodes_from() picks its
      // part by offset.
      case 6: o.curves = pj::read_list<bool>(f, pj::read_bool); break;
      default: o.spec = pj::read_opt(f, pj::read_spec); break;
    }
  });
  return o;
}

V1Thread read_thread(const Value& v) {
  // An optional key that is absent causes no callback, so code and needle then keep the values
  // V1Thread starts with.
  V1Thread t;
  read_record(v, kThreadForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: t.name = pj::read_string(f); break;
      case 1: t.rgb = pj::read_rgb(f); break;
      case 2: t.code = pj::read_string(f); break;
      default: t.needle = static_cast<std::uint8_t>(pj::read_uint(f, 255)); break;
    }
  });
  return t;
}

V1Design read_design(const Value& v) {
  V1Design d;
  read_record(v, kDesignForm, [&](std::size_t i, const Value& f) {
    switch (i) {
      case 0: d.name = pj::read_string(f); break;
      case 1: d.objects = pj::read_list<V1Object>(f, read_object); break;
      case 2: d.threads = pj::read_list<V1Thread>(f, read_thread); break;
      case 3: d.hoop = pj::read_hoop(f); break;
      case 4: d.backdrop = pj::read_opt_backdrop(f); break;
      case 5: d.fabric = pj::read_rgb(f); break;
      default: d.next_id = pj::read_uint(f, UINT64_MAX); break;
    }
  });
  return d;
}

// Nodes from points; flag `first + k` of `curves` makes node k smooth.
geometry::Nodes nodes_from(const std::vector<geom::Pt>& pts, const std::vector<bool>& curves, std::size_t first) {
  geometry::Nodes nodes;
  nodes.reserve(pts.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    geometry::Node n = geometry::Node::corner(pts[k]);
    // The list may be shorter than the points, or empty when the key was absent; points without a
    // flag stay corners.
    if (first + k < curves.size() && curves[first + k]) n.kind = geometry::NodeKind::Smooth;
    nodes.push_back(n);
  }
  return nodes;
}

// The old "Satin" pattern of a filled area becomes SatinFill, which is distinct from Style::Satin,
// the style of a satin shape.
params::Style fill_style(V1FillPattern p) {
  return p == V1FillPattern::Tatami ? params::Style::Tatami : params::Style::SatinFill;
}

}  // namespace

// Only ReadError becomes the error string; other exceptions pass through to the caller.
std::expected<V1Design, std::string> read_v1(const nlohmann::json& v) {
  return pj::run([&] { return read_design(v); });
}

EmbObject migrate_object(V1Object v1) {
  using params::Style;
  EmbObject o;
  o.id = v1.id;
  o.name = std::move(v1.name);
  o.color = static_cast<std::size_t>(v1.color);
  o.visible = v1.visible;
  o.spec = v1.spec;

  const V1Params& vp = v1.params;
  params::Params p;  // the base parameters
  p.stitch_len = vp.stitch_len;
  // The old pass count splits into two settings. 2 gives repeats 2 and bean 3; 5 gives repeats 1
  // and bean 5; 0 or 1 gives repeats 1 and bean 3. A run shape takes the Bean style from 3 passes
  // up, in the visit below.
  p.repeats = vp.passes == 2 ? 2 : 1;
  p.bean = vp.passes >= 3 ? vp.passes : 3;
  p.spacing = vp.spacing;
  p.pull_comp = vp.pull_comp;
  p.max_len = vp.max_satin;
  p.angle = vp.angle;

  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, V1Run>) {
          o.shape = Path{nodes_from(s.pts, v1.curves, 0), s.closed};
          o.style = vp.passes >= 3 ? Style::Bean : Style::Run;
        } else if constexpr (std::is_same_v<S, V1Satin>) {
          o.shape = Path{nodes_from(s.pts, v1.curves, 0), false};
          o.style = Style::Satin;
          p.width = s.width;
        } else if constexpr (std::is_same_v<S, V1Fill>) {
          Area a;
          // Offset of the current ring in the flat flag list. With rings of 4 and 3 points, the
          // second starts at flag 4, so its point 1 uses flag 5. Empty rings are kept and do not
          // shift it.
          std::size_t first = 0;
          for (const auto& ring : s.rings) {
            a.rings.push_back(nodes_from(ring, v1.curves, first));
            first += ring.size();
          }
          o.shape = std::move(a);
          o.style = fill_style(vp.fill_pattern);
        } else if constexpr (std::is_same_v<S, V1Text>) {
          Lettering l;
          l.text = std::move(s.text);
          l.origin = s.origin;
          l.height = s.height;
          l.letter_spacing = s.letter_spacing;
          // The version-1 text record has no line spacing key, so a fixed value is set.
          l.line_spacing = 1.5;
          l.rotation = s.rotation;
          l.font = std::move(s.font);
          o.shape = Text{std::move(l)};
          // An outlined text becomes Run and so gets no underlay below, whatever its flags say.
          o.style = s.style == V1TextStyle::Outline ? Style::Run : fill_style(vp.fill_pattern);
        } else {
          // Joins the runs into one list, where a jump to the first point of a run marks its
          // start. Runs of 3 and 2 points give jump, stitch, stitch, jump, stitch; an empty run
          // leaves no trace.
          Stitches st;
          for (const auto& run : s.runs)
            for (std::size_t k = 0; k < run.size(); ++k)
              st.pts.push_back(ManualStitch{run[k], k == 0 ? ManualCmd::Jump : ManualCmd::Stitch});
          o.shape = std::move(st);
          o.style = Style::Run;
        }
      },
      v1.shape);

  const V1Underlay& u = vp.underlay;
  const Style st = o.style;
  const bool satin = st == Style::Satin;
  const bool fill = st == Style::Tatami || st == Style::SatinFill;
  using params::UnderlayKind;
  // A flag set for a style it does not fit is dropped. Satin can get center, edge and zigzag, a
  // fill can get edge and fill, in that order in the list; Run and Bean get none. The center entry
  // has 0.0 where the others carry the old inset.
  if (u.center_walk && satin) p.underlay.push_back({UnderlayKind::Center, 0.0, u.spacing, 0.0, 2.0});
  if (u.edge_run && (satin || fill)) p.underlay.push_back({UnderlayKind::Edge, u.inset, u.spacing, 0.0, 2.5});
  if (u.zigzag && satin) p.underlay.push_back({UnderlayKind::Zigzag, u.inset, u.spacing, 0.0, 2.5});
  if (u.tatami && fill) p.underlay.push_back({UnderlayKind::Fill, u.inset, u.spacing, 90.0, 3.0});
  // Called once the fields and the underlay list are filled in, and before the parameters move
  // into the object.
  p.validate();
  o.params = std::move(p);
  return o;
}

Design migrate(V1Design v1) {
  Design d;
  d.name = std::move(v1.name);
  d.objects.reserve(v1.objects.size());
  for (auto& o : v1.objects) d.objects.push_back(migrate_object(std::move(o)));
  // Removes whatever threads a new Design starts with, so that the result holds just those of the
  // old file, in their order.
  d.threads.clear();
  // The empty braces fill a member that the version-1 thread has no value for.
  for (auto& t : v1.threads) d.threads.push_back(Thread{std::move(t.name), t.rgb, std::move(t.code), {}, t.needle});
  d.hoop = std::move(v1.hoop);
  d.backdrop = std::move(v1.backdrop);
  d.fabric = v1.fabric;
  d.next_id = v1.next_id;
  return d;
}

}  // namespace design::legacy
