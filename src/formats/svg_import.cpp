// SVG artwork brought in as design objects: fills, running stitches and satin
// lines with their threads, centred on the hoop and grouped.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_map>

#include "autodigitize/color/color.hpp"
#include "formats/svg.hpp"
#include "formats/svg_tree.hpp"
#include "polyops/polyops.hpp"

namespace formats::svg {

namespace {

using GNode = design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using geom::Pt;

// One SVG user unit is 1/96 inch.
constexpr double MM_PER_UNIT = 25.4 / 96.0;
// A closed subpath whose last anchor is this close to its first ends on it.
constexpr double SAME_POINT_MM = 1e-6;
// Handles shorter than this have no direction.
constexpr double MIN_HANDLE_MM = 1e-9;
// Handles whose unit directions have a dot product below this are opposite.
constexpr double OPPOSITE_DOT = -0.999;
// Nonzero rings are resolved when that changes the area by more than this
// fraction (of at least 1 mm²).
constexpr double AREA_TOLERANCE = 0.01;
// Strokes at least this wide become satin lines, narrower ones running stitch.
constexpr double SATIN_FROM_MM = 1.0;
// The satin widths an imported stroke is limited to.
constexpr double SATIN_MIN_MM = 0.5;
constexpr double SATIN_MAX_MM = 12.0;
// Artwork reaching further than this from the page origin (a kilometre) is
// refused: its numbers would overflow the shape operations' integer grid.
constexpr double MAX_COORD_MM = 1e6;
// A two-node closed subpath is a ring only when its outline encloses more than this.
constexpr double MIN_RING_AREA_MM2 = 1e-6;
// A wanted width is used only when the artwork is wider than this.
constexpr double MIN_WIDTH_MM = 1e-9;

struct Subpath {
  Nodes nodes;
  bool closed = false;
};

struct Candidate {
  design::Shape shape;
  design::params::Style style;
  double width_mm;  // stroke width; 0 for fills
  design::Rgb color;
};

// The path's segments mapped through its transform into millimetres.
std::vector<Subpath> subpaths(const Path& path) {
  std::vector<Subpath> out;
  Nodes cur;
  auto to_mm = [&](Pt p) { return path.transform.apply(p) * MM_PER_UNIT; };
  auto finish_open = [&]() {
    if (cur.size() >= 2) out.push_back({std::move(cur), false});
    cur.clear();
  };
  for (const Segment& s : path.segments) {
    switch (s.kind) {
      case SegmentKind::MoveTo:
        finish_open();
        cur.push_back(GNode::corner(to_mm(s.pts[0])));
        break;
      case SegmentKind::LineTo:
        if (cur.empty()) break;
        cur.push_back(GNode::corner(to_mm(s.pts[0])));
        break;
      case SegmentKind::QuadTo: {
        if (cur.empty()) break;
        const Pt q = to_mm(s.pts[0]), e = to_mm(s.pts[1]);
        GNode& last = cur.back();
        last.h_out = (q - last.p) * (2.0 / 3.0);
        GNode n = GNode::corner(e);
        n.h_in = (q - e) * (2.0 / 3.0);
        cur.push_back(n);
        break;
      }
      case SegmentKind::CubicTo: {
        if (cur.empty()) break;
        const Pt c1 = to_mm(s.pts[0]), c2 = to_mm(s.pts[1]), e = to_mm(s.pts[2]);
        GNode& last = cur.back();
        last.h_out = c1 - last.p;
        GNode n = GNode::corner(e);
        n.h_in = c2 - e;
        cur.push_back(n);
        break;
      }
      case SegmentKind::Close:
        if (cur.size() >= 2 && cur.back().p.dist(cur.front().p) <= SAME_POINT_MM) {
          cur.front().h_in = cur.back().h_in;
          cur.pop_back();
        }
        if (cur.size() >= 2) out.push_back({std::move(cur), true});
        cur.clear();
        break;
    }
  }
  finish_open();
  return out;
}

// Nodes whose two handles point in opposite directions are smooth.
void mark_smooth(Nodes& nodes) {
  for (GNode& n : nodes) {
    if (!n.h_in || !n.h_out) continue;
    const double a = n.h_in->len(), b = n.h_out->len();
    if (a <= MIN_HANDLE_MM || b <= MIN_HANDLE_MM) continue;
    if ((*n.h_in / a).dot(*n.h_out / b) < OPPOSITE_DOT) n.kind = NodeKind::Smooth;
  }
}

// A subpath of two curved nodes (a leaf or lens, as logos draw them) as a ring
// of four nodes with the same outline, each curve split at its middle; nothing
// when its outline encloses no area.
std::optional<Nodes> lens_ring(Nodes nodes) {
  const geom::Ring flat = design::geometry::flatten(nodes, true);
  if (flat.size() < 3 || polyops::area({flat}) <= MIN_RING_AREA_MM2) return std::nullopt;
  // The second curve first, so the first keeps its index.
  design::geometry::split_segment(nodes, 1, true, 0.5);
  design::geometry::split_segment(nodes, 0, true, 0.5);
  return nodes;
}

// Edge pairs of overlapping rings one nonzero fill may ask the polygon library
// to resolve: each may become a crossing the library holds in memory. Real
// artwork stays far below; thousands of stacked squares would take gigabytes.
constexpr std::size_t MAX_NONZERO_EDGE_PAIRS = 20'000'000;

// Whether the edge pairs of rings whose boxes overlap stay within the budget,
// counted by a sweep along x that stops as soon as they do not.
bool nonzero_affordable(const geom::RingSet& rings) {
  std::vector<std::pair<geom::BBox, std::size_t>> boxes;
  for (const geom::Ring& r : rings) boxes.emplace_back(geom::BBox::of(r), r.size());
  std::ranges::sort(boxes, {}, [](const auto& b) { return b.first.min_x; });
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].first.min_x <= boxes[i].first.max_x; ++j) {
      const geom::BBox& a = boxes[i].first;
      const geom::BBox& b = boxes[j].first;
      if (b.min_y > a.max_y || a.min_y > b.max_y) {
        if (++pairs > MAX_NONZERO_EDGE_PAIRS) return false;  // the sweep itself is work too
        continue;
      }
      pairs += boxes[i].second * boxes[j].second;
      if (pairs > MAX_NONZERO_EDGE_PAIRS) return false;
    }
  }
  return true;
}

