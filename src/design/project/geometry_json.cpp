// JSON form of points, path nodes and parametric shape specs.
#include "design/project/record_readers.hpp"
#include "design/project/records.hpp"

namespace design::project::json {

namespace {

// Both tables follow the order of their enums, since read_enum works from the position of a name
// and write_spec indexes kShapeKinds with the enum's value.
constexpr std::string_view kNodeKinds[] = {"Corner", "Smooth"};
constexpr std::string_view kShapeKinds[] = {"Rect", "Ellipse", "Polygon", "Star"};

constexpr std::string_view kPtKeys[] = {"x", "y"};
constexpr RecordForm kPtForm{"a point", kPtKeys, 0b11, 2};
constexpr std::string_view kNodeKeys[] = {"p", "kind", "h_in", "h_out"};
// Only p is required. An array form holds one to four values in key order, so a handle can be
// given there only after a kind.
constexpr RecordForm kNodeForm{"a node", kNodeKeys, 0b1, 1};
constexpr std::string_view kSpecKeys[] = {"kind", "sides", "points", "inner", "curved"};
constexpr RecordForm kSpecForm{"a shape spec", kSpecKeys, 0b11111, 5};

}  // namespace

void write_pt(Writer& w, geom::Pt p) {
  w.begin_object();
  w.key("x");
  w.f64(p.x);
  w.key("y");
  w.f64(p.y);
  w.end_object();
}

void write_pts(Writer& w, const std::vector<geom::Pt>& pts) {
  w.begin_array();
  for (const auto& p : pts) write_pt(w, p);
  w.end_array();
}

void write_pt_lists(Writer& w, const std::vector<std::vector<geom::Pt>>& lists) {
  w.begin_array();
  for (const auto& l : lists) write_pts(w, l);
  w.end_array();
}

// Writes only what differs from a plain corner: a corner without handles becomes {"p": {"x": 1,
// "y": 2}} and nothing more.
void write_node(Writer& w, const geometry::Node& n) {
  w.begin_object();
  w.key("p");
  write_pt(w, n.p);
  // Leaving out Corner relies on a new Node starting as Corner, because read_node does not touch
  // kind when the key is absent. A different initial kind would change such nodes on reading.
  if (n.kind == geometry::NodeKind::Smooth) {
    w.key("kind");
    w.string("Smooth");
  }
  if (n.h_in) {
    w.key("h_in");
    write_pt(w, *n.h_in);
  }
  if (n.h_out) {
    w.key("h_out");
    write_pt(w, *n.h_out);
  }
  w.end_object();
}

void write_nodes(Writer& w, const geometry::Nodes& nodes) {
  w.begin_array();
  for (const auto& n : nodes) write_node(w, n);
  w.end_array();
}

// All five values are written whatever the kind, since kSpecForm requires all five; leaving out
// the ones a kind has no use for would make the spec unreadable.
void write_spec(Writer& w, const shapes::ShapeSpec& s) {
  w.begin_object();
  w.key("kind");
  w.string(kShapeKinds[static_cast<std::size_t>(s.kind)]);
  w.key("sides");
  w.u64(s.sides);
  w.key("points");
  w.u64(s.points);
  w.key("inner");
  w.f64(s.inner);
  w.key("curved");
  w.boolean(s.curved);
  w.end_object();
}

namespace records {

template <class V>
geom::Pt read_pt(V& v) {
  geom::Pt p;
  // The form has two keys, so i is 0 for x and otherwise 1 for y. Both are required, and neither
  // coordinate can be left at its initial value.
  read_record(v, kPtForm, [&](std::size_t i, V& f) { (i == 0 ? p.x : p.y) = read_f64(f); });
  return p;
}

template <class V>
std::optional<geom::Pt> read_opt_pt(V& v) {
  return read_opt(v, read_pt<V>);
}

template <class V>
std::vector<geom::Pt> read_pts(V& v) {
  return read_list<geom::Pt>(v, read_pt<V>);
}

// A missing kind or handle keeps the Node's initial value; the handles go through read_opt_pt, as
// they are optional.
template <class V>
geometry::Node read_node(V& v) {
  geometry::Node n;
  read_record(v, kNodeForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: n.p = read_pt(f); break;
      case 1: n.kind = read_enum<geometry::NodeKind>(f, kNodeKinds); break;
      case 2: n.h_in = read_opt_pt(f); break;
      default: n.h_out = read_opt_pt(f); break;
    }
  });
  return n;
}

template <class V>
geometry::Nodes read_nodes(V& v) {
  return read_list<geometry::Node>(v, read_node<V>);
}

template <class V>
shapes::ShapeSpec read_spec(V& v) {
  shapes::ShapeSpec s;
  read_record(v, kSpecForm, [&](std::size_t i, V& f) {
    switch (i) {
      case 0: s.kind = read_enum<shapes::ShapeKind>(f, kShapeKinds); break;
      // The limit of 255 matches the cast: 300 is refused, where a bare cast would turn it into
      // 44.
      case 1: s.sides = static_cast<std::uint8_t>(read_uint(f, 255)); break;
      case 2: s.points = static_cast<std::uint8_t>(read_uint(f, 255)); break;
      case 3: s.inner = read_f64(f); break;
      default: s.curved = read_bool(f); break;
    }
  });
  return s;
}

}  // namespace records

// read_pt and its neighbours are also used by the design's records in another .cpp, which cannot
// instantiate them without their bodies; the instances must come from here.
VELMORA_RECORD_READER(geom::Pt, read_pt)
VELMORA_RECORD_READER(std::optional<geom::Pt>, read_opt_pt)
VELMORA_RECORD_READER(std::vector<geom::Pt>, read_pts)
VELMORA_RECORD_READER(geometry::Node, read_node)
VELMORA_RECORD_READER(geometry::Nodes, read_nodes)
VELMORA_RECORD_READER(shapes::ShapeSpec, read_spec)

std::expected<geom::Pt, std::string> pt_from(const Value& v) {
  return run([&] { return read_pt(v); });
}
std::expected<std::vector<geom::Pt>, std::string> pts_from(const Value& v) {
  return run([&] { return read_pts(v); });
}
std::expected<std::vector<std::vector<geom::Pt>>, std::string> pt_lists_from(const Value& v) {
  // Reads the nested form that write_pt_lists produces, one read_pts call for each inner list.
  return run([&] { return read_list<std::vector<geom::Pt>>(v, read_pts); });
}
std::expected<shapes::ShapeSpec, std::string> spec_from(const Value& v) {
  return run([&] { return read_spec(v); });
}

}  // namespace design::project::json
