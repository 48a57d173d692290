/*
 * Cuts strokes at their sharp turns and evens out the spacing of their points. split_corners takes
 * a reach from the stroke's own width, measures the turn at each point over that reach, and cuts
 * where the turn is above a threshold and the largest nearby. Path does the index walking for both
 * the turns and the bisectors, stepping across the seam when the stroke is closed. smooth_resample
 * works apart from the cutting, and centreline feeds a stroke through it before converting to
 * millimetres.
 */
#include <algorithm>
#include <cmath>

#include "autodigitize/strokes/strokes.hpp"

namespace autodigitize::strokes {

using geom::Pt;

namespace {

constexpr double DEG_PER_RAD = 57.29577951308232;
constexpr double MIN_LEN = 1e-9;
// Below this the two unit directions are nearly equal, so their difference has no usable
// direction.
constexpr double MIN_BISECTOR = 1e-6;
// Strokes this short are never cut.
constexpr std::size_t MIN_CUT_POINTS = 5;
// A turn sharper than this is a corner.
constexpr double CORNER_DEG = 55.0;
// The reach is two median half-widths, at least 2 × 1 and at least 3 pixels.
constexpr double REACH_PER_WIDTH = 2.0;
constexpr double MIN_REACH = 3.0;
// Bisectors look 2.5 reaches along each side, or one reach when that fails.
constexpr double BISECTOR_REACH = 2.5;
// Moving-average radius of smooth_resample, and how close the resampled ends may come.
constexpr std::size_t SMOOTH_RADIUS = 2;
constexpr double OPEN_END_GAP = 0.3;
constexpr double CLOSED_END_GAP = 0.5;
// Stitch spacing of centre lines, in working pixels.
constexpr double CENTRELINE_SPACING = 1.5;

// Holds a reference, so the points must outlive it and keep their order while it is in use.
struct Path {
  const std::vector<Pt>& p;
  bool closed;

  // The index next to j in direction dir (+1 or −1); none past an open end.
  std::optional<std::size_t> neighbour(std::size_t j, int dir) const {
    const std::size_t n = p.size();
    if (dir > 0) {
      if (j + 1 < n) return j + 1;
      if (closed) return 0;
      return std::nullopt;
    }
    if (j > 0) return j - 1;
    if (closed) return n - 1;
    return std::nullopt;
  }

  // The first index from i, stepping by dir, at which the summed segment
  // lengths reach dist; none past an open end or back round to i.
  std::optional<std::size_t> arc_step(std::size_t i, int dir, double dist) const {
    // The result overshoots by up to one segment: with diagonal steps of 1.414, a distance of 3 is
    // met after three steps, at 4.24.
    const std::size_t n = p.size();
    double sum = 0.0;
    std::size_t j = i;
    for (std::size_t guard = 0; guard < n; ++guard) {
      const auto next = neighbour(j, dir);
      if (!next || *next == i) return std::nullopt;
      const std::size_t k = *next;
      sum += p[j].dist(p[k]);
      j = k;
      if (sum >= dist) return j;
    }
    return std::nullopt;
  }

  // Angle between the chord arriving from one reach behind and the chord leaving to one reach
  // ahead: 0 is straight on, 180 a full reversal. Points within a reach of an open end read as 0,
  // so they cannot become corners.
  double turn(std::size_t i, double reach) const {
    const auto b = arc_step(i, -1, reach);
    const auto f = arc_step(i, +1, reach);
    if (!b || !f) return 0.0;
    const Pt u = p[i] - p[*b];
    const Pt v = p[*f] - p[i];
    if (u.len() < MIN_LEN || v.len() < MIN_LEN) return 0.0;
    return std::acos(std::clamp(u.dot(v) / (u.len() * v.len()), -1.0, 1.0)) * DEG_PER_RAD;
  }