// The rings of a fill; nonzero rings that overlap are resolved into rings
// that read the same region with the even-odd rule. `flat` counts the closed
// subpaths that enclose no area.
std::vector<Nodes> fill_rings(const std::vector<Subpath>& subs, FillRule rule, std::size_t& flat_count) {
  std::vector<Nodes> rings;
  for (const Subpath& s : subs) {
    if (s.nodes.size() >= 3) {
      rings.push_back(s.nodes);
    } else if (auto lens = lens_ring(s.nodes)) {
      rings.push_back(std::move(*lens));
    } else if (s.closed) {
      ++flat_count;
    }
  }
  if (rule != FillRule::NonZero || rings.size() <= 1) return rings;
  geom::RingSet flat;
  for (const Nodes& r : rings) flat.push_back(design::geometry::flatten(r, true));
  if (!nonzero_affordable(flat)) {
    throw polyops::Failure("a filled shape of the SVG overlaps itself too often to be resolved");
  }
  const geom::RingSet resolved = polyops::from_nonzero(flat);
  const double a = polyops::area(resolved);
  if (std::fabs(a - polyops::area(flat)) <= AREA_TOLERANCE * std::max(a, 1.0)) return rings;
  std::vector<Nodes> out;
  for (const geom::Ring& r : resolved) {
    Nodes n;
    for (const Pt& p : r) n.push_back(GNode::corner(p));
    out.push_back(std::move(n));
  }
  return out;
}

bool within_reach(Pt p) { return std::fabs(p.x) <= MAX_COORD_MM && std::fabs(p.y) <= MAX_COORD_MM; }

