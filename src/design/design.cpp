/*
 * Keeps a design consistent while its objects, styles and threads change. Tables list the styles
 * each shape kind accepts, and both labelling and restyling consult them. Objects refer to threads
 * by position in the palette, so removing a thread also renumbers the colour and blend indices,
 * while objects themselves are found by ids from a counter that moves up with each addition.
 * Changes of style or blend index drop the object's cached blocks and outline, so stale results
 * are not kept.
 */
#include "design/design.hpp"

#include <algorithm>
#include <cmath>

#include "autodigitize/color/color.hpp"

namespace design {

using params::Style;

namespace {

constexpr Style kPathStyles[] = {Style::Run, Style::Bean, Style::Zigzag, Style::Satin};
constexpr Style kAreaStyles[] = {Style::Tatami, Style::SatinFill, Style::Contour, Style::Guided,
                                 Style::Motif,  Style::Stipple,   Style::Applique};
constexpr Style kColumnStyles[] = {Style::Satin, Style::Zigzag};
constexpr Style kTextStyles[] = {Style::SatinFill, Style::Tatami, Style::Contour,
                                 Style::Run,       Style::Bean,   Style::Satin};

}  // namespace

// The spans view arrays with static storage, so callers may keep them. The last return covers a
// value outside the enum.
std::span<const Style> allowed_styles(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::Path: return kPathStyles;
    case ShapeKind::Area: return kAreaStyles;
    case ShapeKind::Column: return kColumnStyles;
    case ShapeKind::Text: return kTextStyles;
    case ShapeKind::Stitches: return {};
  }
  return {};
}

// Stitches has an empty list, so every style is refused for it.
bool style_allowed(ShapeKind kind, Style s) {
  auto list = allowed_styles(kind);
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::string_view object_label(const Shape& shape, Style style) {
  const ShapeKind kind = shape.kind();
  if (kind == ShapeKind::Stitches) return "Stitches";
  if (style_allowed(kind, style)) return params::style_label(style);
  switch (kind) {
    // The kind is the variant's own index, so get_if cannot return null here. A closed path with a
    // style outside its list, such as Tatami, is called "Outline".
    case ShapeKind::Path: return shape.get_if<Path>()->closed ? "Outline" : "Line";
    case ShapeKind::Area: return "Shape";
    case ShapeKind::Column: return "Column";
    case ShapeKind::Text: return "Lettering";
    case ShapeKind::Stitches: return "Stitches";
  }
  return "";
}

// ---- EmbObject ----

bool EmbObject::operator==(const EmbObject& o) const {
  // Fields are listed by hand, so a new saved field must be added here or changes to it will
  // compare as equal.
  return id == o.id && name == o.name && shape == o.shape && style == o.style && params == o.params &&
         color == o.color && visible == o.visible && seq == o.seq && group == o.group && spec == o.spec &&
         guide == o.guide && manual == o.manual;
}

// Only this object's references are released; copies sharing the same lists keep theirs.
void EmbObject::invalidate() {
  blocks.reset();
  outline.reset();
}

void EmbObject::set_style(Style s) {
  // Choosing the current style again returns early, so hand-tuned parameters and the caches
  // survive.
  if (s == style) return;
  const ShapeKind kind = shape.kind();
  if (kind == ShapeKind::Stitches) return;
  if (!style_allowed(kind, s)) return;
  style = s;
  params.apply_style_defaults(s);
  invalidate();
}

// ---- Hoops ----

bool Hoop::fits_centred(std::span<const geom::Pt> pts, geom::Pt centre) const {
  // Points are compared with half extents around the centre, with a tiny slack so that a point on
  // the border still fits despite rounding. An empty list of points fits.
  const double hw = width / 2.0;
  const double hh = height / 2.0;
  for (const geom::Pt& q : pts) {
    const double x = q.x - centre.x;
    const double y = q.y - centre.y;
    if (shape == HoopShape::Round) {
      // Dividing by the half extents turns an oval into the unit circle: in a 130 by 180 hoop the
      // offset (65, 0) gives exactly 1 and fits, while (65, 90) gives 2 and does not.
      const double u = x / hw;
      const double v = y / hh;
      // Written as a negated <= so that NaN (a degenerate hoop or point) fails.
      if (!(u * u + v * v <= 1.000001)) return false;
    } else {
      // Cap hoops are tested as rectangles too.
      if (!(std::abs(x) <= hw + 0.000001 && std::abs(y) <= hh + 0.000001)) return false;
    }
  }
  return true;
}

std::vector<Hoop> hoop_presets() {
  using enum HoopShape;
  // Each entry is name, width, height, shape. The fit test reads the numbers, never the label.
  return {
      {"4\u00d74 in (100\u00d7100)", 100, 100, Rect},
      {"5\u00d77 in (130\u00d7180)", 130, 180, Rect},
      {"6\u00d710 in (160\u00d7260)", 160, 260, Rect},
      {"8\u00d78 in (200\u00d7200)", 200, 200, Rect},
      {"8\u00d712 in (200\u00d7300)", 200, 300, Rect},
      {"Round 4 in (100)", 100, 100, Round},
      {"Round 6 in (150)", 150, 150, Round},
      {"Oval 5\u00d77 in (130\u00d7180)", 130, 180, Round},
      {"Cap (60\u00d7130)", 130, 60, Cap},
      {"Large 360\u00d7200", 360, 200, Rect},
      {"Poolin EOX large frame (500\u00d7320)", 500, 320, Rect},
      {"Poolin EOC05 (100\u00d7234)", 100, 234, Rect},
      {"Poolin EOC06 (200\u00d7280)", 200, 280, Rect},
      {"Poolin EOC07 (200\u00d7380)", 200, 380, Rect},
      {"Poolin EOX C6 (60 round)", 60, 60, Round},
      {"Poolin EOX C9 (90 round)", 90, 90, Round},
      {"Poolin EOX C12 (120 round)", 120, 120, Round},
      {"Poolin EOX C18 (180 round)", 180, 180, Round},
      {"Poolin EOX C26 (260\u00d7260)", 260, 260, Rect},
      {"Poolin EOX Cmax (360\u00d7360)", 360, 360, Rect},
      {"Poolin EOX cap front (280\u00d755)", 280, 55, Cap},
  };
}

// Repeats the 5×7 preset field for field. Hoop equality includes the name, so the two must change
// together to stay equal.
Hoop default_hoop() { return Hoop{"5\u00d77 in (130\u00d7180)", 130, 180, HoopShape::Rect}; }

std::vector<Thread> default_threads() {
  return {
      {"Black", {20, 20, 20}, "", "", 0},      {"Red", {200, 30, 40}, "", "", 0},
      {"Royal Blue", {30, 70, 170}, "", "", 0}, {"Gold", {230, 170, 30}, "", "", 0},
      {"White", {245, 245, 245}, "", "", 0},
  };
}

// ---- Design ----

std::uint64_t Design::add(Shape shape, Style style, std::size_t color) {
  return add_with(std::move(shape), style, params::Params::for_style(style), color);
}

std::uint64_t Design::add_with(Shape shape, Style style, params::Params p, std::size_t color) {
  const std::uint64_t id = next_id;
  next_id += 1;
  EmbObject obj;
  obj.id = id;
  // The label reads the shape, so it must be built before the shape is moved into the object
  // below.
  obj.name = std::string(object_label(shape, style)) + " " + std::to_string(id);
  p.validate();
  obj.shape = std::move(shape);
  obj.style = style;
  obj.params = std::move(p);
  obj.color = color;
  objects.push_back(std::move(obj));
  return id;
}

Thread Design::thread(std::size_t index) const {
  if (index < threads.size()) return threads[index];
  return Thread{"Unknown", {128, 128, 128}, "", "", 0};
}

// Takes the first thread that is close enough, not the closest, and then ignores thread_name. A
// new thread goes at the end, so existing indices stay valid.
std::size_t Design::thread_for_rgb(Rgb rgb, std::string_view thread_name) {
  namespace color = autodigitize::color;
  const color::Lab want = color::cielab(rgb);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    if (color::ciede2000(color::cielab(threads[i].rgb), want) < 2.0) return i;
  }
  threads.push_back(Thread{std::string(thread_name), rgb, "", "", 0});
  return threads.size() - 1;
}

