#include "stitch/underlay.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "polyops/polyops.hpp"
#include "stitch/branch.hpp"
#include "stitch/fill.hpp"
#include "stitch/types/pieces.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"

namespace stitch::underlay {
namespace {

using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using geom::Pt;

// An inset rail pair keeps at least twice this apart, so the edge passes
// never cross over the centre.
constexpr double kInsetGap = 0.05;

// Both rails moved toward each other by the layer's inset.
satin::Rails inset_rails(const std::vector<Pt>& left, const std::vector<Pt>& right, double inset) {
  satin::Rails out;
  const std::size_t n = std::min(left.size(), right.size());
  out.first.reserve(n);
  out.second.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Pt d = right[i] - left[i];
    const double len = d.len();
    const double v = std::max(std::min(inset, len / 2.0 - kInsetGap), 0.0);
    const Pt u = len < 1e-12 ? Pt{} : d / len;
    out.first.push_back(left[i] + u * v);
    out.second.push_back(right[i] - u * v);
  }
  return out;
}

// One loop: along the left rail, then back along the right.
std::vector<Pt> edge_loop(const satin::Rails& r, double len) {
  if (r.first.size() < 2) return {};
  std::vector<Pt> loop = r.first;
  loop.insert(loop.end(), r.second.rbegin(), r.second.rend());
  return run::run_stitch(loop, len);
}

// Every h-th pair, alternately on the left and the right rail, where h is the
// layer's spacing on the 0.5 mm pair grid.
std::vector<Pt> zigzag(const satin::Rails& r, double spacing) {
  const std::size_t n = r.first.size();
  const double hf = std::clamp(std::round(spacing * 2.0), 1.0, static_cast<double>(std::max<std::size_t>(n, 1)));
  const auto h = static_cast<std::size_t>(std::isfinite(hf) ? hf : 1.0);
  std::vector<Pt> out;
  for (std::size_t k = 0; k * h < n; ++k) out.push_back(k % 2 == 0 ? r.first[k * h] : r.second[k * h]);
  return out;
}

std::vector<Pt> layer_points(const UnderlayLayer& layer, const std::vector<Pt>& left, const std::vector<Pt>& right,
                             const std::vector<Pt>& centre) {
  switch (layer.kind) {
    case UnderlayKind::Center:
      return run::run_stitch(centre, layer.stitch_len);
    case UnderlayKind::Edge:
      return edge_loop(inset_rails(left, right, layer.inset), layer.stitch_len);
    case UnderlayKind::Zigzag:
      return zigzag(inset_rails(left, right, layer.inset), layer.spacing);
    case UnderlayKind::Fill:
      return {};  // a fill layer has no meaning under a column
  }
  return {};
}

// Scan rows of a centre walk are never further apart than this, so the walk
// follows the shape closely.
constexpr double kCentreScanMax = 1.0;

// The row fills of an area underlay sew with the base parameters, but the
// layer's stitch length and the object's longest stitch.
design::params::Params row_params(const UnderlayLayer& layer, double max_len) {
  design::params::Params p;
  p.stitch_len = layer.stitch_len;
  p.max_len = max_len;
  return p;
}

// The stitch lists of one area layer over its working rings.
std::vector<std::vector<Pt>> area_layer(const UnderlayLayer& layer, const geom::RingSet& rings, double angle,
                                        double max_len) {
  const double a = angle + layer.angle;
  const fill::Rows rows{fill::Rows::Even{layer.spacing}};
  switch (layer.kind) {
    case UnderlayKind::Center:
      return fill::centre_walks(rings, a, std::min(layer.spacing, kCentreScanMax), layer.stitch_len);
    case UnderlayKind::Edge: {
      std::vector<std::vector<Pt>> out;
      for (const auto& r : rings) {
        if (r.empty()) continue;
        auto loop = r;
        loop.push_back(r.front());
        out.push_back(run::run_stitch(loop, layer.stitch_len));
      }
      return out;
    }
    case UnderlayKind::Zigzag:
      return fill::satin(rings, row_params(layer, max_len), rows, a, 0.0);
    case UnderlayKind::Fill:
      return fill::tatami(rings, row_params(layer, max_len), rows, a, 0.0);
  }
  return {};
}

}  // namespace

std::vector<Block> area(const geom::RingSet& rings, const design::params::Params& raw, std::size_t budget) {
  const auto params = satin::finite_lengths(raw);
  const double angle = std::isfinite(params.angle) ? params.angle : 0.0;
  std::vector<Block> out;
  std::size_t points = 0;
  // The moved region regrouped once for every inset layer that is not remembered.
  std::optional<std::vector<polyops::Shape>> norm;
  const auto shrink_by = [&norm](double inset) {
    return [&norm, inset](const geom::RingSet& moved) {
      if (!norm) norm = polyops::shapes(moved);
      return polyops::offset(*norm, -inset);
    };
  };
  for (const auto& layer : params.underlay) {
    // Past the budget no plan can hold the object: no further layer is made.
    if (points > budget) break;
    // Insets are remembered: a copy of the shape elsewhere, or the object made
    // again with its shape unchanged, is not shrunk again. An inset that leaves nothing skips the layer.
    const std::shared_ptr<const geom::RingSet> inset =
        layer.inset > 0.0 ? branch::offset_exact_cached(rings, -layer.inset, shrink_by(layer.inset)) : nullptr;
    const geom::RingSet& working = inset ? *inset : rings;
    if (working.empty()) continue;
    for (auto& pts : area_layer(layer, working, angle, params.max_len)) {
      if (pts.size() < 2) continue;
      points += pts.size();
      out.push_back(Block{.points = std::move(pts),
                          .reversible = true,
                          .closed = layer.kind == UnderlayKind::Edge,
                          .stage = Stage::Underlay});
    }
  }
  satin::orient(out);
  return out;
}

std::vector<Block> column(const std::vector<Pt>& left, const std::vector<Pt>& right, const std::vector<Pt>& centre,
                          const design::params::Params& raw, std::size_t budget) {
  const auto params = satin::finite_lengths(raw);
  std::vector<Block> out;
  std::size_t points = 0;
  for (const auto& layer : params.underlay) {
    if (points > budget) break;
    auto pts = layer_points(layer, left, right, centre);
    points += pts.size();
    if (pts.size() > 1) out.push_back(Block{.points = std::move(pts), .reversible = true, .stage = Stage::Underlay});
  }
  satin::orient(out);
  return out;
}

}  // namespace stitch::underlay