// Every anchor and handle finite and within reach.
bool within_reach(const std::vector<Subpath>& subs) {
  for (const Subpath& s : subs) {
    for (const GNode& n : s.nodes) {
      if (!within_reach(n.p) || (n.h_in && !within_reach(*n.h_in)) || (n.h_out && !within_reach(*n.h_out))) {
        return false;
      }
    }
  }
  return true;
}

// The path with the paints that show: a paint that is fully transparent, or
// a shape wholly outside its clip path, draws nothing.
Path shown(const Path& path) {
  Path p = path;
  if (p.clipped_away || p.fill_opacity <= 0.0) p.fill = {};
  if (p.clipped_away || p.stroke_opacity <= 0.0) p.stroke = {};
  return p;
}

// False when the path lies out of reach.
bool add_candidates(const Path& drawn, std::vector<Candidate>& out, std::size_t& skipped) {
  const Path path = shown(drawn);
  const bool painted = drawn.fill.kind != Paint::Kind::None || drawn.stroke.kind != Paint::Kind::None;
  if (painted && path.fill.kind == Paint::Kind::None && path.stroke.kind == Paint::Kind::None) {
    ++skipped;  // an invisible shape
    return true;
  }
  std::vector<Subpath> subs = subpaths(path);
  if (!within_reach(subs)) return false;
  for (Subpath& s : subs) mark_smooth(s.nodes);
  if (path.fill.kind == Paint::Kind::Other) {
    ++skipped;
  } else if (path.fill.kind == Paint::Kind::Color) {
    std::size_t flat = 0;
    std::vector<Nodes> rings = fill_rings(subs, path.fill_rule, flat);
    // A closed shape without area that no stroke draws either can't be stitched.
    if (path.stroke.kind == Paint::Kind::None) skipped += flat;
    if (!rings.empty()) {
      out.push_back({design::Shape::Area{std::move(rings)}, design::params::Style::Tatami, 0.0, path.fill.color});
    }
  }
  if (path.stroke.kind == Paint::Kind::Other) {
    ++skipped;
  } else if (path.stroke.kind == Paint::Kind::Color) {
    const Affine& m = path.transform;
    const double w = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) * path.stroke_width * MM_PER_UNIT;
    const auto style = w >= SATIN_FROM_MM ? design::params::Style::Satin : design::params::Style::Run;
    for (Subpath& s : subs) {
      out.push_back({design::Shape::Path{std::move(s.nodes), s.closed}, style, w, path.stroke.color});
    }
  }
  return true;
}

// Threads one import may add to the palette: more than any machine sews in a
// design. Past it every further colour takes the thread nearest in Lab, so matching
// stays linear in the number of shapes, not quadratic in their colours.
constexpr std::size_t MAX_IMPORT_THREADS = 128;
// Colours closer than this (CIEDE2000) share a thread, as in the design's own matching.
constexpr double SAME_THREAD_DE = 2.0;
// CIEDE2000 weighs Lab differences down by at most about seven (saturated
// colours), so colours this far apart in Lab never share a thread.
constexpr double SHARING_LAB_DISTANCE = 20.0;

double lab_distance2(const autodigitize::color::Lab& a, const autodigitize::color::Lab& b) {
  const double dl = a[0] - b[0], da = a[1] - b[1], db = a[2] - b[2];
  return dl * dl + da * da + db * db;
}

// Palette threads for the imported colours: each colour is matched once, against
// the palette's colours converted once.
class ThreadMatcher {
 public:
  explicit ThreadMatcher(const design::Design& d) {
    for (const auto& t : d.threads) labs_.push_back(autodigitize::color::cielab(t.rgb));
  }