std::size_t Design::remove_thread(std::size_t r, std::size_t k) {
  // At least two threads are required, so the palette never becomes empty. A refused call returns
  // 0, the same as removing an unused thread.
  if (threads.size() < 2 || r >= threads.size() || k >= threads.size() || r == k) return 0;
  // Maps old indices to those after the erase: r is first redirected to k, then everything above r
  // moves down one. With r = 1 and k = 3, both 1 and 3 become 2, 2 becomes 1 and 0 stays.
  auto map = [r, k](std::size_t c) {
    if (c == r) c = k;
    if (c > r) c -= 1;
    return c;
  };
  std::size_t count = 0;
  for (EmbObject& obj : objects) {
    // Counted before the remapping, which overwrites the old index.
    if (obj.color == r) ++count;
    obj.color = map(obj.color);
  }
  for (EmbObject& obj : objects) {
    if (!obj.params.blend) continue;
    const std::size_t mapped = map(*obj.params.blend);
    // A blend index that merely shifts down also drops the caches, whereas a changed colour index
    // alone leaves them in place.
    if (mapped != *obj.params.blend) {
      obj.params.blend = mapped;
      obj.invalidate();
    }
  }
  threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(r));
  return count;
}

std::vector<std::uint64_t> Design::group_of(std::uint64_t id) const {
  const EmbObject* obj = find(id);
  // An unknown id is returned as given, so the result is never empty but may name no object.
  if (obj == nullptr || !obj->group) return {id};
  std::vector<std::uint64_t> ids;
  for (const EmbObject& o : objects) {
    // The group is known to be set here, so ungrouped objects cannot match. Ids come out in object
    // order, the given one included.
    if (o.group == obj->group) ids.push_back(o.id);
  }
  return ids;
}

void Design::invalidate_all() {
  for (EmbObject& obj : objects) obj.invalidate();
}

// The pointer leads into the objects vector, so adding an object may invalidate it; keep the id
// instead and look it up again.
EmbObject* Design::find(std::uint64_t id) {
  for (EmbObject& obj : objects) {
    if (obj.id == id) return &obj;
  }
  return nullptr;
}

const EmbObject* Design::find(std::uint64_t id) const {
  for (const EmbObject& obj : objects) {
    if (obj.id == id) return &obj;
  }
  return nullptr;
}

}  // namespace design
