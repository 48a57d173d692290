// JSON form of stitch parameters and the stitch type.
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"

namespace design::project::json {

namespace {

// A name's position in each of these tables is the numeric value of its enum entry. name_of uses
// the value as an index when writing, and the readers hand the same table to read_enum, so both
// directions agree. With these tables, style value 3 is written as "Satin". Inserting or
// reordering a name without the same change to the enum would give saved documents another
// meaning. Names may repeat across tables, as "Zigzag" does, because each field is read against
// its own table.
constexpr std::string_view kStyles[] = {"Run",       "Bean",    "Zigzag", "Satin", "Tatami",  "SatinFill",
                                        "Contour",   "Guided",  "Motif",  "Stipple", "Applique"};
constexpr std::string_view kUnderlayKinds[] = {"Center", "Edge", "Zigzag", "Fill"};
constexpr std::string_view kCorners[] = {"Blunt", "Miter"};
constexpr std::string_view kMotifs[] = {"Wave", "Zigzag", "Diamond", "Scallop"};
constexpr std::string_view kTacks[] = {"Run", "Zigzag", "Double"};
constexpr std::string_view kShares[] = {"Both", "First", "Second"};

// The position of a key here is the case number in read_params: "width_end" is entry 4 and "share"
// is entry 23, taken by the default branch. Keys and cases must therefore move together. The order
// need not match the output, where write_params puts "share" right after "blend".
constexpr std::string_view kParamKeys[] = {
    "stitch_len", "repeats",  "bean",     "width",  "width_end", "spacing",     "pull_comp", "pull_pct",
    "max_len",    "min_len",  "short_stitch", "corner", "angle",  "row_shift",   "overlap",   "gradient",
    "blend",      "motif",    "motif_scale",  "seed",   "foam",   "applique",    "underlay",
    "share"};
constexpr RecordForm kParamForm{"stitch parameters", kParamKeys, 0, 0};

constexpr std::string_view kAppliqueKeys[] = {"precut",     "placement", "tack",  "tack_inset",  "tack_width",
                                              "cut_offset", "cover",     "cover_width", "frame_out", "frame_out_mm"};
constexpr RecordForm kAppliqueForm{"applique settings", kAppliqueKeys, 0, 0};

constexpr std::string_view kLayerKeys[] = {"kind", "inset", "spacing", "angle", "stitch_len"};
constexpr RecordForm kLayerForm{"an underlay layer", kLayerKeys, 0b11111, 5};

constexpr std::string_view kGradientKeys[] = {"from", "to"};
constexpr RecordForm kGradientForm{"a gradient", kGradientKeys, 0b11, 2};

// N is deduced from the array, but the index is not checked against it, so the enum value must be
// below the table's length. The view returned points into a string literal and stays valid for the
// whole run.
template <class E, std::size_t N>
std::string_view name_of(E e, const std::string_view (&names)[N]) {
  return names[static_cast<std::size_t>(e)];
}

// Each key call must be followed by exactly one value. Saving runs the writers twice, first to
// measure and then to write, so the calls may depend on nothing but the record.
void write_applique(Writer& w, const params::Applique& a) {
  w.begin_object();
  w.key("precut");
  w.boolean(a.precut);
  w.key("placement");
  w.boolean(a.placement);
  w.key("tack");
  w.string(name_of(a.tack, kTacks));
  w.key("tack_inset");
  w.f64(a.tack_inset);
  w.key("tack_width");
  w.f64(a.tack_width);
  w.key("cut_offset");
  w.f64(a.cut_offset);
  w.key("cover");
  w.boolean(a.cover);
  w.key("cover_width");
  w.f64(a.cover_width);
  w.key("frame_out");
  w.boolean(a.frame_out);
  w.key("frame_out_mm");
  w.f64(a.frame_out_mm);
  w.end_object();
}

void write_layer(Writer& w, const params::UnderlayLayer& l) {
  w.begin_object();
  w.key("kind");
  w.string(name_of(l.kind, kUnderlayKinds));
  w.key("inset");
  w.f64(l.inset);
  w.key("spacing");
  w.f64(l.spacing);
  w.key("angle");
  w.f64(l.angle);
  w.key("stitch_len");
  w.f64(l.stitch_len);
  w.end_object();
}

void write_gradient(Writer& w, const params::Gradient& g) {
  w.begin_object();
  w.key("from");
  w.f64(g.from);
  w.key("to");
  w.f64(g.to);
  w.end_object();
}

// The index i is the key's place in kAppliqueKeys, which makes the order of the fields in the text
// irrelevant. A field whose key is absent is not assigned and keeps the value a new Applique
// starts with.
template <class V>
params::Applique read_applique(V& v) {
  params::Applique a;
  read_record(v, kAppliqueForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: a.precut = read_bool(f); break;
      case 1: a.placement = read_bool(f); break;
      case 2: a.tack = read_enum<params::Tack>(f, kTacks); break;
      case 3: a.tack_inset = read_f64(f); break;
      case 4: a.tack_width = read_f64(f); break;
      case 5: a.cut_offset = read_f64(f); break;
      case 6: a.cover = read_bool(f); break;
      case 7: a.cover_width = read_f64(f); break;
      case 8: a.frame_out = read_bool(f); break;
      default: a.frame_out_mm = read_f64(f); break;
    }
  });
  return a;
}