  std::size_t thread_for(design::Design& d, design::Rgb rgb, const std::string& name) {
    const std::uint32_t key = static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
    if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
    const auto want = autodigitize::color::cielab(rgb);
    std::size_t found = labs_.size(), nearest = labs_.size();
    double nearest_d2 = std::numeric_limits<double>::infinity();
    // The first thread close enough, as the design's own matching takes it; the
    // costly difference is computed only for threads near in Lab.
    for (std::size_t i = 0; i < labs_.size() && found == labs_.size(); ++i) {
      const double d2 = lab_distance2(labs_[i], want);
      if (d2 < nearest_d2) nearest_d2 = d2, nearest = i;
      if (d2 < SHARING_LAB_DISTANCE * SHARING_LAB_DISTANCE &&
          autodigitize::color::ciede2000(labs_[i], want) < SAME_THREAD_DE)
        found = i;
    }
    if (found == labs_.size() && added_ < MAX_IMPORT_THREADS) {
      found = d.thread_for_rgb(rgb, name);
      if (found == labs_.size()) {
        labs_.push_back(want);
        ++added_;
      }
    } else if (found == labs_.size()) {
      found = nearest;
    }
    memo_.emplace(key, found);
    return found;
  }

 private:
  std::vector<autodigitize::color::Lab> labs_;
  std::unordered_map<std::uint32_t, std::size_t> memo_;
  std::size_t added_ = 0;
};

std::string thread_name(design::Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c[0], c[1], c[2]);
  return buf;
}

}  // namespace

void collect(const Group& group, std::vector<const Path*>& paths, std::size_t& skipped) {
  for (const Node& n : group.children) {
    if (const auto* g = std::get_if<Group>(&n.v)) {
      collect(*g, paths, skipped);
    } else if (const auto* p = std::get_if<Path>(&n.v)) {
      paths.push_back(p);
    } else {
      ++skipped;
    }
  }
}

std::expected<Imported, std::string> import(design::Design& design, std::span<const std::uint8_t> bytes,
                                            std::optional<double> wanted_width_mm) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto tree = read_tree(text);
  if (!tree) return std::unexpected("couldn't read the SVG (" + tree.error() + ")");

  std::vector<const Path*> paths;
  std::size_t skipped = 0;
  collect(*tree, paths, skipped);
  std::vector<Candidate> candidates;
  const auto added = polyops::guarded([&] {
    for (const Path* p : paths) {
      if (p->visible && !add_candidates(*p, candidates, skipped)) return false;
    }
    return true;
  });
  if (!added) return std::unexpected(added.error());
  if (!*added) return std::unexpected(std::string("the SVG has shapes too far out or too large to stitch"));
  if (candidates.empty()) return std::unexpected(std::string("the SVG has no filled or stroked shapes Velmora can stitch"));

  // Sizes come from the outlines as stitched, not the anchors: a curve reaches
  // past its end points (a turned circle's anchors span only 71 % of it).
  geom::BBox box;
  for (const Candidate& c : candidates) {
    for (const design::NodeListRef& list : c.shape.node_lists())
      for (const Pt& p : design::geometry::flatten(*list.nodes, list.closed)) box.extend(p);
  }
  const double w = box.width(), h = box.height();
  const double s = wanted_width_mm && *wanted_width_mm > 0.0 && w > MIN_WIDTH_MM ? *wanted_width_mm / w : 1.0;
  const std::uint64_t group = design.next_id;
  design.next_id += 1;
  const Pt centre{box.min_x + w / 2.0, box.min_y + h / 2.0};
  ThreadMatcher threads(design);
  for (Candidate& c : candidates) {
    c.shape.translate(-centre);
    c.shape.transform({s, 0.0, 0.0, s}, Pt{});
    const std::size_t thread = threads.thread_for(design, c.color, thread_name(c.color));
    [[maybe_unused]] const std::uint64_t id =
        design.add_with(std::move(c.shape), c.style, design::params::Params::for_style(c.style), thread);
    design::EmbObject& obj = design.objects.back();
    assert(obj.id == id);
    if (c.style == design::params::Style::Satin) {
      obj.params.width = std::clamp(s * c.width_mm, SATIN_MIN_MM, SATIN_MAX_MM);
      obj.params.apply_style_defaults(design::params::Style::Satin);
    }
    obj.group = group;
  }
  return Imported{w * s, h * s, candidates.size(), skipped};
}

}  // namespace formats::svg
