// Motif fill: rows of a repeating curve cut to the area, sewn back and forth.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "polyops/polyops.hpp"
#include "stitch/fill_frame.hpp"
#include "stitch/run.hpp"
#include "stitch/textures.hpp"
#include "stitch/textures_join.hpp"

namespace stitch::textures {
namespace {

using design::params::MotifKind;
using geom::Pt;

// Row spacing and repeat length are never below this (mm).
constexpr double kMinSize = 1.0;
constexpr double kMinStep = 0.5;
constexpr double kMinStitch = 0.3;
constexpr double kMaxStitch = 12.0;
// Crest to trough the curve spans 0.9 of a row, so diamonds of neighbouring
// rows stay a tenth of a row apart.
constexpr double kAmplitude = 0.45;
constexpr int kSamplesPerRepeat = 16;
// Pieces within max(kJoinRows rows, kJoinSteps steps) are sewn without a break.
constexpr double kJoinRows = 2.0;
constexpr double kJoinSteps = 1.2;
// Curve samples of a whole fill; larger areas get proportionally larger rows
// and repeats so that the work stays bounded.
constexpr double kMaxSamples = 4e6;

double at_least(double v, double floor) { return std::isfinite(v) ? std::max(v, floor) : floor; }

double triangle(double b) { return 4.0 * std::abs(b - std::floor(b + 0.5)) - 1.0; }

// The curve's value at b repeats along the row, in −1 … 1.
double curve(MotifKind kind, double b) {
  switch (kind) {
    case MotifKind::Wave:
      return std::sin(2.0 * std::numbers::pi * b);
    case MotifKind::Zigzag:
    case MotifKind::Diamond:
      return triangle(b);
    case MotifKind::Scallop:
      return 2.0 * std::abs(std::sin(std::numbers::pi * b)) - 1.0;
  }
  return 0.0;
}

}  // namespace

Paths motif(const geom::RingSet& rings, const design::params::Params& params) {
  const fill::Frame frame(fill::radians(params.angle));
  geom::BBox box;
  for (const auto& r : rings) {
    for (const Pt& p : r) box.extend(frame.turn(p));
  }
  if (box.is_empty()) return {};

  double k_row = at_least(params.spacing, kMinSize);
  double repeat = at_least(params.motif_scale, kMinSize);
  const double samples = ((box.height() + 2.0 * k_row) / k_row + 1.0) *
                         ((box.width() + 2.0 * repeat) / (repeat / kSamplesPerRepeat) + 1.0);
  if (samples > kMaxSamples) {
    const double grow = std::sqrt(samples / kMaxSamples);
    k_row *= grow;
    repeat *= grow;
  }
  const double amp = kAmplitude * k_row;
  const double rows = std::ceil((box.height() + 2.0 * k_row) / k_row);
  const double count = std::ceil((box.width() + 2.0 * repeat) / (repeat / kSamplesPerRepeat));
  const std::vector<double> phases =
      params.motif == MotifKind::Diamond ? std::vector<double>{0.0, 0.5} : std::vector<double>{0.0};

  std::vector<std::vector<geom::Polyline>> kept;
  double total = 0.0;
  for (double n = 0; n <= rows; n += 1.0) {
    const double y = box.min_y - k_row + n * k_row;
    for (double phase : phases) {
      std::vector<Pt> line;
      line.reserve(static_cast<std::size_t>(count) + 1);
      for (double i = 0; i <= count; i += 1.0) {
        const double x = box.min_x - repeat + i * repeat / kSamplesPerRepeat;
        line.push_back(frame.back({x, y + amp * curve(params.motif, phase + x / repeat)}));
      }
      auto pieces = polyops::clip_polyline(line, rings);
      if (pieces.empty()) continue;
      total += total_length(pieces);
      kept.push_back(std::move(pieces));
    }
  }

  const double step = bounded_step(at_least(params.stitch_len, kMinStep), total);
  Paths runs;
  for (std::size_t r = 0; r < kept.size(); ++r) {
    auto& pieces = kept[r];
    if (r % 2 == 1) {
      std::ranges::reverse(pieces);
      for (auto& p : pieces) std::ranges::reverse(p);
    }
    for (const auto& p : pieces) {
      auto run = run::run_stitch(p, step);
      if (run.size() > 1) runs.push_back(std::move(run));
    }
  }
  Paths out;
  const double min_len = at_least(params.min_len, kMinStitch);
  for (const auto& path : join(std::move(runs), std::max(kJoinRows * k_row, kJoinSteps * step))) {
    auto limited = run::limit(path, min_len, kMaxStitch);
    if (limited.size() > 1) out.push_back(std::move(limited));
  }
  return out;
}

}  // namespace stitch::textures
