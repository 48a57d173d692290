#pragma once
// The in-memory design: objects, palette, hoop and the records around them,
// with object geometry access and transforms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "design/geometry.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"
#include "shapes/shapes.hpp"
#include "stitch/types/types.hpp"

namespace design {

// sRGB colour: red, green, blue.
using Rgb = std::array<std::uint8_t, 3>;

// 2x2 matrix (m0, m1, m2, m3): q -> p + (m0*dx + m1*dy, m2*dx + m3*dy).
using Mat2 = std::array<double, 4>;

enum class ManualCmd : std::uint8_t { Stitch = 0, Jump = 1, Trim = 2, Stop = 3 };

struct ManualStitch {
  geom::Pt p;
  ManualCmd cmd = ManualCmd::Stitch;
  bool operator==(const ManualStitch&) const = default;
};

enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct BaselineStraight {
  bool operator==(const BaselineStraight&) const = default;
};
struct BaselineArc {
  double radius = 0.0;
  bool inside = false;
  bool operator==(const BaselineArc&) const = default;
};
using Baseline = std::variant<BaselineStraight, BaselineArc>;

// Hand adjustment of one laid-out glyph.
struct GlyphAdjust {
  std::uint64_t index = 0;
  double dx = 0.0;
  double dy = 0.0;
  double scale = 1.0;
  double rotate = 0.0;
  bool operator==(const GlyphAdjust&) const = default;
};

struct Lettering {
  std::string text;
  geom::Pt origin;
  double height = 10.0;          // mm
  double letter_spacing = 0.0;
  double line_spacing = 1.5;     // multiple of the height
  double rotation = 0.0;         // degrees
  std::optional<std::string> font;
  Align align = Align::Left;
  Baseline baseline = BaselineStraight{};
  bool kerning = true;
  std::vector<GlyphAdjust> glyphs;
  bool operator==(const Lettering&) const = default;
};

// ---- Shape kinds ----

struct Path {
  geometry::Nodes nodes;
  bool closed = false;
  bool operator==(const Path&) const = default;
};

// First ring outer, the rest holes (even-odd); every ring is closed.
struct Area {
  std::vector<geometry::Nodes> rings;
  bool operator==(const Area&) const = default;
};

using Rung = std::array<geom::Pt, 2>;

struct Column {
  geometry::Nodes left;
  geometry::Nodes right;
  std::vector<Rung> rungs;  // explicit stitch directions
  bool operator==(const Column&) const = default;
};

struct Text {
  Lettering lettering;
  bool operator==(const Text&) const = default;
};

struct Stitches {
  std::vector<ManualStitch> pts;
  bool operator==(const Stitches&) const = default;
};

// Variant order is fixed: Path, Area, Column, Text, Stitches.
enum class ShapeKind : std::uint8_t { Path = 0, Area = 1, Column = 2, Text = 3, Stitches = 4 };

// The styles a shape kind allows, its default first; empty for Stitches.
std::span<const params::Style> allowed_styles(ShapeKind kind);
bool style_allowed(ShapeKind kind, params::Style s);

// A read-only node list of a shape with its closed flag.
struct NodeListRef {
  const geometry::Nodes* nodes = nullptr;
  bool closed = false;
};
// A changeable node list of a shape with its closed flag.
struct NodeListMut {
  geometry::Nodes* nodes = nullptr;
  bool closed = false;
};

// Where a flat point number lies: node list, index within it, that list's flag.
struct PointLoc {
  std::size_t list = 0;
  std::size_t index = 0;
  bool closed = false;
  bool operator==(const PointLoc&) const = default;
};

// Absolute handle positions of a point; absent when the handle does not exist.
struct Handles {
  std::optional<geom::Pt> in;
  std::optional<geom::Pt> out;
  bool operator==(const Handles&) const = default;
};

// A flattened outline with its closed flag.
struct FlatPath {
  geom::Polyline pts;
  bool closed = false;
  bool operator==(const FlatPath&) const = default;
};

struct Shape {
  // The kinds are also reachable as Shape::Path, Shape::Area, ...
  using Path = design::Path;
  using Area = design::Area;
  using Column = design::Column;
  using Text = design::Text;
  using Stitches = design::Stitches;
  using Variant = std::variant<Path, Area, Column, Text, Stitches>;
  Variant v;

  Shape() = default;
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Shape> && std::is_constructible_v<Variant, T &&>)
  Shape(T&& t) : v(std::forward<T>(t)) {}  // NOLINT: implicit from every kind

  bool operator==(const Shape&) const = default;

  ShapeKind kind() const { return static_cast<ShapeKind>(v.index()); }
  template <class T> bool is() const { return std::holds_alternative<T>(v); }
  template <class T> T* get_if() { return std::get_if<T>(&v); }
  template <class T> const T* get_if() const { return std::get_if<T>(&v); }

  // Node lists with their closed flags: Path one, Area one per ring, Column
  // left then right, Text and Stitches none.
  std::vector<NodeListRef> node_lists() const;
  std::vector<NodeListMut> node_lists_mut();

