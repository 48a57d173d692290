#include "polyops/polyops.hpp"

#include <clipper.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <new>

namespace polyops {
namespace {

namespace CL = ClipperLib;

// Library units per millimetre: 10 nm resolution. Coordinates up to about 10 m
// stay in the library's fast 64-bit range; larger ones up to 1e13 mm still work
// through its 128-bit arithmetic.
constexpr double kScale = polyops::GRID_PER_MM;
// Points beyond this magnitude (mm) cannot be represented and are dropped.
constexpr double kMaxCoord = 1e13;
// Arc step of round joins, in radians.
constexpr double kArcStep = 0.05;

// What the library's failures say. It reports running out of memory during a
// request as a plain failure, so any failure may be that.
constexpr const char* kCombineFailed = "The polygon library could not combine the shapes.";
constexpr const char* kGrowFailed = "The polygon library could not grow or shrink the shapes.";
constexpr const char* kClipFailed = "The polygon library could not clip a line to its shape.";
constexpr const char* kOutOfMemory = "The polygon library ran out of memory.";

bool usable(const geom::Pt& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCoord &&
         std::fabs(p.y) <= kMaxCoord;
}

CL::IntPoint to_int(const geom::Pt& p) {
  return CL::IntPoint(static_cast<CL::cInt>(polyops::grid_step(p.x)), static_cast<CL::cInt>(polyops::grid_step(p.y)));
}

geom::Pt to_mm(const CL::IntPoint& p) { return {polyops::from_grid(p.X), polyops::from_grid(p.Y)}; }

CL::Path to_path(const std::vector<geom::Pt>& pts) {
  CL::Path path;
  path.reserve(pts.size());
  for (const geom::Pt& p : pts)
    if (usable(p)) path.push_back(to_int(p));
  return path;
}

// Rings of at least 3 usable points, in input order, points one for one.
CL::Paths to_paths(const std::vector<std::vector<geom::Pt>>& rings) {
  CL::Paths paths;
  paths.reserve(rings.size());
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    CL::Path path = to_path(ring);
    if (path.size() >= 3) paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<geom::Pt> from_path(const CL::Path& path) {
  std::vector<geom::Pt> out;
  out.reserve(path.size());
  for (const CL::IntPoint& p : path) out.push_back(to_mm(p));
  return out;
}

// An outer node of the tree becomes one shape (outer contour, then its holes);
// islands nested inside its holes become shapes of their own, after it.
void collect(const CL::PolyNode& outer, std::vector<Shape>& out) {
  if (outer.Contour.size() < 3) return;
  Shape shape;
  shape.push_back(from_path(outer.Contour));
  for (const CL::PolyNode* hole : outer.Childs)
    if (hole->Contour.size() >= 3) shape.push_back(from_path(hole->Contour));
  out.push_back(std::move(shape));
  for (const CL::PolyNode* hole : outer.Childs)
    for (const CL::PolyNode* island : hole->Childs) collect(*island, out);
}

std::vector<Shape> shapes_of(const CL::PolyTree& tree) {
  std::vector<Shape> out;
  for (const CL::PolyNode* node : tree.Childs) collect(*node, out);
  return out;
}

CL::ClipType clip_type(Overlay rule) {
  switch (rule) {
    case Overlay::Subject:
    case Overlay::Union: return CL::ctUnion;
    case Overlay::Difference: return CL::ctDifference;
    case Overlay::Intersection: return CL::ctIntersection;
    case Overlay::Xor: return CL::ctXor;
  }
  return CL::ctUnion;
}

std::vector<Shape> overlay_paths(const CL::Paths& subject, const CL::Paths& clip, Overlay rule,
                                 FillRule fill) {
  const CL::PolyFillType ft = fill == FillRule::NonZero ? CL::pftNonZero : CL::pftEvenOdd;
  try {
    CL::Clipper c;
    bool added = c.AddPaths(subject, CL::ptSubject, true);
    if (rule != Overlay::Subject && !clip.empty()) added = c.AddPaths(clip, CL::ptClip, true) || added;
    // Only degenerate contours (no area, refused by the library): nothing to combine.
    if (!added) return {};
    CL::PolyTree tree;
    if (!c.Execute(clip_type(rule), tree, ft, ft)) throw Failure(kCombineFailed);
    return shapes_of(tree);
  } catch (const CL::clipperException&) {
    throw Failure(kCombineFailed);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

std::vector<Shape> normalised(const CL::Paths& paths, FillRule fill) {
  if (paths.empty()) return {};
  return overlay_paths(paths, {}, Overlay::Subject, fill);
}

constexpr Overlay kBoolTable[4] = {Overlay::Union, Overlay::Difference, Overlay::Intersection,
                                   Overlay::Xor};

double signed_area(const Contour& c) {
  const std::size_t n = c.size();
  if (n < 3) return 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const geom::Pt& a = c[i];
    const geom::Pt& b = c[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return 0.5 * s;
}

double area_of(const std::vector<Shape>& shapes) {
  double total = 0.0;
  for (const Shape& s : shapes) {
    double sum = 0.0;
    for (const Contour& c : s) sum += signed_area(c);
    total += std::fabs(sum);
  }
  return total;
}

geom::BBox box_of(const Shape& s) {
  geom::BBox b;
  for (const Contour& c : s)
    for (const geom::Pt& p : c) b.extend(p);
  return b;
}

// Arc-length position along the line of the point nearest to p.
double position_along(const geom::Polyline& line, const geom::Pt& p) {
  double run = 0.0;
  double best = std::numeric_limits<double>::infinity();
  double pos = 0.0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const geom::Pt s0 = line[i];
    const geom::Pt d = line[i + 1] - s0;
    const double l2 = std::max(d.dot(d), 1e-12);
    const double t = std::clamp((p - s0).dot(d) / l2, 0.0, 1.0);
    const geom::Pt q = s0 + d * t;
    const double dist = std::hypot(q.x - p.x, q.y - p.y);
    const double len = std::sqrt(l2);
    if (dist < best) {
      best = dist;
      pos = run + len * t;
    }
    run += len;
  }
  return pos;
}

// Stretches of a clipped line that run along a contour edge have the region on
// one side only; the library keeps some of them. Tolerances in library units.
constexpr double kEdgeTol = 1.0;
constexpr double kMinEdgeRun = 2.0;

struct Seg {
  double ax, ay, bx, by;
};

// Distance from (px, py) to the infinite line through s (s of non-zero length).
double line_dist(double px, double py, const Seg& s) {
  const double dx = s.bx - s.ax;
  const double dy = s.by - s.ay;
  return std::fabs((px - s.ax) * dy - (py - s.ay) * dx) / std::hypot(dx, dy);
}

// The contour edges bucketed in a uniform grid, so that a segment is compared
// only with the edges near it.
class EdgeGrid {
 public:
  explicit EdgeGrid(const CL::Paths& contours) {
    std::size_t total = 0;
    for (const CL::Path& c : contours) total += c.size();
    edges_.reserve(total);
    for (const CL::Path& c : contours)
      for (std::size_t i = 0; i < c.size(); ++i) {
        const CL::IntPoint& p = c[i];
        const CL::IntPoint& q = c[(i + 1) % c.size()];
        if (p == q) continue;
        edges_.push_back({static_cast<double>(p.X), static_cast<double>(p.Y),
                          static_cast<double>(q.X), static_cast<double>(q.Y)});
      }
    if (edges_.empty()) return;
    geom::BBox box;
    for (const Seg& e : edges_) {
      box.extend(geom::Pt{e.ax, e.ay});
      box.extend(geom::Pt{e.bx, e.by});
    }
    x0_ = box.min_x;
    y0_ = box.min_y;
    const double w = box.max_x - box.min_x;
    const double h = box.max_y - box.min_y;
    const double n = static_cast<double>(edges_.size());
    cell_ = std::max({2.0 * std::sqrt(std::max(w, 1.0) * std::max(h, 1.0) / n), w / 1000.0,
                      h / 1000.0, 1.0});
    nx_ = static_cast<std::size_t>(w / cell_) + 1;
    ny_ = static_cast<std::size_t>(h / cell_) + 1;
    // Cell lists stored one after another: start_[c] .. start_[c + 1] in items_.
    start_.assign(nx_ * ny_ + 1, 0);
    for (const Seg& e : edges_) visit_cells(e, [&](std::size_t c) { ++start_[c + 1]; });
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.resize(start_.back());
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < edges_.size(); ++i)
      visit_cells(edges_[i], [&](std::size_t c) { items_[fill[c]++] = static_cast<std::uint32_t>(i); });
    stamp_.assign(edges_.size(), 0);
  }

  // Calls f once for every edge whose cells meet the segment's box.
  template <class F>
  void near(const Seg& s, F&& f) {
    if (edges_.empty()) return;
    ++tick_;
    visit_cells(s, [&](std::size_t c) {
      for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
        const std::uint32_t i = items_[k];
        if (stamp_[i] == tick_) continue;
        stamp_[i] = tick_;
        f(edges_[i]);
      }
    });
  }

 private:
  std::size_t index(double v, double origin, std::size_t count) const {
    const double k = std::floor((v - origin) / cell_);
    if (!(k > 0)) return 0;
    return std::min(static_cast<std::size_t>(std::min(k, 1e9)), count - 1);
  }

  template <class F>
  void visit_cells(const Seg& s, F&& f) {
    const std::size_t ix0 = index(std::fmin(s.ax, s.bx) - kEdgeTol, x0_, nx_);
    const std::size_t ix1 = index(std::fmax(s.ax, s.bx) + kEdgeTol, x0_, nx_);
    const std::size_t iy0 = index(std::fmin(s.ay, s.by) - kEdgeTol, y0_, ny_);
    const std::size_t iy1 = index(std::fmax(s.ay, s.by) + kEdgeTol, y0_, ny_);
    for (std::size_t iy = iy0; iy <= iy1; ++iy)
      for (std::size_t ix = ix0; ix <= ix1; ++ix) f(iy * nx_ + ix);
  }

  std::vector<Seg> edges_;
  double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
  std::size_t nx_ = 1, ny_ = 1;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> items_;
  std::vector<std::size_t> stamp_;
  std::size_t tick_ = 0;
};

// Splits each open path where it runs along contour edges. A stretch lying on
// an odd number of edges has the inside on one side only and is cut out; on an
// even number (an edge shared by two rings) the inside is on both sides.
CL::Paths drop_edge_runs(const CL::Paths& open, const CL::Paths& clip) {
  if (open.empty()) return {};
  EdgeGrid grid(clip);

  struct Range {
    double t0, t1;
  };
  CL::Paths out;
  std::vector<Range> along;
  std::vector<double> cuts;
  for (const CL::Path& path : open) {
    CL::Path run;
    const auto flush = [&] {
      if (run.size() >= 2) out.push_back(run);
      run.clear();
    };
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const CL::IntPoint& a = path[i];
      const CL::IntPoint& b = path[i + 1];
      if (a == b) continue;
      const Seg s{static_cast<double>(a.X), static_cast<double>(a.Y), static_cast<double>(b.X),
                  static_cast<double>(b.Y)};
      const double dx = s.bx - s.ax;
      const double dy = s.by - s.ay;
      const double len2 = dx * dx + dy * dy;
      const double len = std::sqrt(len2);

      along.clear();
      cuts.assign({0.0, 1.0});
      grid.near(s, [&](const Seg& e) {
        if (std::fmax(e.ax, e.bx) < std::fmin(s.ax, s.bx) - kEdgeTol ||
            std::fmin(e.ax, e.bx) > std::fmax(s.ax, s.bx) + kEdgeTol ||
            std::fmax(e.ay, e.by) < std::fmin(s.ay, s.by) - kEdgeTol ||
            std::fmin(e.ay, e.by) > std::fmax(s.ay, s.by) + kEdgeTol)
          return;
        const bool collinear =
            (line_dist(s.ax, s.ay, e) <= kEdgeTol && line_dist(s.bx, s.by, e) <= kEdgeTol) ||
            (line_dist(e.ax, e.ay, s) <= kEdgeTol && line_dist(e.bx, e.by, s) <= kEdgeTol);
        if (!collinear) return;
        double t0 = ((e.ax - s.ax) * dx + (e.ay - s.ay) * dy) / len2;
        double t1 = ((e.bx - s.ax) * dx + (e.by - s.ay) * dy) / len2;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if ((t1 - t0) * len <= kMinEdgeRun) return;
        along.push_back({t0, t1});
        cuts.push_back(t0);
        cuts.push_back(t1);
      });

      const auto at = [&](double t) {
        if (t <= 0.0) return a;
        if (t >= 1.0) return b;
        return CL::IntPoint(static_cast<CL::cInt>(std::llround(s.ax + t * dx)),
                            static_cast<CL::cInt>(std::llround(s.ay + t * dy)));
      };
      if (along.empty()) {
        if (run.empty()) run.push_back(a);
        run.push_back(b);
        continue;
      }
      std::sort(cuts.begin(), cuts.end());
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double t0 = cuts[k];
        const double t1 = cuts[k + 1];
        if ((t1 - t0) * len < 0.5) continue;
        const double tm = 0.5 * (t0 + t1);
        std::size_t on = 0;
        for (const Range& r : along)
          if (r.t0 < tm && tm < r.t1) ++on;
        if (on % 2 == 1) {
          flush();
          continue;
        }
        const CL::IntPoint p0 = at(t0);
        const CL::IntPoint p1 = at(t1);
        if (run.empty()) run.push_back(p0);
        if (!(run.back() == p1)) run.push_back(p1);
      }
    }
    flush();
  }
  return out;
}

}  // namespace

