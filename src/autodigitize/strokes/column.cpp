#include <algorithm>
#include <cmath>

#include "autodigitize/strokes/strokes.hpp"

namespace autodigitize::strokes {

using geom::Pt;

namespace {

constexpr double MIN_LEN = 1e-9;
constexpr double MIN_RUNG = 1e-6;
// Edge search: samples every 0.35 px; every limit below includes one extra step.
constexpr double MARCH_STEP = 0.35;
// Signed field outside the grid: well beyond the edge.
constexpr float OUTSIDE_SIGNED = -1.0f;
// Typical half-width never below half a pixel.
constexpr double MIN_HALF_WIDTH = 0.5;
// A single-point stroke becomes a vertical stub of 0.6 × max(half-width, 0.8) each way.
constexpr double STUB_FACTOR = 0.6;
constexpr double STUB_MIN_WIDTH = 0.8;
// A closed column overlaps itself by about two pixels at the seam.
constexpr double SEAM_OVERLAP_PX = 2.0;
// Junction blobs: end points wider than 1.35 typical half-widths are dropped.
constexpr double BLOB_FACTOR = 1.35;
// Rung search reaches 1.6 half-widths + 2 px.
constexpr double REACH_PER_WIDTH = 1.6;
constexpr double REACH_EXTRA = 2.0;
// Rungs leaning more than about 26.7° off square (|cos| to the tangent above 0.45) are dropped,
// and so are rungs whose rail steps back more than 0.3 px.
constexpr double MAX_LEAN_COS = 0.45;
constexpr double MAX_STEP_BACK = 0.3;
// Corner mitre: search 6 half-widths + 4 px, accept when the cut is at most 5 half-widths wide.
constexpr double MITRE_REACH_PER_WIDTH = 6.0;
constexpr double MITRE_REACH_EXTRA = 4.0;
constexpr double MITRE_MAX_WIDTHS = 5.0;
// Tip extension: continue while the signed distance exceeds 0.2, at most 201 rungs.
constexpr double EXTEND_MIN_SIGNED = 0.2;
constexpr std::size_t MAX_EXTENSION_RUNGS = 201;
// Tip point search: 4 half-widths + 6 px.
constexpr double TIP_REACH_PER_WIDTH = 4.0;
constexpr double TIP_REACH_EXTRA = 6.0;
// Flat caps close tips whose last rung is at least 0.9 half-widths wide; the cap
// starts up to 1 px in from each rail and searches 1.5 spacings + 1 px.
constexpr double CAP_MIN_WIDTHS = 0.9;
constexpr double CAP_INSET = 1.0;
constexpr double CAP_REACH_PER_SPACING = 1.5;
constexpr double CAP_REACH_EXTRA = 1.0;

struct Rung {
  Pt left, right;
  Pt mid() const { return (left + right) * 0.5; }
};

Pt unit(Pt v) { return v / std::max(v.len(), MIN_LEN); }
Pt left_normal(Pt t) { return {-t.y, t.x}; }

// The edge point from q along u within limit, or none.
std::optional<Pt> march(const Field& f, Pt q, Pt u, double limit) {
  double prev_s = Field::sample(f.signed_distance, q.x, q.y, OUTSIDE_SIGNED);
  if (!(prev_s > 0.0) || limit < MARCH_STEP) return std::nullopt;
  double prev_d = 0.0;
  for (std::size_t k = 1;; ++k) {
    const double d = MARCH_STEP * double(k);
    if (d > limit) return std::nullopt;
    const Pt at = q + u * d;
    const double s = Field::sample(f.signed_distance, at.x, at.y, OUTSIDE_SIGNED);
    if (s <= 0.0) return q + u * (prev_d + (d - prev_d) * prev_s / (prev_s - s));
    prev_d = d;
    prev_s = s;
  }
}

double half_width(const Field& f, Pt p) { return Field::sample(f.inside, p.x, p.y, 0.0f); }

Pt tangent(const std::vector<Pt>& p, std::size_t i) {
  return unit(p[std::min(i + 1, p.size() - 1)] - p[i > 0 ? i - 1 : 0]);
}

// A rung from two points, ordered so that `left` lies on the side of t's left normal seen from o.
Rung by_sides(Pt a, Pt b, Pt o, Pt t) {
  const bool a_left = t.x * (a.y - o.y) > t.y * (a.x - o.x);
  return a_left ? Rung{a, b} : Rung{b, a};
}

struct Column {
  const Field& f;
  double m;        // typical half-width
  double spacing;
  double margin;
  bool cap_tips;
  std::vector<Rung> rungs;  // accepted
  std::vector<Pt> centres;  // C: centre point of each accepted rung

