// JSON form of the design, its objects, threads, hoop, backdrop and notes.
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"

namespace design::project::json {

namespace {

// The order must follow HoopShape's enumerators: hoop_shape_name indexes the table with the enum's
// value, and read_hoop hands the same table to read_enum. Swapping two names would change the
// shape of hoops already saved.
constexpr std::string_view kHoopShapes[] = {"Rect", "Round", "Cap"};

// A key's position here is its field number. The cases in read_design, the bits of the required
// mask and the order of values in the array form all count from it, so a key put in the middle
// shifts all three.
constexpr std::string_view kDesignKeys[] = {"name",   "objects", "threads", "hoop",   "backdrop",
                                            "fabric", "info",    "sewing",  "next_id"};
// Bit i of the mask makes key i required. 0b100001111 sets bits 0 to 3 and 8: name, objects,
// threads, hoop and next_id must be there, while backdrop, fabric, info and sewing may be missing.
// The last number is the least count of values in an array form, here all nine.
constexpr RecordForm kDesignForm{"a design", kDesignKeys, 0b100001111, 9};
constexpr std::string_view kObjectKeys[] = {"id",      "name", "shape", "style", "params", "color",
                                            "visible", "seq",  "group", "spec",  "guide",  "manual"};
// The six low bits require id to color. An array form may stop after those six values or go on in
// key order, up to twelve.
constexpr RecordForm kObjectForm{"an object", kObjectKeys, 0b111111, 6};
constexpr std::string_view kThreadKeys[] = {"name", "rgb", "code", "brand", "needle"};
constexpr RecordForm kThreadForm{"a thread", kThreadKeys, 0b11, 2};
constexpr std::string_view kHoopKeys[] = {"name", "width", "height", "shape"};
constexpr RecordForm kHoopForm{"a hoop", kHoopKeys, 0b111, 3};
constexpr std::string_view kBackdropKeys[] = {"path", "center", "width_mm", "opacity", "visible"};
constexpr RecordForm kBackdropForm{"a backdrop", kBackdropKeys, 0b11111, 5};
constexpr std::string_view kProductionKeys[] = {"revision", "notes", "fabric", "stabilizer", "customer", "thread_weight"};
// With no required bit and a minimum of 0, even {} reads, and gives a Production with its
// defaults.
constexpr RecordForm kProductionForm{"production notes", kProductionKeys, 0, 0};

void write_rgb(Writer& w, const Rgb& c) {
  w.begin_array();
  for (auto ch : c) w.u64(ch);
  w.end_array();
}

}  // namespace

std::string_view hoop_shape_name(HoopShape s) { return kHoopShapes[static_cast<std::size_t>(s)]; }

void write_thread(Writer& w, const Thread& t) {
  w.begin_object();
  w.key("name");
  w.string(t.name);
  w.key("rgb");
  write_rgb(w, t.rgb);
  w.key("code");
  w.string(t.code);
  w.key("brand");
  w.string(t.brand);
  w.key("needle");
  w.u64(t.needle);
  w.end_object();
}

void write_hoop(Writer& w, const Hoop& h) {
  w.begin_object();
  w.key("name");
  w.string(h.name);
  w.key("width");
  w.f64(h.width);
  w.key("height");
  w.f64(h.height);
  w.key("shape");
  w.string(hoop_shape_name(h.shape));
  w.end_object();
}

void write_hoops(Writer& w, const std::vector<Hoop>& hoops) {
  w.begin_array();
  for (const auto& h : hoops) write_hoop(w, h);
  w.end_array();
}

void write_backdrop(Writer& w, const Backdrop& b) {
  w.begin_object();
  w.key("path");
  w.string(b.path);
  w.key("center");
  write_pt(w, b.center);
  w.key("width_mm");
  w.f64(b.width_mm);
  w.key("opacity");
  w.f32(b.opacity);
  w.key("visible");
  w.boolean(b.visible);
  w.end_object();
}

void write_production(Writer& w, const Production& p) {
  w.begin_object();
  w.key("revision");
  w.u64(p.revision);
  w.key("notes");
  w.string(p.notes);
  w.key("fabric");
  w.string(p.fabric);
  w.key("stabilizer");
  w.string(p.stabilizer);
  w.key("customer");
  w.string(p.customer);
  w.key("thread_weight");
  w.u64(p.thread_weight);
  w.end_object();
}

// The first eight keys are written for every object, the four optionals only when they hold a
// value. An absent key never reaches the switch in read_object, so that optional stays empty on
// the way back. Leaving out entries works because they are named; in an array form a gap would
// move the later values to the wrong fields.
void write_object(Writer& w, const EmbObject& o) {
  w.begin_object();
  w.key("id");
  w.u64(o.id);
  w.key("name");
  w.string(o.name);
  w.key("shape");
  write_shape(w, o.shape);
  w.key("style");
  write_style(w, o.style);
  w.key("params");
  write_params(w, o.params);
  w.key("color");
  w.u64(o.color);
  w.key("visible");
  w.boolean(o.visible);
  w.key("seq");
  write_seq(w, o.seq);
  if (o.group) {
    w.key("group");
    w.u64(*o.group);
  }
  if (o.spec) {
    w.key("spec");
    write_spec(w, *o.spec);
  }
  if (o.guide) {
    w.key("guide");
    write_nodes(w, *o.guide);
  }
  if (o.manual) {
    w.key("manual");
    write_manual(w, *o.manual);
  }
  w.end_object();
}

void write_design(Writer& w, const Design& d) {
  w.begin_object();
  w.key("name");
  w.string(d.name);
  w.key("objects");
  w.begin_array();
  for (const auto& o : d.objects) write_object(w, o);
  w.end_array();
  w.key("threads");
  w.begin_array();
  for (const auto& t : d.threads) write_thread(w, t);
  w.end_array();
  w.key("hoop");
  write_hoop(w, d.hoop);
  w.key("backdrop");
  // Unlike an object's optionals, a missing backdrop is written as an explicit null, which
  // read_opt_backdrop turns back into an empty optional.
  if (d.backdrop)
    write_backdrop(w, *d.backdrop);
  else
    w.null();
  w.key("fabric");
  write_rgb(w, d.fabric);
  w.key("info");
  write_production(w, d.info);
  w.key("sewing");
  write_sewing(w, d.sewing);
  w.key("next_id");
  w.u64(d.next_id);
  w.end_object();
}

namespace records {

// The lambda gets the key's index in kThreadKeys, whether the record was an object or an array. It
// runs only for values that are present, so a missing code, brand or needle keeps what Thread
// starts with. The last key is handled by default, so a key added after it needs the present one
// to get its own case.
template <class V>
Thread read_thread(V& v) {
  Thread t;
  read_record(v, kThreadForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: t.name = read_string(f); break;
      case 1: t.rgb = read_rgb(f); break;
      case 2: t.code = read_string(f); break;
      case 3: t.brand = read_string(f); break;
      // read_uint refuses anything above 255 before the cast, so 256 is an error and does not wrap
      // to needle 0.
      default: t.needle = static_cast<std::uint8_t>(read_uint(f, 255)); break;
    }
  });
  return t;
}