template <class V>
params::UnderlayLayer read_layer(V& v) {
  params::UnderlayLayer l;
  // The same pairing of key position and case holds here for kLayerKeys: "inset" is entry 1 and
  // "stitch_len", the last one, falls to the default branch.
  read_record(v, kLayerForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: l.kind = read_enum<params::UnderlayKind>(f, kUnderlayKinds); break;
      case 1: l.inset = read_f64(f); break;
      case 2: l.spacing = read_f64(f); break;
      case 3: l.angle = read_f64(f); break;
      default: l.stitch_len = read_f64(f); break;
    }
  });
  return l;
}

template <class V>
params::Gradient read_gradient(V& v) {
  params::Gradient g;
  // With only two keys, index 0 selects "from" and the other index selects "to"; the conditional
  // yields a reference, so the number is stored straight into the chosen field.
  read_record(v, kGradientForm, [&](std::size_t i, V& f) { (i == 0 ? g.from : g.to) = read_f64(f); });
  return g;
}

}  // namespace

std::string_view style_name(params::Style s) { return name_of(s, kStyles); }

void write_style(Writer& w, params::Style s) { w.string(style_name(s)); }

// Most fields are written whatever they hold. Optional values keep their key and get null when
// unset, while "row_shift" and "share" are left out entirely in their usual state. A new field
// needs a key in kParamKeys and a case in read_params as well as its lines here.
void write_params(Writer& w, const params::Params& p) {
  w.begin_object();
  w.key("stitch_len");
  w.f64(p.stitch_len);
  w.key("repeats");
  w.u64(p.repeats);
  w.key("bean");
  w.u64(p.bean);
  w.key("width");
  w.f64(p.width);
  w.key("width_end");
  if (p.width_end)
    w.f64(*p.width_end);
  else
    w.null();
  w.key("spacing");
  w.f64(p.spacing);
  w.key("pull_comp");
  w.f64(p.pull_comp);
  w.key("pull_pct");
  w.f64(p.pull_pct);
  w.key("max_len");
  w.f64(p.max_len);
  w.key("min_len");
  w.f64(p.min_len);
  w.key("short_stitch");
  w.boolean(p.short_stitch);
  w.key("corner");
  w.string(name_of(p.corner, kCorners));
  w.key("angle");
  w.f64(p.angle);
  // Zero, including negative zero, leaves the key out. That reads back correctly only while a new
  // Params starts with a zero row_shift, since read_params assigns the field just when the key is
  // present. NaN compares unequal to everything, so it passes this test.
  if (p.row_shift != 0.0) {  // NaN is written (as null) so that it is noticed
    w.key("row_shift");
    w.f64(p.row_shift);
  }
  w.key("overlap");
  w.f64(p.overlap);
  w.key("gradient");
  if (p.gradient)
    write_gradient(w, *p.gradient);
  else
    w.null();
  w.key("blend");
  if (p.blend)
    w.u64(*p.blend);
  else
    w.null();
  // As with row_shift, the omission relies on a new Params starting with Both.
  if (p.share != params::BlendShare::Both) {  // a whole blend keeps its old form
    w.key("share");
    w.string(name_of(p.share, kShares));
  }
  w.key("motif");
  w.string(name_of(p.motif, kMotifs));
  w.key("motif_scale");
  w.f64(p.motif_scale);
  w.key("seed");
  w.u64(p.seed);
  w.key("foam");
  w.boolean(p.foam);
  w.key("applique");
  write_applique(w, p.applique);
  w.key("underlay");
  // The array is written even when there are no layers, and the layers keep their order in the
  // vector.
  w.begin_array();
  for (const auto& l : p.underlay) write_layer(w, l);
  w.end_array();
  w.end_object();
}

