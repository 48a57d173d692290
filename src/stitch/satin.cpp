#include "stitch/satin.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "stitch/types/pieces.hpp"
#include "stitch/run.hpp"
#include "stitch/underlay.hpp"

namespace stitch::satin {
namespace {

using design::params::Params;
using geom::Pt;

// Below this a length or direction counts as zero.
constexpr double kTiny = 1e-12;
// Smallest sampling step along a rail; a smaller or broken step would ask for
// unbounded numbers of pairs.
constexpr double kSmallestStep = 0.05;
// Shortest piece a stitch is split into, for the same reason.
constexpr double kSmallestSplit = 0.05;
// Half the width never gets below this, so the rails never cross.
constexpr double kMinHalfWidth = 0.05;
// Look-around along the line for the normal: short at mitred corners so the
// corner stays sharp, longer for blunt ones so the normal turns smoothly.
constexpr double kLookMiter = 0.15;
constexpr double kLookBlunt = 0.6;
// A mitre never pushes a rail out further than this factor.
constexpr double kMaxMiter = 2.0;
// Rails sampled this far apart for the underlay.
constexpr double kUnderlayStep = 0.5;
// A zigzag column is sewn with open stitches at least this far apart.
constexpr double kZigzagStep = 0.8;
// A satin line shorter than this gives nothing.
constexpr double kShortestLine = 0.1;
// Sync pairs closer than this to the previous one or to a rail end are no anchor.
constexpr double kSyncEps = 1e-6;
// A rung may be matched this much further along a rail than its own length.
constexpr double kRungWindow = 6.0;
// The widest stitch is never limited below this.
constexpr double kMinMaxLen = 2.0;
// Short stitches: the inner rail advances less than this share of the outer
// one, and the shortened point moves this share of the way to its partner.
constexpr double kInnerRatio = 0.6;
constexpr double kShortenBy = 0.4;
// A rail that advances more than this many sampling steps between two pairs
// has a gap at a corner; smaller unevenness along curves is left alone.
constexpr double kCornerGap = 2.0;
// Foam caps: stitches about this far apart, standing this far into the column.
constexpr double kCapGap = 0.35;
constexpr double kCapDepth = 1.2;

Pt unit_or_zero(Pt d) {
  double l = d.len();
  return l < kTiny ? Pt{} : d / l;
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Arc-length lookup along a polyline: cumulative lengths searched by bisection.
struct Arc {
  const std::vector<Pt>& pts;
  std::vector<double> cum;

  explicit Arc(const std::vector<Pt>& p) : pts(p) {
    cum.reserve(p.size());
    double t = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i > 0) t += p[i - 1].dist(p[i]);
      cum.push_back(t);
    }
  }
  double total() const { return cum.empty() ? 0.0 : cum.back(); }

  // The point at arc length s: on the first segment longer than kTiny whose
  // end lies at or beyond s; past the end the last point.
  Pt at(double s) const {
    if (pts.empty()) return {};
    if (pts.size() == 1) return pts[0];
    auto it = std::lower_bound(cum.begin() + 1, cum.end(), s);
    auto i = static_cast<std::size_t>(it - cum.begin());  // segment i-1 .. i
    while (i < cum.size() && cum[i] - cum[i - 1] <= kTiny) ++i;
    if (i >= cum.size()) return pts.back();
    const double l = cum[i] - cum[i - 1];
    return pts[i - 1] + (pts[i] - pts[i - 1]) * ((s - cum[i - 1]) / l);
  }
};

// Arc length at the start of each segment of a polyline.
std::vector<double> segment_starts(const std::vector<Pt>& pts) { return Arc(pts).cum; }

// Pull compensation pushes both points of a pair apart along the stitch.
void compensate_pairs(Rails& pairs, const Params& params) {
  auto& [left, right] = pairs;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
    const double d = left[i].dist(right[i]);
    const double c = params.pull_comp + params.pull_pct * d / 200.0;
    const Pt u = unit_or_zero(left[i] - right[i]);
    left[i] += u * c;
    right[i] -= u * c;
  }
}

