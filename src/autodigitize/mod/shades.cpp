// Shade pieces: a highlight or shadow inside a blob, matched to a detected
// colour that merely is nearest to it, takes the colour of the blob it shades.
#include <algorithm>
#include <cmath>
#include <vector>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"

namespace autodigitize::work {
namespace {

using color::Oklab;
using raster::NO_LABEL;

// A piece whose mean colour lies farther than this (CIEDE2000) from its
// detected colour is not of that colour: quantising merges colours closer
// than 7, so a colour of its own would have stayed within it.
constexpr double FOREIGN_DE = 7.0;
// A crossing is sharp when the artwork's colours this many pixels out on
// either side differ by at least this share of the two pieces' mean colours'
// distance: two pixels reach past anti-aliasing, and a highlight's shading
// changes far less over the five pixels this spans.
constexpr std::size_t SHARP_REACH = 2;
constexpr float SHARP_SHARE = 0.5f;
// The shading runs on into a neighbour along at least a quarter of the
// piece's edge: a highlight fades into its blob along one side or more, a
// mark that only touches a smooth patch at a corner does not.
constexpr std::size_t SMOOTH_EDGE_DIV = 4;
// Folding joins pieces into larger ones whose edges are measured afresh; a
// second pass takes what the first one's joins make plain, a third is a margin.
constexpr int SHADE_PASSES = 3;

Oklab mean_colour(const std::vector<std::uint32_t>& pixels, const std::vector<Oklab>& image) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (const std::uint32_t p : pixels)
    for (int c = 0; c < 3; ++c) sum[c] += image[p][c];
  const double n = static_cast<double>(std::max<std::size_t>(pixels.size(), 1));
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
}

// The edge of one piece with one neighbouring piece: crossings, and how many are sharp.
struct Edge {
  std::size_t crossings = 0;
  std::size_t sharp = 0;
};

// Whether the crossing from pixel `first` to the next pixel along an axis
// (`unit` apart in the image, `first` at position `at` of `size`) is a sharp
// edge between pieces of mean colours a and b.
bool sharp_crossing(const std::vector<Oklab>& image, std::size_t first, std::size_t at, std::size_t size,
                    std::size_t unit, const Oklab& a, const Oklab& b) {
  const std::size_t back = std::min(at, SHARP_REACH), ahead = std::min(size - 1 - (at + 1), SHARP_REACH);
  const float across = oklab_distance(image[first - back * unit], image[first + unit + ahead * unit]);
  return across >= SHARP_SHARE * oklab_distance(a, b);
}

// What one pass knows of a piece.
struct Piece {
  Oklab mean{};
  bool enclosed = true;  // touches neither the image border nor unlabelled pixels
  bool foreign = false;  // its mean colour lies off its detected colour
};

// The neighbour a foreign, enclosed piece folds into: of the pieces its
// shading runs on into, one keeping its own colour before a foreign one, then
// the one along the most smooth crossings; none without one.
std::optional<std::uint32_t> shaded_blob(std::uint32_t k, const raster::Components& comps,
                                         const std::vector<Piece>& pieces, const std::vector<Oklab>& image) {
  const std::size_t W = comps.ids.w, H = comps.ids.h;
  std::vector<std::pair<std::uint32_t, Edge>> edges;
  std::size_t boundary = 0;
  // The crossing between pixel `first` at position `at` along an axis and the next one along it.
  const auto cross = [&](std::size_t first, std::size_t at, std::size_t size, std::size_t unit) {
    const std::size_t second = first + unit;
    const std::uint32_t a = comps.ids.data[first], b = comps.ids.data[second];
    const std::uint32_t other = a == k ? b : a;
    if (other == k || other == raster::NO_COMPONENT) return;
    ++boundary;
    auto it = std::find_if(edges.begin(), edges.end(), [&](const auto& e) { return e.first == other; });
    if (it == edges.end()) it = edges.insert(edges.end(), {other, Edge{}});
    ++it->second.crossings;
    if (sharp_crossing(image, first, at, size, unit, pieces[k].mean, pieces[other].mean)) ++it->second.sharp;
  };
  for (const std::uint32_t p : comps.pixels[k]) {
    const std::size_t x = p % W, y = p / W;
    if (x > 0) cross(p - 1, x - 1, W, 1);
    if (x + 1 < W) cross(p, x, W, 1);
    if (y > 0) cross(p - W, y - 1, H, W);
    if (y + 1 < H) cross(p, y, H, W);
  }
  std::optional<std::uint32_t> best;
  std::pair<bool, std::size_t> best_rank{false, 0};
  for (const auto& [other, e] : edges) {
    const std::size_t smooth = e.crossings - e.sharp;
    const bool runs_on = smooth > e.sharp && smooth * SMOOTH_EDGE_DIV >= boundary;
    if (!runs_on) continue;
    const std::pair<bool, std::size_t> rank{!pieces[other].foreign, smooth};
    if (!best || rank > best_rank) {
      best = other;
      best_rank = rank;
    }
  }
  return best;
}

std::vector<Piece> pieces_of(const Work& w, const raster::Components& comps) {
  const std::size_t W = comps.ids.w, H = comps.ids.h;
  std::vector<Piece> out(comps.pixels.size());
  for (std::size_t k = 0; k < comps.pixels.size(); ++k) {
    out[k].mean = mean_colour(comps.pixels[k], w.colour);
    const std::uint16_t own = w.labels.data[comps.pixels[k].front()];
    out[k].foreign = own < w.swatches.size() && de_between(out[k].mean, w.swatches[own].lab) > FOREIGN_DE;
    for (const std::uint32_t p : comps.pixels[k]) {
      const std::size_t x = p % W, y = p / W;
      const bool border = x == 0 || y == 0 || x + 1 == W || y + 1 == H;
      const bool none = !border && (w.labels.data[p - 1] == NO_LABEL || w.labels.data[p + 1] == NO_LABEL ||
                                    w.labels.data[p - W] == NO_LABEL || w.labels.data[p + W] == NO_LABEL);
      if (border || none) {
        out[k].enclosed = false;
        break;
      }
    }
  }
  return out;
}

// The piece whose colour piece k takes: along the folds until a piece that
// keeps its own colour; none when k keeps its own or the folds run in a circle
// (bands that only shade each other).
std::optional<std::uint32_t> fold_target(std::uint32_t k, const std::vector<std::optional<std::uint32_t>>& into) {
  std::optional<std::uint32_t> at = into[k];
  for (std::size_t steps = 0; at && into[*at]; ++steps) {
    if (steps == into.size()) return std::nullopt;
    at = into[*at];
  }
  return at;
}

// One pass; whether a piece changed colour.
bool fold_pass(Work& w) {
  const raster::Components comps = raster::components(w.labels, false, on_shared_pool);
  const std::vector<Piece> pieces = pieces_of(w, comps);
  std::vector<std::optional<std::uint32_t>> into(comps.pixels.size());
  for (std::size_t k = 0; k < comps.pixels.size(); ++k) {
    if (!pieces[k].enclosed || !pieces[k].foreign) continue;
    into[k] = shaded_blob(static_cast<std::uint32_t>(k), comps, pieces, w.colour);
  }
  // Every target is found before any piece changes, so the pass does not depend on the order of the pieces.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> folds;
  for (std::uint32_t k = 0; k < into.size(); ++k)
    if (const auto target = fold_target(k, into)) folds.emplace_back(k, w.labels.data[comps.pixels[*target].front()]);
  for (const auto& [k, colour] : folds)
    for (const std::uint32_t p : comps.pixels[k]) w.labels.data[p] = colour;
  return !folds.empty();
}

}  // namespace

void fold_shades(Work& w) {
  if (w.labels.empty() || w.colour.size() != w.labels.data.size()) return;
  for (int pass = 0; pass < SHADE_PASSES; ++pass)
    if (!fold_pass(w)) return;
}

}  // namespace autodigitize::work