namespace records {

template <class V>
params::Style read_style(V& v) {
  return read_enum<params::Style>(v, kStyles);
}

// Starts from a default Params and overwrites just the fields whose keys turn up. The same body
// serves a parsed value and a cursor over the text, so both ways of loading follow one set of
// rules.
template <class V>
params::Params read_params(V& v) {
  params::Params p;
  read_record(v, kParamForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: p.stitch_len = read_f64(f); break;
      // The limit of 255 is the largest value a byte holds, which is what makes the narrowing cast
      // harmless. Without it, 256 would be stored as 0.
      case 1: p.repeats = static_cast<std::uint8_t>(read_uint(f, 255)); break;
      case 2: p.bean = static_cast<std::uint8_t>(read_uint(f, 255)); break;
      case 3: p.width = read_f64(f); break;
      case 4: p.width_end = read_opt(f, [](V& w) { return read_f64(w); }); break;
      case 5: p.spacing = read_f64(f); break;
      case 6: p.pull_comp = read_f64(f); break;
      case 7: p.pull_pct = read_f64(f); break;
      case 8: p.max_len = read_f64(f); break;
      case 9: p.min_len = read_f64(f); break;
      case 10: p.short_stitch = read_bool(f); break;
      case 11: p.corner = read_enum<params::Corner>(f, kCorners); break;
      case 12: p.angle = read_f64(f); break;
      case 13: p.row_shift = read_f64(f); break;
      case 14: p.overlap = read_f64(f); break;
      case 15: p.gradient = read_opt(f, read_gradient<V>); break;
      // The explicit return type makes the element type match the field, a std::size_t index. The
      // limit covers only what that type can hold; whether the index lies inside the palette is
      // settled later by repair, which sees the whole design.
      case 16: p.blend = read_opt(f, [](V& b) -> std::size_t { return read_uint(b, SIZE_MAX); }); break;
      case 17: p.motif = read_enum<params::MotifKind>(f, kMotifs); break;
      case 18: p.motif_scale = read_f64(f); break;
      case 19: p.seed = read_uint(f, UINT64_MAX); break;
      case 20: p.foam = read_bool(f); break;
      case 21: p.applique = read_applique(f); break;
      case 22: p.underlay = read_list<params::UnderlayLayer>(f, read_layer<V>); break;
      // Entry 23, "share", lands here. A key appended to the table without a case of its own would
      // land here too and be read as a share name.
      default: p.share = read_enum<params::BlendShare>(f, kShares); break;
    }
  });
  return p;
}

}  // namespace records

// These must stay below the template bodies, because an explicit instantiation needs the
// definition in view. Other files see only the declarations and link against the instantiations
// made here.
VELMORA_RECORD_READER(params::Style, read_style)
VELMORA_RECORD_READER(params::Params, read_params)

std::expected<params::Style, std::string> style_from(const Value& v) {
  // The argument is a parsed value, so this calls the plain function defined by the macro above.
  // run turns a thrown ReadError into the error result.
  return run([&] { return read_style(v); });
}
std::expected<params::Params, std::string> params_from(const Value& v) {
  return run([&] { return read_params(v); });
}

}  // namespace design::project::json
