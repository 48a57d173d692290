// JSON form of object shapes, lettering and hand-placed stitches.
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"

namespace design::project::json {

namespace {

// The order must match the alternatives of the Shape variant: write_shape looks the name up by
// variant index, and read_shape_data switches on the position in this table. A swap in one place
// alone would store shapes under the wrong name.
constexpr std::string_view kShapeNames[] = {"Path", "Area", "Column", "Text", "Stitches"};
constexpr bool kShapeCarries[] = {true, true, true, true, true};
constexpr std::string_view kAligns[] = {"Left", "Center", "Right"};
constexpr std::string_view kBaselines[] = {"Straight", "Arc"};
// Runs parallel to kBaselines. Straight has no data and is written as a bare string, while Arc is
// written as an object holding its data.
constexpr bool kBaselineCarries[] = {false, true};
constexpr std::string_view kCmds[] = {"Stitch", "Jump", "Trim", "Stop"};

// In these key lists the position of a key is the index its reader's callback tests, so nodes is 0
// and closed is 1. Reordering a list without changing the reader would send values to the wrong
// fields.
constexpr std::string_view kPathKeys[] = {"nodes", "closed"};
constexpr RecordForm kPathForm{"Path data", kPathKeys, 0b11, 2, false};
constexpr std::string_view kAreaKeys[] = {"rings"};
constexpr RecordForm kAreaForm{"Area data", kAreaKeys, 0b1, 1, false};
constexpr std::string_view kColumnKeys[] = {"left", "right", "rungs"};
constexpr RecordForm kColumnForm{"Column data", kColumnKeys, 0b11, 2, false};
constexpr std::string_view kStitchesKeys[] = {"pts"};
constexpr RecordForm kStitchesForm{"Stitches data", kStitchesKeys, 0b1, 1, false};
constexpr std::string_view kLetteringKeys[] = {"text",     "origin", "height", "letter_spacing", "line_spacing", "rotation",
                                               "font",     "align",  "baseline", "kerning",      "glyphs"};
constexpr RecordForm kLetteringForm{"lettering", kLetteringKeys, 0b101111, 7};
constexpr std::string_view kArcKeys[] = {"radius", "inside"};
constexpr RecordForm kArcForm{"Arc data", kArcKeys, 0b11, 2, false};
constexpr std::string_view kGlyphKeys[] = {"index", "dx", "dy", "scale", "rotate"};
constexpr RecordForm kGlyphForm{"a glyph adjustment", kGlyphKeys, 0b111, 3};
constexpr std::string_view kStitchKeys[] = {"p", "cmd"};
constexpr RecordForm kStitchForm{"a stitch", kStitchKeys, 0b11, 2};

void write_stitch(Writer& w, const ManualStitch& s) {
  w.begin_object();
  w.key("p");
  write_pt(w, s.p);
  w.key("cmd");
  w.string(kCmds[static_cast<std::size_t>(s.cmd)]);
  w.end_object();
}

void write_lettering(Writer& w, const Lettering& l) {
  w.begin_object();
  w.key("text");
  w.string(l.text);
  w.key("origin");
  write_pt(w, l.origin);
  w.key("height");
  w.f64(l.height);
  w.key("letter_spacing");
  w.f64(l.letter_spacing);
  w.key("line_spacing");
  w.f64(l.line_spacing);
  w.key("rotation");
  w.f64(l.rotation);
  w.key("font");
  // No font is stored as null, which read_lettering takes back through read_opt.
  if (l.font)
    w.string(*l.font);
  else
    w.null();
  w.key("align");
  w.string(kAligns[static_cast<std::size_t>(l.align)]);
  w.key("baseline");
  // An arc of radius 100 with inside set becomes {"Arc": {"radius": 100, "inside": true}}; the
  // outer object names the variant and the inner one holds its fields.
  if (const auto* arc = std::get_if<BaselineArc>(&l.baseline)) {
    w.begin_object();
    w.key("Arc");
    w.begin_object();
    w.key("radius");
    w.f64(arc->radius);
    w.key("inside");
    w.boolean(arc->inside);
    w.end_object();
    w.end_object();
  } else {
    w.string("Straight");
  }
  w.key("kerning");
  w.boolean(l.kerning);
  // The key is left out when there are no adjustments. The reader then leaves the list as it was
  // constructed.
  if (!l.glyphs.empty()) {
    w.key("glyphs");
    w.begin_array();
    for (const auto& g : l.glyphs) {
      w.begin_object();
      w.key("index");
      w.u64(g.index);
      w.key("dx");
      w.f64(g.dx);
      w.key("dy");
      w.f64(g.dy);
      w.key("scale");
      w.f64(g.scale);
      w.key("rotate");
      w.f64(g.rotate);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

}  // namespace

// Also writes the pts of a Stitches shape, so hand-placed stitches have one form wherever they are
// stored.
void write_manual(Writer& w, const std::vector<ManualStitch>& stitches) {
  w.begin_array();
  for (const auto& s : stitches) write_stitch(w, s);
  w.end_array();
}

// Produces an object with a single key, the shape's name, whose value is the shape's data.
// read_shape relies on that name to choose the type to build.
void write_shape(Writer& w, const Shape& s) {
  w.begin_object();
  w.key(kShapeNames[s.v.index()]);
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // Text goes first and apart because write_lettering opens and closes its own object; the
        // other shapes share the pair of calls around their fields.
        if constexpr (std::is_same_v<K, Text>) {
          write_lettering(w, k.lettering);
        } else {
          w.begin_object();
          if constexpr (std::is_same_v<K, Path>) {
            w.key("nodes");
            write_nodes(w, k.nodes);
            w.key("closed");
            w.boolean(k.closed);
          } else if constexpr (std::is_same_v<K, Area>) {
            w.key("rings");
            w.begin_array();
            for (const auto& r : k.rings) write_nodes(w, r);
            w.end_array();
          } else if constexpr (std::is_same_v<K, Column>) {
            w.key("left");
            write_nodes(w, k.left);
            w.key("right");
            write_nodes(w, k.right);
            if (!k.rungs.empty()) {
              w.key("rungs");
              w.begin_array();
              // A rung is a bare array of two points without keys, the form read_rungs insists on.
              for (const auto& r : k.rungs) {
                w.begin_array();
                write_pt(w, r[0]);
                write_pt(w, r[1]);
                w.end_array();
              }
              w.end_array();
            }
          } else {
            w.key("pts");
            write_manual(w, k.pts);
          }
          w.end_object();
        }
      },
      s.v);
  w.end_object();
}

namespace records {

namespace {

// Shared by the Stitches shape and by read_manual, the counterpart of write_manual being used for
// both.
template <class V>
std::vector<ManualStitch> read_stitches(V& v) {
  return read_list<ManualStitch>(v, [](V& e) {
    ManualStitch s;
    read_record(e, kStitchForm, [&](std::size_t i, V& f) {
      if (i == 0)
        s.p = read_pt(f);
      else
        s.cmd = read_enum<ManualCmd>(f, kCmds);
    });
    return s;
  });
}

template <class V>
Baseline read_baseline(V& v) {
  // Stays straight unless the callback delivers arc data. The callback ignores the variant index
  // because Arc is the one baseline that carries data; a second such baseline would have to check
  // it.
  Baseline out = BaselineStraight{};
  read_variant(v, kBaselines, kBaselineCarries, [&](std::size_t, V& data) {
    BaselineArc arc;
    at("Arc", [&] {
      read_record(data, kArcForm, [&](std::size_t i, V& f) {
        if (i == 0)
          arc.radius = read_f64(f);
        else
          arc.inside = read_bool(f);
      });
    });
    out = arc;
  });
  return out;
}

template <class V>
GlyphAdjust read_glyph(V& v) {
  GlyphAdjust g;
  read_record(v, kGlyphForm, [&](std::size_t i, V& f) {
    switch (i) {
      // The index may use the full 64-bit range. It is not compared with the length of the text
      // here.
      case 0: g.index = read_uint(f, UINT64_MAX); break;
      case 1: g.dx = read_f64(f); break;
      case 2: g.dy = read_f64(f); break;
      case 3: g.scale = read_f64(f); break;
      default: g.rotate = read_f64(f); break;
    }
  });
  return g;
}

template <class V>
Lettering read_lettering(V& v) {
  Lettering l;
  // Set before reading so that lettering without a line spacing gets 1.5, the same value
  // fix_lettering falls back to. A stored value overwrites it in case 4.
  l.line_spacing = 1.5;
  read_record(v, kLetteringForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: l.text = read_string(f); break;
      case 1: l.origin = read_pt(f); break;
      // Numbers are taken as they come, so a zero height gets through this reader; fix_lettering
      // is where it is replaced.
      case 2: l.height = read_f64(f); break;
      case 3: l.letter_spacing = read_f64(f); break;
      case 4: l.line_spacing = read_f64(f); break;
      case 5: l.rotation = read_f64(f); break;
      case 6: l.font = read_opt(f, [](V& x) { return read_string(x); }); break;
      case 7: l.align = read_enum<Align>(f, kAligns); break;
      case 8: l.baseline = read_baseline(f); break;
      case 9: l.kerning = read_bool(f); break;
      default: l.glyphs = read_list<GlyphAdjust>(f, read_glyph<V>); break;
    }
  });
  return l;
}

template <class V>
std::vector<Rung> read_rungs(V& v) {
  return read_list<Rung>(v, [](V& e) {
    // The type is checked before the size is asked for, and the size before any point is read,
    // because r[i] is filled by position and a rung has room for two points.
    if (!is_array(e)) fail_type(e, "a rung of two points");
    if (array_size(e) != 2) fail_length(array_size(e), "2 points in a rung");
    Rung r;
    read_array(e, [&](std::size_t i, V& p) { r[i] = read_pt(p); });
    return r;
  });
}

// The data of the shape variant `kind`.
template <class V>
Shape read_shape_data(std::size_t kind, V& d) {
  // The case numbers are positions in kShapeNames, and default stands for 4, Stitches. A sixth
  // shape added to the table without a case would be read as Stitches.
  switch (kind) {
    case 0: {
      Path p;
      read_record(d, kPathForm, [&](std::size_t i, V& f) {
        if (i == 0)
          p.nodes = read_nodes(f);
        else
          p.closed = read_bool(f);
      });
      return p;
    }
    case 1: {
      Area a;
      // Area has a single key, so the callback can ignore the index; Stitches does the same with
      // pts.
      read_record(d, kAreaForm, [&](std::size_t, V& f) { a.rings = read_list<geometry::Nodes>(f, read_nodes<V>); });
      return a;
    }
    case 2: {
      // Rungs are read by the last branch. write_shape omits them when empty, and the column then
      // keeps its initial list.
      Column c;
      read_record(d, kColumnForm, [&](std::size_t i, V& f) {
        if (i == 0)
          c.left = read_nodes(f);
        else if (i == 1)
          c.right = read_nodes(f);
        else
          c.rungs = read_rungs(f);
      });
      return c;
    }
    case 3: return Text{read_lettering(d)};
    default: {
      Stitches s;
      read_record(d, kStitchesForm, [&](std::size_t, V& f) { s.pts = read_stitches(f); });
      return s;
    }
  }
}

}  // namespace

template <class V>
std::vector<ManualStitch> read_manual(V& v) {
  return read_stitches(v);
}

template <class V>
Shape read_shape(V& v) {
  // A default shape holds the place until the callback replaces it with the one built for the name
  // that was found.
  Shape out;
  read_variant(v, kShapeNames, kShapeCarries, [&](std::size_t kind, V& d) {
    at(kShapeNames[kind], [&] { out = read_shape_data(kind, d); });
  });
  return out;
}

}  // namespace records

VELMORA_RECORD_READER(std::vector<ManualStitch>, read_manual)
VELMORA_RECORD_READER(Shape, read_shape)

}  // namespace design::project::json