  // The leaving direction minus the arriving one points into the turn. Arriving along (1, 0) and
  // leaving along (0, 1) gives (−1, 1), scaled to about (−0.71, 0.71).
  std::optional<Pt> bisector(std::size_t i, double reach) const {
    auto side = [&](int dir) {
      auto s = arc_step(i, dir, BISECTOR_REACH * reach);
      return s ? s : arc_step(i, dir, reach);
    };
    const auto b = side(-1);
    const auto f = side(+1);
    if (!b || !f) return std::nullopt;
    const Pt out = (p[*f] - p[i]) / std::max((p[*f] - p[i]).len(), MIN_LEN);
    const Pt in = (p[i] - p[*b]) / std::max((p[i] - p[*b]).len(), MIN_LEN);
    const Pt d = out - in;
    if (!(d.len() > MIN_BISECTOR)) return std::nullopt;
    return d / d.len();
  }
};

// Keeps one corner per bend: the point must have the largest turn within reach on both sides.
// Equal turns go to the lowest index, even across the seam of a closed stroke.
bool is_corner(const Path& path, const std::vector<double>& turn, std::size_t i, double reach) {
  if (!(turn[i] > CORNER_DEG)) return false;
  const std::size_t n = path.p.size();
  for (int dir : {+1, -1}) {
    double walked = 0.0;
    std::size_t j = i;
    for (std::size_t guard = 0; guard < n; ++guard) {
      const auto next = path.neighbour(j, dir);
      if (!next || *next == i) break;
      const std::size_t k = *next;
      walked += path.p[j].dist(path.p[k]);
      if (walked > reach) break;
      j = k;
      if (turn[j] > turn[i] || (j < i && turn[j] == turn[i])) return false;
    }
  }
  return true;
}

std::vector<Pt> range(const std::vector<Pt>& p, std::size_t a, std::size_t b) {
  // Points a … b going forward, wrapping past the end when b ≤ a.
  std::vector<Pt> out;
  // With a equal to b the walk goes right round and repeats the start: four points from 2 to 2
  // give 2, 3, 0, 1, 2.
  const std::size_t n = p.size();
  std::size_t j = a;
  out.push_back(p[j]);
  for (std::size_t guard = 0; guard < n; ++guard) {
    j = (j + 1) % n;
    out.push_back(p[j]);
    if (j == b) break;
  }
  return out;
}

}  // namespace

std::vector<Stroke> split_corners(Stroke stroke, const Field& field) {
  const std::size_t n = stroke.pts.size();
  if (n < MIN_CUT_POINTS) return {std::move(stroke)};
  std::vector<double> widths;
  for (const Pt& q : stroke.pts) widths.push_back(Field::sample(field.inside, q.x, q.y, 0.0f));
  std::vector<double> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  // A median half-width of 4 gives a reach of 8 pixels; one of 0.6 is raised to 1, gives 2, and is
  // then raised to 3.
  const double reach = std::max(REACH_PER_WIDTH * std::max(sorted[n / 2], 1.0), MIN_REACH);

  const Path path{stroke.pts, stroke.closed};
  std::vector<double> turn(n);
  // All turns must be known first, since is_corner compares each with its neighbours.
  for (std::size_t i = 0; i < n; ++i) turn[i] = path.turn(i, reach);
  std::vector<std::size_t> corners;
  for (std::size_t i = 0; i < n; ++i)
    if (is_corner(path, turn, i, reach)) corners.push_back(i);

  if (corners.empty()) {
    if (!stroke.closed) return {std::move(stroke)};
    // A closed stroke without corners stays closed, but its seam moves to the point with the
    // smallest turn.
    const auto least = static_cast<std::size_t>(std::min_element(turn.begin(), turn.end()) - turn.begin());
    std::rotate(stroke.pts.begin(), stroke.pts.begin() + static_cast<std::ptrdiff_t>(least), stroke.pts.end());
    return {std::move(stroke)};
  }

  struct Cut {
    std::size_t a, b;
    EndKind ka, kb;
  };
  std::vector<Cut> cuts;
  if (!stroke.closed) {
    std::vector<std::size_t> at = {0};
    for (std::size_t c : corners)
      if (c != 0 && c != n - 1) at.push_back(c);
    at.push_back(n - 1);
    // Neighbouring pieces share the cut point: 20 points with a corner at 7 become 0 … 7 and 7 …
    // 19. The outer ends keep the kinds of the whole stroke.
    for (std::size_t k = 0; k + 1 < at.size(); ++k) {
      const EndKind ka = k == 0 ? stroke.start_kind : EndKind::Corner;
      const EndKind kb = k + 2 == at.size() ? stroke.end_kind : EndKind::Corner;
      cuts.push_back({at[k], at[k + 1], ka, kb});
    }
  } else {
    // A single corner pairs with itself, which range turns into one full round. Pieces of a closed
    // stroke come out open.
    for (std::size_t k = 0; k < corners.size(); ++k)
      cuts.push_back({corners[k], corners[(k + 1) % corners.size()], EndKind::Corner, EndKind::Corner});
  }

  std::vector<Stroke> pieces;
  for (const Cut& c : cuts) {
    Stroke piece;
    // Points are copied, not moved, because the bisectors below still read the whole stroke on
    // both sides of the cut.
    if (stroke.closed) piece.pts = range(stroke.pts, c.a, c.b);
    else piece.pts.assign(stroke.pts.begin() + static_cast<std::ptrdiff_t>(c.a),
                          stroke.pts.begin() + static_cast<std::ptrdiff_t>(c.b) + 1);
    if (piece.pts.size() < 2) continue;
    piece.start_kind = c.ka;
    piece.end_kind = c.kb;
    if (c.ka == EndKind::Corner) piece.start_bisector = path.bisector(c.a, reach);
    if (c.kb == EndKind::Corner) piece.end_bisector = path.bisector(c.b, reach);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::vector<Pt> smooth_resample(const std::vector<Pt>& pts, bool closed, double spacing) {
  const std::size_t n = pts.size();
  if (n <= 2) return pts;
  std::vector<Pt> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (closed) {
      Pt acc;
      // Adding n before subtracting the radius keeps the unsigned index from wrapping: at i = 0
      // the window starts at n − 2.
      for (std::size_t d = 0; d <= 2 * SMOOTH_RADIUS; ++d) acc += pts[(i + n + d - SMOOTH_RADIUS) % n];
      s[i] = acc / double(2 * SMOOTH_RADIUS + 1);
    } else {
      // The window shrinks evenly near an open end, so the two end points stay exactly where they
      // were.
      const std::size_t k = std::min({SMOOTH_RADIUS, i, n - 1 - i});
      Pt acc;
      for (std::size_t j = i - k; j <= i + k; ++j) acc += pts[j];
      s[i] = acc / double(2 * k + 1);
    }
  }
  // Repeating the first point lets the spacing run over the closing segment too.
  if (closed) s.push_back(s.front());
  // Without a positive, finite spacing the result is the smoothed points, with the first repeated
  // at the end when closed.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return s;

  std::vector<Pt> out = {s.front()};
  double since = 0.0;  // arc length since the last placed point
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const Pt a = s[i];
    const Pt b = s[i + 1];
    const double len = a.dist(b);
    // Distance from a to the next point: one spacing after the last placed one.
    double next = spacing - since;
    for (; next <= len; next += spacing) out.push_back(a + (b - a) * (next / len));
    // Carries the leftover length into the next segment. At spacing 1.5 over unit segments, the
    // first leaves 1.0; the second places a point at 0.5 and leaves 0.5. The carry stays below the
    // spacing, so zero-length segments place nothing and are not divided by.
    since = len - (next - spacing);
  }
  if (!closed) {
    // The true end is added unless the last placed point is already nearly there, within 0.45
    // pixels at a spacing of 1.5.
    if (s.back().dist(out.back()) > OPEN_END_GAP * spacing) out.push_back(s.back());
  } else if (out.size() >= 3 && out.back().dist(out.front()) < CLOSED_END_GAP * spacing) {
    out.pop_back();
  }
  return out;
}

geom::Polyline centreline(const Stroke& stroke, const trace::PixelFrame& frame) {
  geom::Polyline out;
  for (const Pt& p : smooth_resample(stroke.pts, stroke.closed, CENTRELINE_SPACING)) out.push_back(frame.to_mm(p));
  return out;
}

}  // namespace autodigitize::strokes