std::string_view label(BoolOp op) {
  switch (op) {
    case BoolOp::Union: return "Union";
    case BoolOp::Subtract: return "Subtract front from back";
    case BoolOp::Intersect: return "Intersect";
    case BoolOp::Exclude: return "Exclude overlap";
  }
  return "";
}

std::vector<Shape> overlay(const std::vector<Contour>& subject, const std::vector<Contour>& clip,
                           Overlay rule, FillRule fill) {
  return overlay_paths(to_paths(subject), to_paths(clip), rule, fill);
}

namespace {

// The shape grown by delta millimetres, round joins within `tolerance` library
// units of their arcs.
std::vector<Shape> outline_within(const Shape& shape, double delta, double tolerance) {
  const CL::Paths paths = to_paths(shape);
  // Beyond the coordinate limit the grown points cannot be represented.
  if (paths.empty() || !(std::fabs(delta) <= kMaxCoord)) return {};
  const double units = delta * kScale;
  try {
    CL::ClipperOffset co(2.0, tolerance);
    co.AddPaths(paths, CL::jtRound, CL::etClosedPolygon);
    CL::PolyTree tree;
    co.Execute(tree, units);
    return shapes_of(tree);
  } catch (const CL::clipperException&) {
    throw Failure(kGrowFailed);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
}

}  // namespace

std::vector<Shape> outline(const Shape& shape, double delta) {
  // Arc tolerance chosen so that round joins advance by kArcStep per segment.
  return outline_within(shape, delta, std::fabs(delta * kScale) * (1.0 - std::cos(kArcStep / 2)));
}

std::vector<Shape> outline(const Shape& shape, double delta, double arc_error) {
  assert(arc_error > 0.0);
  return outline_within(shape, delta, arc_error * kScale);
}

std::vector<std::vector<geom::Pt>> clip_open(const std::vector<geom::Pt>& path,
                                             const std::vector<Contour>& contours) {
  const CL::Path line = to_path(path);
  const CL::Paths clip = to_paths(contours);
  if (line.size() < 2 || clip.empty()) return {};
  CL::Paths open;
  try {
    CL::Clipper c;
    const bool line_added = c.AddPath(line, CL::ptSubject, false);
    const bool clip_added = c.AddPaths(clip, CL::ptClip, true);
    // A line of no length or contours of no area: nothing to clip.
    if (!line_added || !clip_added) return {};
    CL::PolyTree tree;
    if (!c.Execute(CL::ctIntersection, tree, CL::pftEvenOdd, CL::pftEvenOdd)) throw Failure(kClipFailed);
    CL::OpenPathsFromPolyTree(tree, open);
  } catch (const CL::clipperException&) {
    throw Failure(kClipFailed);
  } catch (const std::bad_alloc&) {
    throw Failure(kOutOfMemory);
  }
  // After the library's working memory is released.
  open = drop_edge_runs(open, clip);
  std::vector<std::vector<geom::Pt>> out;
  out.reserve(open.size());
  for (const CL::Path& p : open) out.push_back(from_path(p));
  return out;
}

std::vector<Shape> shapes(const geom::RingSet& rings) {
  return normalised(to_paths(rings), FillRule::EvenOdd);
}

geom::RingSet rings_of(const std::vector<Shape>& shapes) {
  geom::RingSet out;
  for (const Shape& s : shapes)
    for (const Contour& c : s)
      if (c.size() >= 3) out.push_back(c);
  return out;
}

geom::RingSet from_nonzero(const geom::RingSet& rings) {
  return rings_of(normalised(to_paths(rings), FillRule::NonZero));
}

geom::RingSet boolean(const geom::RingSet& a, const geom::RingSet& b, BoolOp op) {
  const CL::Paths first = to_paths(a);
  const CL::Paths second = to_paths(b);
  if (first.empty()) {
    if (op == BoolOp::Union || op == BoolOp::Exclude)
      return rings_of(normalised(second, FillRule::EvenOdd));
    return {};
  }
  const auto idx = static_cast<std::size_t>(op);
  if (idx >= 4) return {};
  return rings_of(overlay_paths(first, second, kBoolTable[idx], FillRule::EvenOdd));
}

double area(const geom::RingSet& rings) { return area_of(shapes(rings)); }

std::vector<geom::RingSet> islands(const geom::RingSet& rings) {
  std::vector<geom::RingSet> out;
  for (const Shape& s : shapes(rings)) {
    geom::RingSet set = rings_of({s});
    if (!set.empty()) out.push_back(std::move(set));
  }
  return out;
}

bool any_overlap(const std::vector<Shape>& shapes) {
  std::vector<geom::BBox> boxes;
  boxes.reserve(shapes.size());
  for (const Shape& s : shapes) boxes.push_back(box_of(s));
  // Pairs taken in order of their left edges: a box is compared only with the
  // boxes that start before it ends.
  std::vector<std::size_t> order(shapes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].min_x < boxes[b].min_x; });
  for (std::size_t a = 0; a < order.size(); ++a) {
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const std::size_t i = std::min(order[a], order[b]), j = std::max(order[a], order[b]);
      const geom::BBox& p = boxes[i];
      const geom::BBox& q = boxes[j];
      if (!(boxes[order[b]].min_x < boxes[order[a]].max_x)) break;
      if (!(p.min_x < q.max_x && q.min_x < p.max_x && p.min_y < q.max_y && q.min_y < p.max_y))
        continue;
      const geom::RingSet common =
          boolean(rings_of({shapes[i]}), rings_of({shapes[j]}), BoolOp::Intersect);
      if (area(common) > 1e-9) return true;
    }
  }
  return false;
}