std::vector<Pt> midpoints(const Rails& pairs) {
  std::vector<Pt> out;
  const std::size_t n = std::min(pairs.first.size(), pairs.second.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back((pairs.first[i] + pairs.second[i]) * 0.5);
  return out;
}

// The zigzag candidates: left point on even pairs, right on odd, the inner
// point of every other pair pulled toward its partner on tight bends.
std::vector<Pt> zigzag_candidates(const std::vector<Pt>& left, const std::vector<Pt>& right, std::size_t m,
                                  const Params& params) {
  const double quarter_spacing = std::max(params.spacing * 0.5, kSmallestStep) * 0.5;
  std::vector<Pt> out;
  out.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    const bool even = i % 2 == 0;
    Pt p = even ? left[i] : right[i];
    const Pt partner = even ? right[i] : left[i];
    if (params.short_stitch && i > 0) {
      const double sl = left[i].dist(left[i - 1]);
      const double sr = right[i].dist(right[i - 1]);
      const bool left_inner = sl < sr;
      const double lo = std::min(sl, sr), hi = std::max(sl, sr);
      const bool on_inner = even == left_inner;
      if (lo < kInnerRatio * hi && (i & 2u) == 0 && hi > quarter_spacing && on_inner) {
        p = p + (partner - p) * kShortenBy;
      }
    }
    out.push_back(p);
  }
  return out;
}

// Candidates joined, every stitch longer than the limit split with staggered
// breaks. The limit grows where the splits would pass the engine's stitch cap.
std::vector<Pt> split_wide(const std::vector<Pt>& cand, double max_len) {
  double total = 0.0;
  for (std::size_t i = 1; i < cand.size(); ++i) total += cand[i].dist(cand[i - 1]);
  const double m = std::max({finite_or(max_len, kMinMaxLen), kMinMaxLen, total / kMaxPieces});
  std::vector<Pt> out;
  out.reserve(cand.size());
  for (std::size_t i = 0; i < cand.size(); ++i) {
    if (!out.empty() && cand[i].dist(out.back()) > m) {
      const auto mid = split_points(static_cast<unsigned>(i % 3), out.back(), cand[i], m);
      out.insert(out.end(), mid.begin(), mid.end());
    }
    out.push_back(cand[i]);
  }
  return out;
}

// The first min(left, right) pairs; where their split stitches would pass the
// engine's stitch cap, only every r-th pair (and the last) is kept.
Rails within_stitch_cap(const std::vector<Pt>& left, const std::vector<Pt>& right, double max_len) {
  const std::size_t n = std::min(left.size(), right.size());
  double across = 0.0;
  for (std::size_t i = 0; i < n; ++i) across += left[i].dist(right[i]);
  const double r = piece_count(across / (max_len * kMaxPieces));
  if (r <= 1.0) return {{left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n)},
                        {right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n)}};
  const auto stride = static_cast<std::size_t>(r);
  Rails out;
  for (std::size_t i = 0; i < n; i += stride) {
    out.first.push_back(left[i]);
    out.second.push_back(right[i]);
  }
  if ((n - 1) % stride != 0) {
    out.first.push_back(left[n - 1]);
    out.second.push_back(right[n - 1]);
  }
  return out;
}

// Where one rail runs well ahead of the other between two pairs (the outer
// side of a sharp corner), pairs are added in between so that needle points
// stay about one step apart on that rail too and the corner is covered by a
// fan of stitches instead of one long diagonal.
Rails close_corner_gaps(const std::vector<Pt>& left, const std::vector<Pt>& right, double step) {
  const std::size_t n = std::min(left.size(), right.size());
  const double s = std::max(finite_or(step, 0.0), kSmallestStep);
  Rails out;
  out.first.reserve(n);
  out.second.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      const double ahead = std::max(left[i].dist(left[i - 1]), right[i].dist(right[i - 1]));
      const double kf = piece_count(ahead / s);
      // Past the engine's stitch cap the gap stays rather than grow without bound.
      if (ahead > kCornerGap * s && static_cast<double>(out.first.size() + n) + kf <= kMaxPieces) {
        for (double j = 1.0; j < kf; j += 1.0) {
          const double t = j / kf;
          out.first.push_back(left[i - 1] + (left[i] - left[i - 1]) * t);
          out.second.push_back(right[i - 1] + (right[i] - right[i - 1]) * t);
        }
      }
    }
    out.first.push_back(left[i]);
    out.second.push_back(right[i]);
  }
  return out;
}

}  // namespace

