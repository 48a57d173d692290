/*
 * Fits cubic Bézier segments to a polyline within a tolerance and returns them as nodes with
 * handles. The points are cleaned, corners are found as peaks of the turn angle, and each corner
 * is moved to where the lines of its two sides meet, dropping the rounded points beside it.
 * fit_spans then fits each stretch between corners on its own, while fit_cubic splits a stretch at
 * its worst point until it fits or gets too deep. Corner indices and arc lengths refer to the
 * cleaned points until fit_polyline_reach builds the reduced list and maps the corners onto it.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "autodigitize/trace/fit.hpp"

namespace autodigitize::trace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;
using geom::Pt;

namespace {

constexpr double DEG_PER_RAD = 57.29577951308232;
// Points closer than this (mm) are one point.
constexpr double SAME_POINT = 1e-6;
// Shortest vector that still has a direction.
constexpr double MIN_DIR = 1e-9;
// Also the limit below which a determinant or denominator counts as zero.
constexpr double MIN_UNIT = 1e-12;
// Corner reach never falls below this (mm) nor below four tolerances.
constexpr double MIN_REACH = 0.001;
constexpr double REACH_PER_TOL = 4.0;
// Corner rebuilding: chord points at 1 and 2.5 reaches, side samples from
// 1.5 reaches in steps of 0.2 out to at most 6 reaches, and a rebuilt corner
// must stay within 2 reaches of the traced one.
constexpr double FAR_CHORD = 2.5;
constexpr double FIRST_SAMPLE = 1.5;
constexpr double SAMPLE_STEP = 0.2;
constexpr double MAX_SIDE = 6.0;
constexpr double MAX_MOVE = 2.0;
// Recursion stops splitting spans beyond this depth.
constexpr int MAX_DEPTH = 24;
constexpr int REPARAM_ROUNDS = 6;
// Parameters are refined only when the first error is within this many tolerances; larger errors
// go straight to splitting.
constexpr double REPARAM_FACTOR = 4.0;
// Handles shorter than this or inner points closer than STRAIGHT to the chord count as straight.
constexpr double MIN_HANDLE = 1e-6;
constexpr double STRAIGHT = 0.001;
// −cos 4°: handles opposite within 4° make a smooth node.
constexpr double SMOOTH_DOT = -0.9975640502598242;

Pt unit_or_zero(Pt v) {
  const double l = v.len();
  return l < MIN_UNIT ? Pt{} : v / l;
}

// Vectors too short to have a direction give 0, which reads as no turn.
double angle_deg(Pt a, Pt b) {
  const double la = a.len();
  const double lb = b.len();
  if (la < MIN_DIR || lb < MIN_DIR) return 0.0;
  return std::acos(std::clamp(a.dot(b) / (la * lb), -1.0, 1.0)) * DEG_PER_RAD;
}

// Each point is compared with the last one kept, not the last one seen, so a run of tiny steps
// still yields a point once it has moved far enough. A closed list loses its repeated end point,
// because Walker supplies the closing edge.
std::vector<Pt> clean(const std::vector<Pt>& pts, bool closed) {
  std::vector<Pt> out;
  for (const Pt& p : pts)
    if (out.empty() || p.dist(out.back()) > SAME_POINT) out.push_back(p);
  if (closed && out.size() > 2 && out.back().dist(out.front()) <= SAME_POINT) out.pop_back();
  return out;
}

// Walks over points and edges of the cleaned list.
struct Walker {
  // Refers to the cleaned list without copying it, so that list must outlive the walker.
  const std::vector<Pt>& p;
  bool closed;
  std::size_t n() const { return p.size(); }

  std::optional<std::size_t> step(std::size_t i, int dir) const {
    if (dir > 0) {
      if (i + 1 < n()) return i + 1;
      return closed ? std::optional<std::size_t>(0) : std::nullopt;
    }
    if (i > 0) return i - 1;
    return closed ? std::optional<std::size_t>(n() - 1) : std::nullopt;
  }

  // First point at which the walked length reaches `dist`. A walk that comes
  // back to i fails, or ends at i when `back_to_start_ok`.
  std::optional<std::size_t> reach(std::size_t i, int dir, double dist, bool back_to_start_ok) const {
    double walked = 0.0;
    std::size_t j = i;
    for (std::size_t guard = 0; guard < n(); ++guard) {
      const auto k = step(j, dir);
      if (!k) return std::nullopt;
      walked += p[j].dist(p[*k]);
      j = *k;
      // The return to i is tested before the distance, so a walk that reaches the distance exactly
      // at i still counts as having come round.
      if (j == i) return back_to_start_ok ? std::optional<std::size_t>(i) : std::nullopt;
      if (walked >= dist) return j;
    }
    return std::nullopt;
  }
};

// Points that lack a full reach on either side keep an angle of 0 and so cannot become corners.
std::vector<double> turn_angles(const Walker& w, double r) {
  std::vector<double> angle(w.n(), 0.0);
  for (std::size_t i = 0; i < w.n(); ++i) {
    const auto b = w.reach(i, -1, r, false);
    const auto f = w.reach(i, +1, r, false);
    if (b && f) angle[i] = angle_deg(w.p[i] - w.p[*b], w.p[*f] - w.p[i]);
  }
  return angle;
}

// Whether the angle at i is the largest within r on both sides (earlier wins ties).
bool local_peak(const Walker& w, const std::vector<double>& angle, std::size_t i, double r) {
  for (int dir : {+1, -1}) {
    double walked = 0.0;
    std::size_t j = i;
    for (std::size_t guard = 0; guard < w.n(); ++guard) {
      const auto k = w.step(j, dir);
      if (!k || *k == i) break;
      walked += w.p[j].dist(w.p[*k]);
      if (walked > r) break;
      j = *k;
      // The uneven comparison settles ties by walking order rather than by index: of two equal
      // peaks on either side of the seam, the one before the seam wins.
      if (dir > 0 ? angle[j] > angle[i] : angle[j] >= angle[i]) return false;
    }
  }
  return true;
}

// The indices come out ascending, which the neighbour lookup in rebuild_corners and the merging in
// fit_polyline_reach depend on.
std::vector<std::size_t> find_corners(const Walker& w, double r, double corner_deg) {
  std::vector<std::size_t> corners;
  if (w.n() < 3) return corners;
  const std::vector<double> angle = turn_angles(w, r);
  for (std::size_t i = 0; i < w.n(); ++i)
    if (angle[i] > corner_deg && local_peak(w, angle, i, r)) corners.push_back(i);
  return corners;
}

// A point on the line and a direction of any non-zero length: side_line gives unit vectors, while
// the chords in rebuild_corners are left unscaled.
struct Line {
  Pt at;
  Pt dir;
};

// Principal-direction line through samples along the points from c, or none
// when the side is too short for more than two samples.
std::optional<Line> side_line(const Walker& w, std::size_t c, int dir, double r, double length) {
  // With r = 1 and a length of 2.6, the samples lie at 1.5, 1.7, 1.9, 2.1, 2.3 and 2.5. Starting
  // at 1.5 keeps the rounded part next to the corner out of the line.
  if (length < FAR_CHORD * r) return std::nullopt;
  std::vector<Pt> samples;
  // The length walked and the index carry over from sample to sample. Targets only grow, so the
  // walk does not restart, and one long edge can hold several samples.
  double walked = 0.0;
  std::size_t j = c;
  for (int k = 0;; ++k) {
    const double target = FIRST_SAMPLE * r + SAMPLE_STEP * r * k;
    if (target > length) break;
    bool ran_out = false;
    // Advance along edges until the edge holding the target.
    for (std::size_t guard = 0; guard <= w.n(); ++guard) {
      const auto next = w.step(j, dir);
      if (!next || *next == c) {
        // At an open end or back at the corner, sampling stops but the samples gathered so far
        // still count.
        ran_out = true;
        break;
      }
      const double len = w.p[j].dist(w.p[*next]);
      if (walked + len >= target) {
        const double f = len > 0.0 ? (target - walked) / len : 0.0;
        samples.push_back(w.p[j] + (w.p[*next] - w.p[j]) * f);
        break;
      }
      walked += len;
      j = *next;
    }
    if (ran_out) break;
  }
  if (samples.size() <= 2) return std::nullopt;
  Pt centroid;
  for (const Pt& s : samples) centroid += s;
  centroid = centroid / static_cast<double>(samples.size());
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const Pt& s : samples) {
    const Pt d = s - centroid;
    sxx += d.x * d.x;
    syy += d.y * d.y;
    sxy += d.x * d.y;
  }
  // Direction of largest spread about the centroid, which treats steep and flat sides alike.
  // Samples along y = x have equal sums, so atan2 gives 90° and half of it is 45°. The line may
  // point either way, which does not matter for an intersection.
  const double theta = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  return Line{centroid, {std::cos(theta), std::sin(theta)}};
}

// Arc length from index a forward to index b along the cumulative lengths.
double arc_between(const std::vector<double>& cum, std::size_t a, std::size_t b) { return cum[b] - cum[a]; }

// Clears the points strictly between the two indices; both ends keep their flags.
void clear_between(const Walker& w, std::size_t from, std::size_t to, int dir, std::vector<bool>& keep) {
  std::size_t j = from;
  for (std::size_t guard = 0; guard < w.n(); ++guard) {
    const auto k = w.step(j, dir);
    if (!k || *k == to) return;
    keep[*k] = false;
    j = *k;
  }
}

// Both lists are indexed like the cleaned points; a false flag marks a point to drop.
struct Rebuilt {
  std::vector<Pt> pts;
  std::vector<bool> keep;
};

// Reads positions from the walker and writes to the copy, so moving one corner does not affect the
// lines fitted for the next. A corner that fails a test below keeps its traced position and its
// neighbours.
Rebuilt rebuild_corners(const Walker& w, const std::vector<std::size_t>& corners, const std::vector<double>& cum,
                        double r) {
  Rebuilt out{w.p, std::vector<bool>(w.n(), true)};
  const double perimeter = cum[w.n()];
  constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();
  for (std::size_t ci = 0; ci < corners.size(); ++ci) {
    const std::size_t c = corners[ci];
    const auto b1 = w.reach(c, -1, r, true);
    const auto b2 = w.reach(c, -1, FAR_CHORD * r, true);
    const auto f1 = w.reach(c, +1, r, true);
    const auto f2 = w.reach(c, +1, FAR_CHORD * r, true);
    if (!b1 || !b2 || !f1 || !f2) continue;

    // Each side may use half the arc to the next corner, so the samples of neighbouring corners do
    // not overlap. Across the seam the difference is negative: with a perimeter of 100, from 90 to
    // 10 is −80 + 100 = 20, which leaves 10.
    auto room = [&](std::optional<std::size_t> other, bool back) {
      if (!other || *other == c) return NO_LIMIT;
      double arc = back ? arc_between(cum, *other, c) : arc_between(cum, c, *other);
      if (arc <= 0.0) {
        if (!w.closed) return NO_LIMIT;
        arc += perimeter;
      }
      return arc * 0.5;
    };
    // The lone corner of a closed ring finds itself as its neighbour; room then sets no limit and
    // the cap of six reaches applies.
    std::optional<std::size_t> prev, next;
    if (ci > 0) prev = corners[ci - 1];
    else if (w.closed) prev = corners.back();
    if (ci + 1 < corners.size()) next = corners[ci + 1];
    else if (w.closed) next = corners.front();
    const double back_len = std::min(room(prev, true), MAX_SIDE * r);
    const double fwd_len = std::min(room(next, false), MAX_SIDE * r);

    const auto back_line = side_line(w, c, -1, r, back_len);
    const auto fwd_line = side_line(w, c, +1, r, fwd_len);
    // Chords between the points at 1 and 2.5 reaches serve unless both sides have a fitted line,
    // so the two kinds are not mixed.
    Line lb{w.p[*b2], w.p[*b1] - w.p[*b2]};
    Line lf{w.p[*f1], w.p[*f2] - w.p[*f1]};
    if (back_line && fwd_line) {
      lb = *back_line;
      lf = *fwd_line;
    }
    const double d = lb.dir.cross(lf.dir);
    // Parallel sides have no meeting point.
    if (std::abs(d) < MIN_UNIT) continue;
    // Solves for the point of the back line that lies on the forward line. From (0, 0) along (1,
    // 0) against (5, 3) along (0, 1), d is 1 and t is 5, so they meet at (5, 0).
    const double t = (lf.at - lb.at).cross(lf.dir) / d;
    const Pt x = lb.at + lb.dir * t;
    // Nearly parallel sides can meet far away; such a result is refused. Written as a negation,
    // the test refuses NaN as well.
    if (!(x.dist(w.p[c]) < MAX_MOVE * r)) continue;
    out.pts[c] = x;
    // A walk that came back round to c leaves nothing between.
    if (*b1 != c) clear_between(w, c, *b1, -1, out.keep);
    if (*f1 != c) clear_between(w, c, *f1, +1, out.keep);
  }
  return out;
}

Pt eval(const Segment& s, double u) {
  const double v = 1.0 - u;
  return s[0] * (v * v * v) + s[1] * (3 * u * v * v) + s[2] * (3 * u * u * v) + s[3] * (u * u * u);
}
// Derivatives are taken by the parameter, not by length; reparameterize needs the first and second
// for its step.
Pt eval_d1(const Segment& s, double u) {
  const double v = 1.0 - u;
  return (s[1] - s[0]) * (3 * v * v) + (s[2] - s[1]) * (6 * u * v) + (s[3] - s[2]) * (3 * u * u);
}
Pt eval_d2(const Segment& s, double u) {
  return (s[2] - s[1] * 2.0 + s[0]) * (6 * (1.0 - u)) + (s[3] - s[2] * 2.0 + s[1]) * (6 * u);
}

// Parameters in proportion to the length walked: steps of 1 and 3 give 0, 0.25 and 1. Needs at
// least one point; if all points coincide the parameters are spread evenly.
std::vector<double> chord_params(const std::vector<Pt>& pts) {
  std::vector<double> u(pts.size(), 0.0);
  for (std::size_t k = 1; k < pts.size(); ++k) u[k] = u[k - 1] + pts[k].dist(pts[k - 1]);
  const double total = u.back();
  for (std::size_t k = 1; k < pts.size(); ++k)
    u[k] = total > 0.0 ? u[k] / total : static_cast<double>(k) / static_cast<double>(pts.size() - 1);
  return u;
}

// Includes the point at b.
std::vector<Pt> slice(const std::vector<Pt>& pts, std::size_t a, std::size_t b) {
  return {pts.begin() + static_cast<std::ptrdiff_t>(a), pts.begin() + static_cast<std::ptrdiff_t>(b) + 1};
}

// Neighbouring spans share their break point, but each takes its tangent from its own side only,
// which lets the direction jump at a corner.
void fit_spans(const std::vector<Pt>& p, const std::vector<std::size_t>& breaks, double tol, std::vector<Segment>& out) {
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const std::vector<Pt> span = slice(p, breaks[k], breaks[k + 1]);
    fit_cubic(span, tangent_at(span, SpanEnd::Start), tangent_at(span, SpanEnd::End), tol, 0, out);
  }
}

}  // namespace

Nodes fit_polyline_reach(const std::vector<Pt>& input, bool closed, double tol, double corner_deg, double reach) {
  const std::vector<Pt> p = clean(input, closed);
  const std::size_t n = p.size();
  // Too few points for a curve become plain corner nodes.
  if ((!closed && n < 2) || (closed && n < 3)) return design::geometry::corners(p);
  // A tolerance of 0.05 asks for a reach of at least 0.2.
  const double r = std::max({reach, REACH_PER_TOL * tol, MIN_REACH});
  std::vector<double> cum(n + 1, 0.0);
  // The last entry includes the closing edge, which makes it the perimeter of a closed ring.
  for (std::size_t k = 0; k < n; ++k) cum[k + 1] = cum[k] + p[k].dist(p[(k + 1) % n]);

  const Walker w{p, closed};
  const std::vector<std::size_t> corners = find_corners(w, r, corner_deg);
  const Rebuilt rebuilt = rebuild_corners(w, corners, cum, r);

  std::vector<Pt> work;
  std::vector<std::size_t> corner_at;  // positions of corners in work
  std::size_t ci = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool is_corner = ci < corners.size() && corners[ci] == i;
    if (is_corner) ++ci;
    // A corner is kept even when the clearing around another corner has dropped it, so corner_at
    // gets an entry for each corner.
    if (!rebuilt.keep[i] && !is_corner) continue;
    if (is_corner) corner_at.push_back(work.size());
    work.push_back(rebuilt.pts[i]);
  }
  const std::size_t m = work.size();

  std::vector<Segment> segs;
  if (!closed) {
    // Both ends are breaks already, so only inner corners are added; a second break at an end
    // would make an empty span.
    std::vector<std::size_t> breaks = {0};
    for (std::size_t c : corner_at)
      if (c > 0 && c + 1 < m) breaks.push_back(c);
    breaks.push_back(m - 1);
    fit_spans(work, breaks, tol, segs);
  } else if (!corner_at.empty()) {
    // Starts the ring at its first corner and repeats that point at the end, so no span crosses
    // the seam. Ten points with corners at 3 and 7 give 11 points and the breaks 0, 4 and 10.
    const std::size_t first = corner_at.front();
    std::vector<Pt> rotated(work.begin() + static_cast<std::ptrdiff_t>(first), work.end());
    rotated.insert(rotated.end(), work.begin(), work.begin() + static_cast<std::ptrdiff_t>(first));
    rotated.push_back(rotated.front());
    std::vector<std::size_t> breaks;
    for (std::size_t c : corner_at) breaks.push_back(c - first);
    breaks.push_back(m);
    fit_spans(rotated, breaks, tol, segs);
  } else {
    // A ring without corners is cut into arcs at evenly spaced indices: ten points give the cuts
    // 0, 2, 5, 7 and 10, the last wrapping to 0.
    const std::size_t k = m >= 8 ? 4 : 2;
    // Taken from the points on both sides. An arc ends with the negated direction the next one
    // starts with, so the joints stay smooth.
    auto centred = [&](std::size_t a) { return unit_or_zero(work[(a + 1) % m] - work[(a + m - 1) % m]); };
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t a = i * m / k;
      const std::size_t b = (i + 1) * m / k;
      std::vector<Pt> span;
      for (std::size_t j = a; j <= b; ++j) span.push_back(work[j % m]);
      fit_cubic(span, centred(a), -centred(b % m), tol, 0, segs);
    }
  }
  return beziers_to_nodes(segs, closed);
}

// Points from the chosen end into the span, so at the far end it runs against the order of the
// points.
Pt tangent_at(const std::vector<Pt>& pts, SpanEnd end) {
  const std::size_t n = pts.size();
  if (n < 2) return {};
  const bool start = end == SpanEnd::Start;
  const Pt q0 = start ? pts[0] : pts[n - 1];
  const Pt q1 = start ? pts[1] : pts[n - 2];
  Pt est = q1 - q0;
  if (n >= 3) {
    const Pt q2 = start ? pts[2] : pts[n - 3];
    // Follows the curvature at the end better than the first chord does. For (0, 0), (1, 1), (2,
    // 4) it gives (2, 0), the true level start of that parabola, where the chord would rise at
    // 45°.
    est = q1 * 4.0 - q0 * 3.0 - q2;
  }
  // The three terms can cancel out; the chord is then the better guess.
  if (est.len() < MIN_DIR) est = q1 - q0;
  return unit_or_zero(est);
}

// With the end points and tangent directions fixed, only the two handle lengths are unknown. They
// come from a two-by-two least-squares system over all points at the given parameters.
Segment generate(const std::vector<Pt>& pts, const std::vector<double>& u, Pt t1, Pt t2) {
  const Pt p0 = pts.front();
  const Pt pn = pts.back();
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double t = u[i];
    const double v = 1.0 - t;
    const double b0 = v * v * v, b1 = 3 * t * v * v, b2 = 3 * t * t * v, b3 = t * t * t;
    const Pt a1 = t1 * b1;
    const Pt a2 = t2 * b2;
    c00 += a1.dot(a1);
    c01 += a1.dot(a2);
    c11 += a2.dot(a2);
    // What remains of the point once the curve with both handles at zero length is taken away.
    const Pt r = pts[i] - (p0 * (b0 + b1) + pn * (b2 + b3));
    x0 += a1.dot(r);
    x1 += a2.dot(r);
  }
  const double det = c00 * c11 - c01 * c01;
  double al = 0.0, ar = 0.0;
  // When the system has no clear solution both lengths stay 0, and the check below turns them into
  // a third of the chord.
  if (std::abs(det) > MIN_UNIT) {
    al = (x0 * c11 - x1 * c01) / det;
    ar = (c00 * x1 - c01 * x0) / det;
  }
  const double len = pn.dist(p0);
  // Handle lengths beyond these bounds mean the least-squares answer is unusable.
  constexpr double MIN_ALPHA = 1e-6, MAX_ALPHA = 3.0;
  // The bounds scale with the chord. A span that returns to its start has a chord of 0, so its
  // handles become 0 too and the fit is left to splitting.
  if (al < MIN_ALPHA * len || al > MAX_ALPHA * len || ar < MIN_ALPHA * len || ar > MAX_ALPHA * len) {
    al = len / 3.0;
    ar = len / 3.0;
  }
  return {p0, p0 + t1 * al, pn + t2 * ar, pn};
}

// One Newton step per point towards the parameter where the line from the curve to the point
// stands square to the curve. The end points lie on the curve, so their parameters do not move.
std::vector<double> reparameterize(const std::vector<Pt>& pts, const std::vector<double>& u, const Segment& seg) {
  std::vector<double> out(u.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Pt d = eval(seg, u[i]) - pts[i];
    const Pt d1 = eval_d1(seg, u[i]);
    const double num = d.dot(d1);
    const double den = d1.dot(d1) + d.dot(eval_d2(seg, u[i]));
    // A vanishing denominator keeps the old parameter, and the clamp stops a step from leaving the
    // segment.
    out[i] = std::abs(den) < MIN_UNIT ? u[i] : std::clamp(u[i] - num / den, 0.0, 1.0);
  }
  return out;
}

// End points are skipped because the curve passes through them. The error is measured at the
// point's parameter, so it can exceed the true distance to the curve but not fall below it.
std::pair<double, std::size_t> max_error(const std::vector<Pt>& pts, const Segment& seg, const std::vector<double>& u) {
  double worst = 0.0;
  std::size_t at = pts.size() / 2;
  bool found = false;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const double e = eval(seg, u[i]).dist(pts[i]);
    if (!found || e > worst) {
      worst = e;
      at = i;
      found = true;
    }
  }
  return {worst, at};
}

// Appends segments in order along the points, the left half of a split before the right, so the
// end of one segment is the start of the next. Both tangents must point into the span.
void fit_cubic(const std::vector<Pt>& pts, Pt t1, Pt t2, double tol, int depth, std::vector<Segment>& out) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  // Two points leave nothing to fit: each handle is a third of the distance along its tangent.
  if (n == 2) {
    const double d = pts[1].dist(pts[0]) / 3.0;
    out.push_back({pts[0], pts[0] + t1 * d, pts[1] + t2 * d, pts[1]});
    return;
  }
  std::vector<double> u = chord_params(pts);
  Segment seg = generate(pts, u, t1, t2);
  auto [err, split] = max_error(pts, seg, u);
  if (err <= tol) {
    out.push_back(seg);
    return;
  }
  if (err <= REPARAM_FACTOR * tol) {
    for (int round = 0; round < REPARAM_ROUNDS; ++round) {
      // New parameters need a new fit, and its error must be measured again, which also updates
      // the split point.
      u = reparameterize(pts, u, seg);
      seg = generate(pts, u, t1, t2);
      std::tie(err, split) = max_error(pts, seg, u);
      if (err <= tol) {
        out.push_back(seg);
        return;
      }
    }
  }
  // At this depth the segment is accepted whatever its error, which bounds the recursion.
  if (depth > MAX_DEPTH) {
    out.push_back(seg);
    return;
  }
  // Keeps the split off the ends, so each half has at least two points and fewer than the whole.
  const std::size_t s = std::clamp<std::size_t>(split, 1, n - 2);
  // Points backwards, into the left half; the right half gets it negated. Sharing one direction
  // makes the joint smooth.
  const Pt tc = unit_or_zero(pts[s - 1] - pts[s + 1]);
  fit_cubic(slice(pts, 0, s), t1, tc, tol, depth + 1, out);
  fit_cubic(slice(pts, s, n - 1), -tc, t2, tol, depth + 1, out);
}

// Open input gives one node more than there are segments. Handles are stored relative to their
// node.
Nodes beziers_to_nodes(const std::vector<Segment>& segs, bool closed) {
  Nodes nodes;
  if (segs.empty()) return nodes;
  // Measures how far both inner points lie from the line through the ends; a straight segment gets
  // no handles.
  auto straight = [](const Segment& s) {
    const double base = std::max((s[3] - s[0]).len(), MIN_DIR);
    auto off = [&](Pt q) { return std::abs((s[3] - s[0]).cross(q - s[0])) / base; };
    return off(s[1]) < STRAIGHT && off(s[2]) < STRAIGHT;
  };
  auto handle = [](bool is_straight, Pt h) -> std::optional<Pt> {
    if (is_straight || !(h.len() > MIN_HANDLE)) return std::nullopt;
    return h;
  };
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    const bool st = straight(s);
    if (i == 0) nodes.push_back(Node::corner(s[0]));
    // The last node was made by the segment before, or just above for the first, so a joint
    // becomes one node with a handle from each side.
    nodes.back().h_out = handle(st, s[1] - s[0]);
    Node end = Node::corner(s[3]);
    end.h_in = handle(st, s[2] - s[3]);
    nodes.push_back(end);
  }
  if (closed && nodes.size() >= 2 && nodes.back().p.dist(nodes.front().p) <= SAME_POINT) {
    // The incoming handle of the last node passes to the first before the duplicate is removed.
    nodes.front().h_in = nodes.back().h_in;
    nodes.pop_back();
  }
  for (Node& nd : nodes) {
    // A node with a handle on one side only stays a corner.
    if (!nd.h_in || !nd.h_out) continue;
    if (unit_or_zero(*nd.h_in).dot(unit_or_zero(*nd.h_out)) < SMOOTH_DOT) nd.kind = NodeKind::Smooth;
  }
  return nodes;
}

}  // namespace autodigitize::trace