  std::vector<Rung> treat_end(const Stroke& s, bool at_start) {
    std::vector<Rung> ends;
    const std::size_t k = centres.size();
    const std::size_t e = at_start ? 0 : k - 1;
    const Pt t = unit(centres[std::min(e + 1, k - 1)] - centres[e > 0 ? e - 1 : 0]);
    const Pt o = at_start ? -t : t;
    const Pt own = at_start ? s.pts.front() : s.pts.back();
    const EndKind kind = at_start ? s.start_kind : s.end_kind;
    const auto bis = at_start ? s.start_bisector : s.end_bisector;

    if (kind == EndKind::Through || kind == EndKind::Junction) {
      const Rung& r = at_start ? rungs.front() : rungs.back();
      const double x = kind == EndKind::Junction ? std::max(0.0, o.dot(own - r.mid())) : 0.0;
      const Pt shift = o * (margin + x);
      ends.push_back({r.left + shift, r.right + shift});
      return ends;
    }
    if (kind == EndKind::Corner && bis && mitre(own, *bis, o, t, at_start, ends)) return ends;

    // Extension along the tip (and unmitred corners).
    Pt q = at_start ? centres.front() : centres.back();
    const double reach = REACH_PER_WIDTH * m + REACH_EXTRA + MARCH_STEP;
    for (std::size_t n = 0; n < MAX_EXTENSION_RUNGS; ++n) {
      q = q + o * spacing;
      if (Field::sample(f.signed_distance, q.x, q.y, OUTSIDE_SIGNED) <= EXTEND_MIN_SIGNED) break;
      const auto l = march(f, q, left_normal(t), reach);
      const auto r = l ? march(f, q, -left_normal(t), reach) : std::nullopt;
      if (!l || !r) break;
      ends.push_back({*l, *r});
    }
    if (kind != EndKind::Tip) return ends;

    const Pt from = at_start ? centres.front() : centres.back();
    const Pt tip = march(f, from, o, TIP_REACH_PER_WIDTH * m + TIP_REACH_EXTRA + MARCH_STEP).value_or(q);
    if (!ends.empty() && (ends.back().left - ends.back().right).len() >= CAP_MIN_WIDTHS * m) {
      const Rung last = ends.back();
      const double inset = std::min(0.5 * (last.left - last.right).len(), CAP_INSET);
      const Pt a = last.left + unit(last.right - last.left) * inset;
      const Pt b = last.right + unit(last.left - last.right) * inset;
      const double cap_reach = CAP_REACH_PER_SPACING * spacing + CAP_REACH_EXTRA + MARCH_STEP;
      const auto ea = march(f, a, o, cap_reach);
      const auto eb = march(f, b, o, cap_reach);
      if (cap_tips && ea && eb) ends.push_back({*ea, *eb});
    } else {
      ends.push_back({tip, tip});
    }
    return ends;
  }

