#include "stitch/satin.hpp"

#include <algorithm>
#include <cmath>

#include "stitch/pieces.hpp"
#include "stitch/run.hpp"

namespace stitch::satin {
namespace {

using geom::Pt;

Pt unit_or_zero(Pt d) {
  double l = d.len();
  return l < 1e-12 ? Pt{} : d / l;
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Shortest piece a stitch is split into; a smaller or broken limit would ask
// for unbounded numbers of points.
constexpr double kSmallestSplit = 0.05;

}  // namespace

Rails centre_rails(const std::vector<Pt>& line, const design::params::Params& params, bool compensate,
                   double step, double inset) {
  Rails rails;
  if (line.size() < 2) return rails;
  const double T = run::length(line);
  if (!(T >= 1e-6)) return rails;
  const bool closed = line.size() > 2 && line.front().dist(line.back()) <= 1e-6;
  auto at = [&](double s) {
    if (closed) {
      s = std::fmod(s, T);
      if (s < 0) s += T;
    } else {
      s = std::clamp(s, 0.0, T);
    }
    auto [p, t] = geom::sample_polyline(line, s);
    (void)t;
    return p;
  };
  const bool miter = params.corner == design::params::Corner::Miter;
  const double look = miter ? 0.15 : 0.6;
  const double kf = piece_count(T / std::max(step, 0.05));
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
    const Pt t = sum.len() < 1e-12 ? u_in : sum / sum.len();
    const Pt n{-t.y, t.x};
    const double f = miter ? std::min(1.0 / std::max(u_in.dot(t), 0.5), 2.0) : 1.0;
    const double h = std::max(w / 2.0 + c - inset, 0.05) * f;
    rails.first.push_back(P + n * h);
    rails.second.push_back(P - n * h);
  }
  return rails;
}

std::vector<Block> path(const std::vector<Pt>&, const design::params::Params&) { return {}; }

std::vector<Block> column_synced(const std::vector<Pt>&, const std::vector<Pt>&, const std::vector<SyncPair>&,
                                 const design::params::Params&, design::params::Style) {
  return {};
}

std::vector<SyncPair> pair_sync(const std::vector<Pt>&, const std::vector<Pt>&,
                                const std::vector<std::pair<Pt, Pt>>&) {
  return {};
}

std::vector<SyncPair> rung_sync(const std::vector<Pt>&, const std::vector<Pt>&,
                                const std::vector<std::vector<Pt>>&) {
  return {};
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

}  // namespace stitch::satin