  // Nodes in flat numbering order (Text: its origin; Stitches: one per stitch).
  geometry::Nodes nodes() const;
  // Anchors of nodes(): entry i is the position of flat point i.
  std::vector<geom::Pt> points() const;
  std::optional<PointLoc> locate(std::size_t i) const;
  Handles handles(std::size_t i) const;
  geometry::Node* node_mut(std::size_t i);
  void set_point(std::size_t i, geom::Pt q);

  void transform(const Mat2& m, geom::Pt pivot);
  void translate(geom::Pt d);
};

// ---- Objects ----

using BlockList = std::vector<stitch::Block>;
using OutlineList = std::vector<geom::Polyline>;

struct EmbObject {
  std::uint64_t id = 0;
  std::string name;
  Shape shape;
  params::Style style = params::Style::Run;
  params::Params params;
  std::size_t color = 0;
  bool visible = true;
  params::Seq seq;
  std::optional<std::uint64_t> group;
  std::optional<shapes::ShapeSpec> spec;
  std::optional<geometry::Nodes> guide;
  std::optional<std::vector<ManualStitch>> manual;

  // Caches filled by the stitch engine, shared (immutable) between copies.
  // A null pointer means not generated; a generated object that yields
  // nothing holds an empty list.
  std::shared_ptr<const BlockList> blocks;
  std::shared_ptr<const OutlineList> outline;

  // Compares the saved content; the caches are derived data and are ignored.
  bool operator==(const EmbObject& o) const;

  bool has_cache() const { return blocks != nullptr; }
  // Drops the blocks, then the outline cache.
  void invalidate();
  // Changes the style when the shape kind allows it (never for Stitches),
  // applying the style's defaults and dropping the caches.
  void set_style(params::Style s);

  // Flattened outlines with their closed flags.
  std::vector<FlatPath> paths() const;
  // Fill rings: Area, Column and Text outlines; none for Path and Stitches.
  geom::RingSet rings() const;

  void transform(const Mat2& m, geom::Pt pivot);
  void translate(geom::Pt d);
};

geom::BBox object_bbox(const EmbObject& obj);
geom::BBox outline_bbox(const EmbObject& obj);

// The region an object fills (even-odd ring set), or nothing for open paths,
// closed paths of two nodes or fewer, hand-placed stitches and lettering
// without a cached outline.
std::optional<geom::RingSet> area_rings(const EmbObject& obj);

// ---- Palette, hoop, backdrop, production notes ----

struct Thread {
  std::string name;
  Rgb rgb{0, 0, 0};
  std::string code;
  std::string brand;
  std::uint8_t needle = 0;  // 0 = any needle
  bool operator==(const Thread&) const = default;
};

enum class HoopShape : std::uint8_t { Rect = 0, Round = 1, Cap = 2 };

struct Hoop {
  std::string name;
  double width = 0.0;   // mm
  double height = 0.0;  // mm
  HoopShape shape = HoopShape::Rect;
  bool operator==(const Hoop&) const = default;

  // True when every point, moved by minus the centre, lies inside the hoop
  // outline centred on the origin.
  bool fits_centred(std::span<const geom::Pt> pts, geom::Pt centre) const;
};

// The built-in hoops, as a new list.
std::vector<Hoop> hoop_presets();

struct Backdrop {
  std::string path;
  geom::Pt center;
  double width_mm = 0.0;
  float opacity = 1.0f;
  bool visible = true;
  bool operator==(const Backdrop&) const = default;
};

struct Production {
  std::uint32_t revision = 0;
  std::string notes;
  std::string fabric;
  std::string stabilizer;
  std::string customer;
  std::uint16_t thread_weight = 0;  // 0 = not set
  bool operator==(const Production&) const = default;
};

// The palette of a new design.
std::vector<Thread> default_threads();
// The hoop of a new design.
Hoop default_hoop();

// The document. Default construction gives a new, empty design.
struct Design {
  std::string name = "Untitled";
  std::vector<EmbObject> objects;
  std::vector<Thread> threads = default_threads();
  Hoop hoop = default_hoop();
  std::optional<Backdrop> backdrop;
  Rgb fabric{233, 230, 223};
  Production info;
  params::Sewing sewing;
  std::uint64_t next_id = 1;

  bool operator==(const Design&) const = default;

  // Appends an object with the style's default parameters; returns its id.
  std::uint64_t add(Shape shape, params::Style style, std::size_t color);
  // Appends an object with the given (validated) parameters; returns its id.
  std::uint64_t add_with(Shape shape, params::Style style, params::Params p, std::size_t color);

  // A copy of the thread, or the "Unknown" placeholder for a bad index.
  Thread thread(std::size_t index) const;
  // Index of the first thread closer than 2.0 (CIEDE2000); else appends one.
  std::size_t thread_for_rgb(Rgb rgb, std::string_view thread_name);
  // Moves objects of thread r to k and removes r; returns how many were on r.
  std::size_t remove_thread(std::size_t r, std::size_t k);
  // Ids of the objects in the group of the given object (or that id alone).
  std::vector<std::uint64_t> group_of(std::uint64_t id) const;
  void invalidate_all();

  // The first object with this id, or null.
  EmbObject* find(std::uint64_t id);
  const EmbObject* find(std::uint64_t id) const;
};

// The label an object is named with: the style's when its shape kind allows
// it, else the shape kind's; always "Stitches" for hand-placed stitches.
std::string_view object_label(const Shape& shape, params::Style style);

}  // namespace design