geom::RingSet offset(const geom::RingSet& rings, double d) { return offset(shapes(rings), d); }

namespace {

template <class Outline>
geom::RingSet offset_with(const std::vector<Shape>& norm, double d, Outline&& outline_of) {
  if (!(std::fabs(d) >= 1e-6)) {
    // Tiny or non-numeric distances leave the region as it is.
    return rings_of(norm);
  }
  std::vector<Shape> grown;
  for (const Shape& s : norm) {
    std::vector<Shape> out = outline_of(s);
    for (Shape& g : out) grown.push_back(std::move(g));
  }
  if (d > 0 && grown.size() >= 2 && any_overlap(grown)) {
    // Grown outer contours wind one way and their holes the other, so one
    // nonzero overlay of them all is their union (a union per piece would make
    // the work quadratic in the pieces).
    CL::Paths all;
    for (const Shape& g : grown) {
      CL::Paths part = to_paths(g);
      all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rings_of(overlay_paths(all, {}, Overlay::Subject, FillRule::NonZero));
  }
  return rings_of(grown);
}

}  // namespace

geom::RingSet offset(const std::vector<Shape>& norm, double d) {
  return offset_with(norm, d, [d](const Shape& s) { return outline(s, d); });
}

geom::RingSet offset_coarse(const geom::RingSet& rings, double d, double arc_error) {
  return offset_with(shapes(rings), d, [d, arc_error](const Shape& s) { return outline(s, d, arc_error); });
}

std::vector<geom::Polyline> clip_polyline(const geom::Polyline& line, const geom::RingSet& rings) {
  if (rings.empty() || line.size() < 2) return {};
  std::vector<geom::Polyline> pieces;
  for (auto& p : clip_open(line, rings))
    if (p.size() >= 2) pieces.push_back(std::move(p));
  struct Keyed {
    double pos;
    geom::Polyline piece;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(pieces.size());
  for (auto& p : pieces) {
    double a = position_along(line, p.front());
    const double b = position_along(line, p.back());
    if (a > b) {
      std::reverse(p.begin(), p.end());
      a = b;
    }
    keyed.push_back({a, std::move(p)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    return std::strong_order(x.pos, y.pos) < 0;
  });
  std::vector<geom::Polyline> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.piece));
  return out;
}

}  // namespace polyops