  bool mitre(Pt own, Pt b, Pt o, Pt t, bool at_start, std::vector<Rung>& ends) {
    const double reach = MITRE_REACH_PER_WIDTH * m + MITRE_REACH_EXTRA + MARCH_STEP;
    const auto a_pt = march(f, own, b, reach);
    const auto b_pt = march(f, own, -b, reach);
    if (!a_pt || !b_pt || (*a_pt - *b_pt).len() > MITRE_MAX_WIDTHS * m) return false;
    while (rungs.size() > 1) {
      const Rung& r = at_start ? rungs.front() : rungs.back();
      if (!(o.dot(r.mid() - own) > -m)) break;
      if (at_start) {
        rungs.erase(rungs.begin());
        centres.erase(centres.begin());
      } else {
        rungs.pop_back();
        centres.pop_back();
      }
    }
    const Pt shift = o * (0.5 * margin);
    ends.push_back(by_sides(*a_pt + shift, *b_pt + shift, own, t));
    return true;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

std::optional<ColumnGeom> column(const Stroke& stroke, const Field& field, const trace::PixelFrame& frame,
                                 bool cap_tips, double spacing, double margin) {
  if (stroke.pts.empty()) return std::nullopt;
  std::vector<Pt> p = smooth_resample(stroke.pts, stroke.closed, spacing);
  if (p.empty()) return std::nullopt;
  if (stroke.closed) {
    if (p.size() <= 3) return std::nullopt;
    const auto extra = std::min(p.size(), static_cast<std::size_t>(std::ceil(SEAM_OVERLAP_PX / spacing)));
    p.insert(p.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(extra));
  } else if (p.size() == 1) {
    const Pt c = p[0];
    const double h = STUB_FACTOR * std::max(half_width(field, c), STUB_MIN_WIDTH);
    p = {{c.x, c.y - h}, {c.x, c.y + h}};
  }

  std::vector<double> w;
  for (const Pt& q : p) w.push_back(half_width(field, q));
  const double m = std::max(median(w), MIN_HALF_WIDTH);

  if (!stroke.closed) {
    auto blob = [&](EndKind k) { return k == EndKind::Through || k == EndKind::Junction; };
    if (blob(stroke.start_kind)) {
      while (p.size() > 2 && w.front() > BLOB_FACTOR * m) {
        p.erase(p.begin());
        w.erase(w.begin());
      }
    }
    if (blob(stroke.end_kind)) {
      while (p.size() > 2 && w.back() > BLOB_FACTOR * m) {
        p.pop_back();
        w.pop_back();
      }
    }
  }

  Column col{field, m, spacing, margin, cap_tips, {}, {}};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Pt t = tangent(p, i);
    const double reach = std::max(REACH_PER_WIDTH * half_width(field, p[i]) + REACH_EXTRA,
                                  REACH_PER_WIDTH * m + REACH_EXTRA) + MARCH_STEP;
    const auto l = march(field, p[i], left_normal(t), reach);
    if (!l) continue;
    const auto r = march(field, p[i], -left_normal(t), reach);
    if (!r) continue;
    const Pt v = *l - *r;
    if (v.len() > MIN_RUNG && std::abs(v.dot(t)) / v.len() > MAX_LEAN_COS) continue;
    if (!col.rungs.empty() && ((*l - col.rungs.back().left).dot(t) < -MAX_STEP_BACK ||
                               (*r - col.rungs.back().right).dot(t) < -MAX_STEP_BACK))
      continue;
    col.rungs.push_back({*l, *r});
    col.centres.push_back(p[i]);
  }
  if (col.rungs.empty()) return std::nullopt;

  std::vector<Rung> all;
  if (!stroke.closed) {
    std::vector<Rung> start = col.treat_end(stroke, true);
    std::vector<Rung> end = col.treat_end(stroke, false);
    all.assign(start.rbegin(), start.rend());
    all.insert(all.end(), col.rungs.begin(), col.rungs.end());
    all.insert(all.end(), end.begin(), end.end());
  } else {
    all = col.rungs;
  }

  ColumnGeom g;
  std::vector<double> lengths;
  for (const Rung& r : all) {
    const Pt a = frame.to_mm(r.left);
    const Pt b = frame.to_mm(r.right);
    g.left.push_back(a);
    g.right.push_back(b);
    g.rungs.emplace_back(a, b);
    lengths.push_back(a.dist(b));
  }
  g.width_mid = median(lengths);
  g.width_max = *std::max_element(lengths.begin(), lengths.end());
  return g;
}

}  // namespace autodigitize::strokes