template <class V>
Hoop read_hoop(V& v) {
  Hoop h;
  read_record(v, kHoopForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: h.name = read_string(f); break;
      case 1: h.width = read_f64(f); break;
      case 2: h.height = read_f64(f); break;
      // Shape lies outside the mask 0b111, so a hoop with just name, width and height is complete
      // and keeps Hoop's initial shape.
      default: h.shape = read_enum<HoopShape>(f, kHoopShapes); break;
    }
  });
  return h;
}

template <class V>
std::optional<Backdrop> read_opt_backdrop(V& v) {
  // This test has to come before read_record. On a Cursor, is_null consumes the null, and it
  // leaves any other value in place to be read as a record.
  if (is_null(v)) return std::nullopt;
  Backdrop b;
  read_record(v, kBackdropForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: b.path = read_string(f); break;
      case 1: b.center = read_pt(f); break;
      case 2: b.width_mm = read_f64(f); break;
      case 3: b.opacity = read_f32(f); break;
      default: b.visible = read_bool(f); break;
    }
  });
  return b;
}

template <class V>
Production read_production(V& v) {
  Production p;
  read_record(v, kProductionForm, [&](std::size_t i, V& f) {
    switch (i) {
      // The limit passed to read_uint is the largest value of the field's type, so the narrowing
      // cast keeps the number. The same holds for thread_weight below.
      case 0: p.revision = static_cast<std::uint32_t>(read_uint(f, UINT32_MAX)); break;
      case 1: p.notes = read_string(f); break;
      case 2: p.fabric = read_string(f); break;
      case 3: p.stabilizer = read_string(f); break;
      case 4: p.customer = read_string(f); break;
      default: p.thread_weight = static_cast<std::uint16_t>(read_uint(f, UINT16_MAX)); break;
    }
  });
  return p;
}