Params finite_lengths(Params p) {
  p.width = finite_or(p.width, 0.0);
  if (p.width_end) p.width_end = finite_or(*p.width_end, 0.0);
  p.spacing = finite_or(p.spacing, 0.0);
  p.pull_comp = finite_or(p.pull_comp, 0.0);
  p.pull_pct = finite_or(p.pull_pct, 0.0);
  p.max_len = finite_or(p.max_len, kMinMaxLen);
  for (auto& l : p.underlay) {
    l.inset = finite_or(l.inset, 0.0);
    l.spacing = finite_or(l.spacing, 0.0);
    l.stitch_len = finite_or(l.stitch_len, 0.0);
    l.angle = finite_or(l.angle, 0.0);
  }
  return p;
}

Rails centre_rails(const std::vector<Pt>& line, const Params& raw, bool compensate, double step, double inset) {
  Rails rails;
  if (line.size() < 2) return rails;
  const Params params = finite_lengths(raw);
  const Arc arc(line);
  const double T = arc.total();
  if (!(T >= 1e-6) || !std::isfinite(T)) return rails;
  const bool closed = line.size() > 2 && line.front().dist(line.back()) <= 1e-6;
  auto at = [&](double s) {
    if (closed) {
      s = std::fmod(s, T);
      if (s < 0) s += T;
    } else {
      s = std::clamp(s, 0.0, T);
    }
    return arc.at(s);
  };
  inset = finite_or(inset, 0.0);
  const bool miter = params.corner == design::params::Corner::Miter;
  const double look = miter ? kLookMiter : kLookBlunt;
  const double kf = piece_count(T / std::max(finite_or(step, 0.0), kSmallestStep));
  const auto k = static_cast<std::size_t>(kf);
  rails.first.reserve(k + 1);
  rails.second.reserve(k + 1);
  for (std::size_t i = 0; i <= k; ++i) {
    const double s = std::min(T * static_cast<double>(i) / kf, T);
    double w = params.width;
    if (params.width_end) w = params.width + (*params.width_end - params.width) * std::min(s / T, 1.0);
    const double c = compensate ? params.pull_comp + params.pull_pct * w / 200.0 : 0.0;
    const Pt P = at(s);
    Pt u_in = unit_or_zero(P - at(s - look));
    Pt u_out = unit_or_zero(at(s + look) - P);
    if (u_in.len() < 0.5) u_in = u_out;
    if (u_out.len() < 0.5) u_out = u_in;
    const Pt sum = u_in + u_out;
    const Pt t = sum.len() < kTiny ? u_in : sum / sum.len();
    const Pt n{-t.y, t.x};
    const double f = miter ? std::min(1.0 / std::max(u_in.dot(t), 0.5), kMaxMiter) : 1.0;
    const double h = std::max(w / 2.0 + c - inset, kMinHalfWidth) * f;
    rails.first.push_back(P + n * h);
    rails.second.push_back(P - n * h);
  }
  return rails;
}

std::vector<Block> path(const std::vector<Pt>& line, const Params& raw) {
  if (line.size() < 2 || !(run::length(line) >= kShortestLine)) return {};
  const Params params = finite_lengths(raw);
  const auto [ul, ur] = centre_rails(line, params, false, kUnderlayStep, 0.0);
  auto underlay = underlay::column(ul, ur, line, params);
  const double step = std::max(params.spacing * 0.5, kSmallestStep);
  const auto [cl, cr] = centre_rails(line, params, true, step, 0.0);
  const auto [tl, tr] = close_corner_gaps(cl, cr, step);
  return finish(std::move(underlay), tl, tr, params);
}

std::vector<Block> column_synced(const std::vector<Pt>& left, const std::vector<Pt>& right,
                                 const std::vector<SyncPair>& syncs, const Params& raw,
                                 design::params::Style style) {
  const Params params = finite_lengths(raw);
  const bool zigzag = style == design::params::Style::Zigzag;
  const double step = zigzag ? std::max(params.spacing, kZigzagStep) : std::max(params.spacing * 0.5, kSmallestStep);
  Rails top = match_rails_synced(left, right, syncs, step);
  compensate_pairs(top, params);
  std::vector<Block> underlay;
  if (!zigzag) {
    const Rails under = match_rails_synced(left, right, syncs, kUnderlayStep);
    underlay = underlay::column(under.first, under.second, midpoints(under), params);
  }
  return finish(std::move(underlay), top.first, top.second, params);
}

