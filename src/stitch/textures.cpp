// Contour and guided fills and the line operations they share.
#include "stitch/textures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "polyops/polyops.hpp"
#include "stitch/types/pieces.hpp"
#include "stitch/run.hpp"
#include "stitch/textures_join.hpp"
#include "stitch/types/types.hpp"

namespace stitch::textures {
namespace {

using geom::Pt;

// Rows and rings are never closer than this (mm).
constexpr double kMinSpacing = 0.2;
// Needle points along a guided row are at least this far apart (mm).
constexpr double kMinStep = 0.5;
// No stitch at either end of a shifted run is shorter than this share of a step.
constexpr double kEndShare = 0.3;
// Contour rings closer than this many spacings are sewn without a break.
constexpr double kContourJoin = 2.5;
// Guided rows: pieces within max(kGuidedJoinRows spacings, kGuidedJoinSteps
// steps) are sewn without a break.
constexpr double kGuidedJoinRows = 4.0;
constexpr double kGuidedJoinSteps = 1.2;
// A guide must be longer than this to be followed (mm).
constexpr double kMinGuide = 0.5;
// The default arch: points across the box, rising a quarter of its height.
constexpr int kArchSegments = 32;
constexpr double kArchRise = 0.25;
// Every guided row is resampled at this many segments.
constexpr int kGuideSegments = 256;
// Extra rows beyond the diagonal on either side of the guide.
constexpr double kGuidedMarginRows = 2.0;
// An offset point counts as folded only when it comes this share of the
// offset nearer to the line, so that rounding never cuts a straight row.
constexpr double kFoldTolerance = 1e-9;
// At most this many guided rows on either side of the guide; wider areas at
// tiny spacings get rows farther apart.
constexpr double kMaxGuidedHalfRows = 5000.0;

double at_least(double v, double floor) { return std::isfinite(v) ? std::max(v, floor) : floor; }

Pt unit_or_zero(Pt d) {
  const double l = d.len();
  return l < 1e-12 ? Pt{} : d / l;
}

// Index of the first ring point nearest to p.
std::size_t nearest(const geom::Ring& ring, Pt p) {
  std::size_t best = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double d = ring[i].dist(p);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// The ring started at `start` and closed by repeating that point.
std::vector<Pt> closed_from(const geom::Ring& ring, std::size_t start) {
  std::vector<Pt> out(ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
  out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
  if (!out.empty()) out.push_back(out.front());
  return out;
}

std::vector<Pt> in_range(const std::vector<Pt>& pts) {
  std::vector<Pt> out;
  out.reserve(pts.size());
  for (const Pt& p : pts) out.push_back(within_range(p));
  return out;
}

// The arch the guided fill follows when it has no usable guide.
std::vector<Pt> default_arch(const geom::BBox& box) {
  std::vector<Pt> arch;
  const Pt c = box.centre();
  for (int i = 0; i <= kArchSegments; ++i) {
    const double t = static_cast<double>(i) / kArchSegments;
    const double u = 2.0 * t - 1.0;
    arch.push_back({box.min_x + t * (box.max_x - box.min_x), c.y - (1.0 - u * u) * box.height() * kArchRise});
  }
  return arch;
}

// The guide prolonged by d along its end directions.
std::vector<Pt> extended(const std::vector<Pt>& g, double d) {
  std::vector<Pt> out;
  out.reserve(g.size() + 2);
  const Pt u = unit_or_zero(g[1] - g[0]);
  out.push_back(u == Pt{} ? g.front() : g.front() - u * d);
  out.insert(out.end(), g.begin(), g.end());
  const Pt w = unit_or_zero(g[g.size() - 1] - g[g.size() - 2]);
  out.push_back(w == Pt{} ? g.back() : g.back() + w * d);
  return out;
}

std::vector<Pt> resampled(const std::vector<Pt>& line) {
  const double total = run::length(line);
  std::vector<Pt> out;
  out.reserve(kGuideSegments + 1);
  for (int i = 0; i <= kGuideSegments; ++i) {
    out.push_back(geom::sample_polyline(line, total * static_cast<double>(i) / kGuideSegments).p);
  }
  return out;
}

// The runs of consecutive segments of the line that reach into the box; the
// rest of the line lies outside the area and cannot survive clipping.
std::vector<geom::Polyline> near_box(const std::vector<Pt>& line, const geom::BBox& box) {
  std::vector<geom::Polyline> out;
  bool open = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const geom::BBox seg = geom::BBox::spanning(line[i], line[i + 1]);
    const bool touches =
        seg.max_x >= box.min_x && seg.min_x <= box.max_x && seg.max_y >= box.min_y && seg.min_y <= box.max_y;
    if (!touches) {
      open = false;
      continue;
    }
    if (!open) out.push_back({line[i]});
    out.back().push_back(line[i + 1]);
    open = true;
  }
  return out;
}

// The pieces of the line inside the rings, in their order along the line.
std::vector<geom::Polyline> clipped(const std::vector<Pt>& line, const geom::RingSet& rings, const geom::BBox& box) {
  std::vector<geom::Polyline> pieces;
  for (const auto& part : near_box(line, box)) {
    auto more = polyops::clip_polyline(part, rings);
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return pieces;
}

// The contour fill's rings level by level, outermost first.
struct Insets {
  std::vector<geom::Ring> rings;
  std::vector<std::size_t> level_start;  // first ring of each level, then the ring count
  std::vector<geom::BBox> boxes;         // of each ring
  std::size_t level_of(std::size_t ring) const {
    const auto it = std::ranges::upper_bound(level_start, ring);
    return static_cast<std::size_t>(it - level_start.begin()) - 1;
  }
};

// The unsewn ring in [from, to) whose nearest point lies closest to p and
// within `limit`, the earlier on a tie; rings whose box lies farther are not
// searched.
std::optional<std::size_t> nearest_ring(const Insets& insets, const std::vector<bool>& sewn, std::size_t from,
                                        std::size_t to, Pt p, double limit) {
  std::optional<std::size_t> best;
  double best_d = limit;
  for (std::size_t i = from; i < to; ++i) {
    if (sewn[i] || insets.rings[i].empty()) continue;
    const geom::BBox& b = insets.boxes[i];
    const double dx = std::max({b.min_x - p.x, 0.0, p.x - b.max_x});
    const double dy = std::max({b.min_y - p.y, 0.0, p.y - b.max_y});
    if (best && std::hypot(dx, dy) >= best_d) continue;
    const double d = insets.rings[i][nearest(insets.rings[i], p)].dist(p);
    if (d <= best_d && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// The ring sewn after the one that ended at p: the nearest unsewn ring of the
// same or a neighbouring level when it lies within `gap`, so that the thread
// steps to a ring beside the last instead of crossing the area (from the
// outline to a hole and back, level after level); else the nearest unsewn
// ring anywhere, so that the move to it is as short as it can be.
std::size_t next_ring(const Insets& insets, const std::vector<bool>& sewn, std::size_t ring, Pt p, double gap) {
  const std::size_t level = insets.level_of(ring);
  const std::size_t levels = insets.level_start.size() - 1;
  const std::size_t from = insets.level_start[level == 0 ? 0 : level - 1];
  const std::size_t to = insets.level_start[std::min(level + 2, levels)];
  if (const auto beside = nearest_ring(insets, sewn, from, to, p, gap)) return *beside;
  const auto any = nearest_ring(insets, sewn, 0, insets.rings.size(), p, std::numeric_limits<double>::infinity());
  return any ? *any : std::ranges::find(sewn, false) - sewn.begin();
}

// How far each point of a line can be offset to either side before its copy
// comes nearer to another point of the line than to its own: beyond that the
// offset line has folded back over itself (past the radius of a bend, or
// across to another stretch of the line), crossing the rows of the other side
// and piling needle points where they cross.
struct FoldLimits {
  std::vector<double> left;   // positive offsets
  std::vector<double> right;  // negative offsets, as distances
};

Pt offset_normal(const std::vector<Pt>& points, std::size_t i) {
  const std::size_t n = points.size();
  const Pt t = unit_or_zero(points[i + 1 == n ? n - 1 : i + 1] - points[i == 0 ? 0 : i - 1]);
  return {-t.y, t.x};
}

// The copy p + d·n lies nearer to q than d exactly when
// |p − q|² < 2·d·n·(q − p): for each side the smallest such d over the line.
FoldLimits fold_limits(const std::vector<Pt>& line) {
  const double inf = std::numeric_limits<double>::infinity();
  FoldLimits out{std::vector<double>(line.size(), inf), std::vector<double>(line.size(), inf)};
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Pt n = offset_normal(line, i);
    for (std::size_t j = 0; j < line.size(); ++j) {
      const Pt v = line[j] - line[i];
      const double towards = n.x * v.x + n.y * v.y;
      const double sq = v.x * v.x + v.y * v.y;
      if (towards > 0.0) out.left[i] = std::min(out.left[i], sq / (2.0 * towards));
      if (towards < 0.0) out.right[i] = std::min(out.right[i], sq / (-2.0 * towards));
    }
  }
  return out;
}

// The stretches of an offset row (the line moved by d) whose points have not
// folded over; a stretch of one point is no row.
std::vector<geom::Polyline> unfolded(const std::vector<Pt>& row, double d, const FoldLimits& limits) {
  const std::vector<double>& limit = d >= 0.0 ? limits.left : limits.right;
  const double reach = std::abs(d) * (1.0 - kFoldTolerance);
  std::vector<geom::Polyline> out;
  bool open = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (reach > limit[i]) {
      open = false;
      continue;
    }
    if (!open) out.emplace_back();
    out.back().push_back(row[i]);
    open = true;
  }
  std::erase_if(out, [](const geom::Polyline& l) { return l.size() < 2; });
  return out;
}

}  // namespace

std::vector<Pt> offset_polyline(const std::vector<Pt>& points, double distance) {
  const std::size_t n = points.size();
  if (n < 2) return points;
  std::vector<Pt> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(points[i] + offset_normal(points, i) * distance);
  return out;
}

std::vector<Pt> run_shifted(const std::vector<Pt>& points, double step, double shift) {
  if (points.size() < 2) return points;
  const double total = run::length(points);
  // A step that could never finish the line is taken as the fills' shortest;
  // absurdly long lines take longer steps so the count stays bounded.
  const double s = std::max(std::isfinite(step) && step > 0.0 ? step : kMinStep, total / kMaxPieces);
  const double margin = kEndShare * s;
  std::vector<Pt> out{points.front()};
  // Positions only grow, so the segment search resumes where it stopped; the
  // points are those of geom::sample_polyline.
  std::size_t seg = 0;
  double before = 0.0;
  for (double pos = std::isfinite(shift) && shift > margin ? shift : s; pos < total - margin; pos += s) {
    for (; seg + 1 < points.size(); ++seg) {
      const double l = points[seg].dist(points[seg + 1]);
      if (l > 1e-12 && pos <= before + l) {
        out.push_back(points[seg] + (points[seg + 1] - points[seg]) * ((pos - before) / l));
        break;
      }
      before += l;
    }
    if (seg + 1 >= points.size()) break;
  }
  out.push_back(points.back());
  return out;
}

Paths serpentine(const std::vector<std::vector<geom::Polyline>>& rows, double step) {
  Paths runs;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<geom::Polyline> pieces = rows[r];
    if (r % 2 == 1) {
      std::ranges::reverse(pieces);
      for (auto& p : pieces) std::ranges::reverse(p);
    }
    const double shift = step * static_cast<double>(r % 3) / 3.0;
    for (const auto& p : pieces) {
      auto run = run_shifted(p, step, shift);
      if (run.size() > 1) runs.push_back(std::move(run));
    }
  }
  return runs;
}

Paths contour(const geom::RingSet& rings, const design::params::Params& params) {
  const double s = at_least(params.spacing, kMinSpacing);
  Insets insets;
  for (std::size_t k = 0; k < kMaxInsets; ++k) {
    const geom::RingSet inset = polyops::offset(rings, -(s / 2.0 + static_cast<double>(k) * s));
    if (inset.empty()) break;
    insets.level_start.push_back(insets.rings.size());
    insets.rings.insert(insets.rings.end(), inset.begin(), inset.end());
  }
  insets.level_start.push_back(insets.rings.size());
  double total = 0.0;
  for (const auto& ring : insets.rings) {
    total += run::length(ring) + (ring.empty() ? 0.0 : ring.back().dist(ring.front()));
  }
  // The running stitch counts a length that is not a number as its shortest.
  const double len = bounded_step(std::isnan(params.stitch_len) ? 0.0 : params.stitch_len, total);
  const double gap = kContourJoin * s;
  Paths runs;
  std::optional<Pt> last;
  std::vector<bool> sewn(insets.rings.size(), false);
  for (const auto& ring : insets.rings) insets.boxes.push_back(geom::BBox::of(ring));
  std::optional<std::size_t> prev;
  for (std::size_t n = 0; n < insets.rings.size(); ++n) {
    // The first ring, and any after a run without points, is the first unsewn.
    const std::size_t next = prev && last ? next_ring(insets, sewn, *prev, *last, gap)
                                          : static_cast<std::size_t>(std::ranges::find(sewn, false) - sewn.begin());
    sewn[next] = true;
    prev = next;
    const geom::Ring& ring = insets.rings[next];
    const std::size_t start = last && ring.size() >= 2 ? nearest(ring, *last) : 0;
    auto run = run::run_stitch(closed_from(ring, start), len);
    last = run.empty() ? std::nullopt : std::optional<Pt>(run.back());
    runs.push_back(std::move(run));
  }
  return join(std::move(runs), gap);
}

Paths guided(const geom::RingSet& rings, const std::optional<geom::Polyline>& guide,
             const design::params::Params& params) {
  geom::BBox box, raw;
  for (const auto& r : rings) {
    for (const Pt& p : r) {
      box.extend(within_range(p));
      raw.extend(p);
    }
  }
  if (box.is_empty()) return {};
  const double diag = std::hypot(box.width(), box.height());
  std::vector<Pt> g;
  if (guide && guide->size() >= 2 && run::length(in_range(*guide)) > kMinGuide) {
    g = in_range(*guide);
  } else {
    g = default_arch(box);
  }
  const std::vector<Pt> line = resampled(extended(g, diag));

  const double s = std::max(at_least(params.spacing, kMinSpacing), diag / kMaxGuidedHalfRows);
  const double n = std::ceil(diag / s) + kGuidedMarginRows;
  const FoldLimits folds = fold_limits(line);
  std::vector<std::vector<geom::Polyline>> rows;
  double total = 0.0;
  for (double k = -n; k <= n; k += 1.0) {
    std::vector<geom::Polyline> pieces;
    for (const auto& stretch : unfolded(offset_polyline(line, k * s), k * s, folds)) {
      auto more = clipped(stretch, rings, raw);
      pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (pieces.empty()) continue;
    total += total_length(pieces);
    rows.push_back(std::move(pieces));
  }
  const double step = bounded_step(at_least(params.stitch_len, kMinStep), total);
  return join(serpentine(rows, step), std::max(kGuidedJoinRows * s, kGuidedJoinSteps * step));
}

}  // namespace stitch::textures