template <class V>
EmbObject read_object(V& v) {
  EmbObject o;
  read_record(v, kObjectForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: o.id = read_uint(f, UINT64_MAX); break;
      case 1: o.name = read_string(f); break;
      case 2: o.shape = read_shape(f); break;
      case 3: o.style = read_style(f); break;
      case 4: o.params = read_params(f); break;
      case 5: o.color = read_uint(f, SIZE_MAX); break;
      case 6: o.visible = read_bool(f); break;
      case 7: o.seq = read_seq(f); break;
      case 8: o.group = read_opt(f, [](V& g) { return read_uint(g, UINT64_MAX); }); break;
      case 9: o.spec = read_opt(f, read_spec<V>); break;
      case 10: o.guide = read_opt(f, read_nodes<V>); break;
      default: o.manual = read_opt(f, read_manual<V>); break;
    }
  });
  return o;
}

// The design is built in a local and returned only after read_record has seen all required keys. A
// fault in any nested record leaves by exception, so the caller gets a whole design or none.
template <class V>
Design read_design(V& v) {
  Design d;
  read_record(v, kDesignForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: d.name = read_string(f); break;
      case 1: d.objects = read_list<EmbObject>(f, read_object<V>); break;
      case 2: d.threads = read_list<Thread>(f, read_thread<V>); break;
      case 3: d.hoop = read_hoop(f); break;
      case 4: d.backdrop = read_opt_backdrop(f); break;
      case 5: d.fabric = read_rgb(f); break;
      case 6: d.info = read_production(f); break;
      case 7: d.sewing = read_sewing(f); break;
      default: d.next_id = read_uint(f, UINT64_MAX); break;
    }
  });
  return d;
}

}  // namespace records

// The readers are templates defined in this .cpp, while document_reader.cpp calls read_design with
// a Cursor. Such a call links only if the template is instantiated here for that type, so a reader
// that other files use needs its line in this list.
VELMORA_RECORD_READER(Thread, read_thread)
VELMORA_RECORD_READER(Hoop, read_hoop)
VELMORA_RECORD_READER(std::optional<Backdrop>, read_opt_backdrop)
VELMORA_RECORD_READER(Production, read_production)
VELMORA_RECORD_READER(EmbObject, read_object)
VELMORA_RECORD_READER(Design, read_design)

std::expected<std::vector<Hoop>, std::string> hoops_from(const Value& v) {
  return run([&] { return read_list<Hoop>(v, read_hoop); });
}

// Entry point for a parsed tree; the Cursor path calls read_design itself and catches ReadError on
// its own.
std::expected<Design, std::string> design_from(const Value& v) {
  return run([&] { return read_design(v); });
}

}  // namespace design::project::json