Rails match_rails_synced(const std::vector<Pt>& left, const std::vector<Pt>& right,
                         const std::vector<SyncPair>& syncs, double step) {
  Rails out;
  if (left.size() < 2 || right.size() < 2) return out;
  const Arc la(left), ra(right);
  const double Ll = la.total(), Lr = ra.total();
  if (!std::isfinite(Ll) || !std::isfinite(Lr)) return out;
  // The step grows where the rails would otherwise need more pairs than the
  // engine's stitch cap.
  const double s = std::max({finite_or(step, 0.0), kSmallestStep, (Ll + Lr) / kMaxPieces});
  std::vector<SyncPair> anchors{{0.0, 0.0}};
  for (const auto& [l, r] : syncs) {
    if (l > kSyncEps && l < Ll - kSyncEps && r > kSyncEps && r < Lr - kSyncEps) anchors.emplace_back(l, r);
  }
  anchors.emplace_back(Ll, Lr);
  for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
    const auto [l0, r0] = anchors[a];
    const auto [l1, r1] = anchors[a + 1];
    const double kf = piece_count(std::max(l1 - l0, r1 - r0) / s);
    const auto k = static_cast<std::size_t>(kf);
    for (std::size_t j = a == 0 ? 0 : 1; j <= k; ++j) {
      const double f = static_cast<double>(j) / kf;
      out.first.push_back(la.at(l0 + (l1 - l0) * f));
      out.second.push_back(ra.at(r0 + (r1 - r0) * f));
    }
  }
  return out;
}

std::optional<Projection> project_forward(const std::vector<Pt>& rail, std::size_t first, Pt p, double window) {
  if (rail.size() < 2 || first >= rail.size() - 1) return std::nullopt;
  const auto starts = segment_starts(rail);
  const double a0 = starts[first];
  std::optional<Projection> best;
  double best_d = 0.0;
  for (std::size_t g = first; g + 1 < rail.size(); ++g) {
    if (g > first && !(starts[g] - a0 <= window)) break;
    const Pt a = rail[g], b = rail[g + 1];
    const Pt d = b - a;
    const double l2 = d.dot(d);
    const double t = l2 > 0.0 ? std::clamp((p - a).dot(d) / l2, 0.0, 1.0) : 0.0;
    const Pt q = a + d * t;
    const double dist = q.dist(p);
    if (!best || dist < best_d) {
      best = Projection{starts[g] + t * std::sqrt(l2), g};
      best_d = dist;
    }
  }
  return best;
}

std::vector<SyncPair> pair_sync(const std::vector<Pt>& left, const std::vector<Pt>& right,
                                const std::vector<std::pair<Pt, Pt>>& rungs) {
  std::vector<SyncPair> out;
  std::size_t gl = 0, gr = 0;
  for (const auto& [a, b] : rungs) {
    const double w = a.dist(b) + kRungWindow;
    const auto pl = project_forward(left, gl, a, w);
    const auto pr = project_forward(right, gr, b, w);
    if (!pl || !pr) continue;
    if (!out.empty() && !(pl->arc > out.back().first + kSyncEps && pr->arc > out.back().second + kSyncEps)) continue;
    out.emplace_back(pl->arc, pr->arc);
    gl = pl->segment;
    gr = pr->segment;
  }
  return out;
}

std::optional<double> crossing(const std::vector<Pt>& rail, const std::vector<Pt>& line) {
  if (rail.size() < 2 || line.size() < 2) return std::nullopt;
  // Ends of both segments count as on them, within rounding.
  constexpr double kLo = -1e-9, kHi = 1.000000001;
  double before = 0.0;
  for (std::size_t i = 0; i + 1 < rail.size(); ++i) {
    const Pt e = rail[i], d = rail[i + 1] - rail[i];
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
      const Pt a = line[j], r = line[j + 1] - line[j];
      const double den = d.cross(r);
      if (std::abs(den) < kTiny) continue;
      const double t = (a - e).cross(r) / den;
      const double u = (a - e).cross(d) / den;
      if (t >= kLo && t <= kHi && u >= kLo && u <= kHi) return before + std::clamp(t, 0.0, 1.0) * d.len();
    }
    before += d.len();
  }
  return std::nullopt;
}

