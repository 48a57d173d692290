// Stipple fill: a maze dug through a grid of cells inside the area by a
// seeded depth-first search, sewn along the outline of its corridors.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "polyops/polyops.hpp"
#include "stitch/run.hpp"
#include "stitch/textures.hpp"
#include "stitch/types/types.hpp"

namespace stitch::textures {
namespace {

using geom::Pt;

// Neighbouring passes of the meander are never closer than this (mm).
constexpr double kMinLoop = 0.5;

// xorshift64*: seeded by the golden-ratio multiple of the seed, never 0.
class Random {
 public:
  explicit Random(std::uint64_t seed) : x_((seed * 0x9E3779B97F4A7C15ULL) | 1ULL) {}
  std::uint64_t next() {
    x_ ^= x_ >> 12;
    x_ ^= x_ << 25;
    x_ ^= x_ >> 27;
    return x_ * 0x2545F4914F6CDD1DULL;
  }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t x_;
};

struct Grid {
  std::size_t t = 0, v = 0;  // cells across and down
  double f = 0.0;            // loop size; cells are 2f apart
  Pt origin;                 // centre of cell (0, 0)

  std::size_t nodes_x() const { return 2 * t + 1; }
  std::size_t nodes_y() const { return 2 * v + 1; }
  std::size_t node(std::size_t i, std::size_t j) const { return i + nodes_x() * j; }
  Pt corner(std::size_t i, std::size_t j) const {
    return origin - Pt{1.5 * f, 1.5 * f} + Pt{static_cast<double>(i), static_cast<double>(j)} * f;
  }
};

// Cells whose centre lies inside the rings, row by row: the even-odd ray test
// of every centre of a row against the row's crossings.
std::vector<char> inside_cells(const Grid& g, const geom::RingSet& rings) {
  std::vector<char> inside(g.t * g.v, 0);
  std::vector<double> xs;
  for (std::size_t y = 0; y < g.v; ++y) {
    const double py = g.origin.y + static_cast<double>(y) * 2.0 * g.f;
    xs.clear();
    for (const auto& ring : rings) {
      const std::size_t n = ring.size();
      if (n < 3) continue;
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Pt a = ring[i], b = ring[j];
        if ((py < a.y) != (py < b.y)) xs.push_back(a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::ranges::sort(xs);
    for (std::size_t x = 0; x < g.t; ++x) {
      const double px = g.origin.x + static_cast<double>(x) * 2.0 * g.f;
      // Crossings to the right of the centre flip the parity.
      const auto right = xs.end() - std::ranges::upper_bound(xs, px);
      inside[x + g.t * y] = static_cast<char>(right % 2);
    }
  }
  return inside;
}

// Digs a spanning tree through every connected group of inside cells.
std::vector<char> dig(const Grid& g, const std::vector<char>& inside, Random& rng) {
  std::vector<char> dug(g.nodes_x() * g.nodes_y(), 0);
  std::vector<char> visited(g.t * g.v, 0);
  std::vector<std::size_t> stack;
  std::size_t cand[4];
  for (std::size_t start = 0; start < g.t * g.v; ++start) {
    if (!inside[start] || visited[start]) continue;
    visited[start] = 1;
    dug[g.node(2 * (start % g.t) + 1, 2 * (start / g.t) + 1)] = 1;
    stack.assign(1, start);
    while (!stack.empty()) {
      const std::size_t c = stack.back();
      const std::size_t x = c % g.t, y = c / g.t;
      std::size_t n = 0;
      const auto consider = [&](bool in_grid, std::size_t nx, std::size_t ny) {
        if (!in_grid) return;
        const std::size_t k = nx + g.t * ny;
        if (inside[k] && !visited[k]) cand[n++] = k;
      };
      consider(x + 1 < g.t, x + 1, y);
      consider(x > 0, x - 1, y);
      consider(y + 1 < g.v, x, y + 1);
      consider(y > 0, x, y - 1);
      if (n == 0) {
        stack.pop_back();
        continue;
      }
      const std::size_t k = cand[rng.pick(n)];
      const std::size_t kx = k % g.t, ky = k / g.t;
      visited[k] = 1;
      dug[g.node(x + kx + 1, y + ky + 1)] = 1;
      dug[g.node(2 * kx + 1, 2 * ky + 1)] = 1;
      stack.push_back(k);
    }
  }
  return dug;
}

// Corner loops around the dug regions, traced from start corners in order of
// column, then row. Corners are numbered i + (2t + 2)·j.
std::vector<std::vector<std::size_t>> loops(const Grid& g, const std::vector<char>& dug) {
  const std::size_t cx = g.nodes_x() + 1, cy = g.nodes_y() + 1;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next(cx * cy, kNone);
  const auto is_dug = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    if (i < 0 || j < 0 || i >= static_cast<std::ptrdiff_t>(g.nodes_x()) ||
        j >= static_cast<std::ptrdiff_t>(g.nodes_y())) {
      return false;
    }
    return dug[g.node(static_cast<std::size_t>(i), static_cast<std::size_t>(j))] != 0;
  };
  const auto c = [cx](std::size_t i, std::size_t j) { return i + cx * j; };
  for (std::size_t j = 0; j < g.nodes_y(); ++j) {
    for (std::size_t i = 0; i < g.nodes_x(); ++i) {
      if (!dug[g.node(i, j)]) continue;
      const auto si = static_cast<std::ptrdiff_t>(i), sj = static_cast<std::ptrdiff_t>(j);
      if (!is_dug(si, sj - 1)) next[c(i, j)] = c(i + 1, j);
      if (!is_dug(si + 1, sj)) next[c(i + 1, j)] = c(i + 1, j + 1);
      if (!is_dug(si, sj + 1)) next[c(i + 1, j + 1)] = c(i, j + 1);
      if (!is_dug(si - 1, sj)) next[c(i, j + 1)] = c(i, j);
    }
  }
  std::vector<std::vector<std::size_t>> out;
  std::vector<char> passed(cx * cy, 0);
  for (std::size_t i = 0; i < cx; ++i) {
    for (std::size_t j = 0; j < cy; ++j) {
      std::size_t k = c(i, j);
      if (next[k] == kNone || passed[k]) continue;
      auto& loop = out.emplace_back();
      while (k != kNone && !passed[k]) {
        passed[k] = 1;
        loop.push_back(k);
        k = next[k];
      }
    }
  }
  return out;
}

// The loop's turning corners as points; straight-through corners are dropped.
geom::Ring turning_points(const Grid& g, const std::vector<std::size_t>& loop) {
  const std::size_t cx = g.nodes_x() + 1;
  const std::size_t n = loop.size();
  geom::Ring ring;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t a = loop[(k + n - 1) % n], b = loop[k], c = loop[(k + 1) % n];
    const bool straight = a % cx + c % cx == 2 * (b % cx) && a / cx + c / cx == 2 * (b / cx);
    if (!straight) ring.push_back(g.corner(b % cx, b / cx));
  }
  return ring;
}

}  // namespace

Paths stipple(const geom::RingSet& rings, const design::params::Params& params) {
  const double f = std::isfinite(params.spacing) ? std::max(params.spacing, kMinLoop) : kMinLoop;
  geom::RingSet in_range;
  for (const auto& r : rings) {
    auto& o = in_range.emplace_back();
    for (const Pt& p : r) o.push_back(within_range(p));
  }
  const geom::RingSet shrunk = polyops::offset(in_range, -f / 2.0);
  geom::BBox box;
  for (const auto& r : shrunk) {
    for (const Pt& p : r) box.extend(p);
  }
  if (box.is_empty()) return {};

  const double cols = std::floor(box.width() / (2.0 * f)) + 1.0;
  const double rows = std::floor(box.height() / (2.0 * f)) + 1.0;
  if (!(cols * rows <= kMaxStippleCells)) return {};
  Grid g;
  g.t = static_cast<std::size_t>(cols);
  g.v = static_cast<std::size_t>(rows);
  g.f = f;
  g.origin = Pt{box.min_x, box.min_y} +
             (Pt{box.width(), box.height()} - Pt{cols - 1.0, rows - 1.0} * (2.0 * f)) / 2.0;

  Random rng(params.seed);
  const std::vector<char> dug = dig(g, inside_cells(g, shrunk), rng);
  Paths out;
  for (const auto& loop : loops(g, dug)) {
    geom::Ring ring = turning_points(g, loop);
    if (ring.size() < 3) continue;
    ring = geom::chaikin_ring(geom::chaikin_ring(ring));
    ring.push_back(ring.front());
    out.push_back(run::run_stitch(ring, params.stitch_len));
  }
  return out;
}

}  // namespace stitch::textures