std::vector<SyncPair> rung_sync(const std::vector<Pt>& left, const std::vector<Pt>& right,
                                const std::vector<std::vector<Pt>>& rungs) {
  std::vector<SyncPair> found;
  for (const auto& rung : rungs) {
    const auto l = crossing(left, rung);
    const auto r = crossing(right, rung);
    if (l && r) found.emplace_back(*l, *r);
  }
  std::stable_sort(found.begin(), found.end(), [](const SyncPair& a, const SyncPair& b) {
    return std::strong_order(a.first, b.first) < 0;
  });
  std::vector<SyncPair> out;
  for (const auto& p : found) {
    if (out.empty() || (p.first > out.back().first + kSyncEps && p.second > out.back().second + kSyncEps)) {
      out.push_back(p);
    }
  }
  return out;
}

std::vector<Pt> split_points(unsigned phase, Pt p, Pt q, double longest) {
  // Largest shift of a break, as a fraction of one sub-stitch.
  constexpr double kMaxShift = 0.3;
  const double d = p.dist(q);
  const double m = std::max(finite_or(longest, kSmallestSplit), kSmallestSplit);
  const double kf = piece_count(d / m);
  const auto k = static_cast<std::size_t>(kf);
  if (k < 2) return {};
  const double sigma = phase % 3 == 0 ? -1.0 : phase % 3 == 1 ? 1.0 : 0.0;
  const double o = sigma * std::min(std::max(m / d - 1.0 / kf, 0.0), kMaxShift / kf);
  std::vector<Pt> out;
  out.reserve(k - 1);
  for (std::size_t j = 1; j < k; ++j) {
    const double t = std::clamp(o + static_cast<double>(j) / kf, 0.0, 1.0);
    out.push_back(p + (q - p) * t);
  }
  return out;
}

std::vector<Pt> cap(Pt a, Pt b, Pt inward) {
  const double q = std::floor(a.dist(b) / kCapGap);
  const double sf = std::isfinite(q) ? std::clamp(q, 2.0, kMaxPieces) : 2.0;
  const auto S = static_cast<std::size_t>(sf);
  std::vector<Pt> out;
  out.reserve(2 * (S + 1));
  for (std::size_t j = 0; j <= S; ++j) {
    const Pt c = a + (b - a) * (static_cast<double>(j) / sf);
    const Pt g = c + inward * kCapDepth;
    if (j % 2 == 0) {
      out.push_back(c);
      out.push_back(g);
    } else {
      out.push_back(g);
      out.push_back(c);
    }
  }
  return out;
}

void orient(std::vector<Block>& blocks) {
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const auto& prev = blocks[i - 1].points;
    auto& b = blocks[i];
    if (prev.empty() || !b.reversible || b.closed || b.points.size() < 2) continue;
    const Pt end = prev.back();
    if (b.points.back().dist(end) < b.points.front().dist(end)) std::reverse(b.points.begin(), b.points.end());
  }
}

std::vector<Block> finish(std::vector<Block> underlay, const std::vector<Pt>& all_left,
                          const std::vector<Pt>& all_right, const Params& raw) {
  const Params params = finite_lengths(raw);
  const Rails pairs = within_stitch_cap(all_left, all_right, std::max(params.max_len, kMinMaxLen));
  const auto& [left, right] = pairs;
  const std::size_t m = left.size();
  auto top = split_wide(zigzag_candidates(left, right, m, params), params.max_len);
  std::vector<Block> out = std::move(underlay);
  if (!params.foam) {
    out.push_back(Block{.points = std::move(top), .reversible = true});
    orient(out);
    return out;
  }
  orient(out);
  if (m < 2) {
    Block b{.points = std::move(top), .reversible = true};
    b.stop = kFoamStop;
    out.push_back(std::move(b));
    return out;
  }
  const std::size_t z = m - 1;
  Block start{.points = cap(left[0], right[0], unit_or_zero((left[1] + right[1]) - (left[0] + right[0]))),
              .stage = Stage::FoamCap};
  start.stop = kFoamStop;
  Block end{.points = cap(left[z], right[z], unit_or_zero((left[z - 1] + right[z - 1]) - (left[z] + right[z]))),
            .stage = Stage::FoamCap};
  out.push_back(std::move(start));
  out.push_back(Block{.points = std::move(top)});
  out.push_back(std::move(end));
  return out;
}

}  // namespace stitch::satin
