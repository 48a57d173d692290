// Colour error against the artwork: sewn and artwork colours averaged in
// linear light around the points of a 1 mm grid, compared in CIEDE2000.
// Both averages read the same ground, the design's area: the page around and
// inside the artwork is neither sewn colour nor artwork colour.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/bench/stamp.hpp"
#include "autodigitize/color/color.hpp"

namespace autodigitize::bench {

namespace {

namespace color = autodigitize::color;

using Linear = std::array<double, 3>;

// Coverage cells per mm (0.25 mm cells).
constexpr double CELLS_PER_MM = 4.0;
// Stitches cover cells within this many cells (0.2 mm).
constexpr double COVER_RADIUS_CELLS = 0.8;
// Sample points lie this far apart, mm, and average over this radius, mm.
constexpr double GRID_MM = 1.0;
constexpr double AVERAGE_RADIUS_MM = 1.0;
// The averaging radius in cells.
constexpr double AVERAGE_RADIUS_CELLS = AVERAGE_RADIUS_MM * CELLS_PER_MM;
// Artwork positions are stepped at a sixth of a millimetre, at least a pixel.
constexpr double ART_STEPS_PER_MM = 6.0;
// A point is scored only when stitches cover this share of its disc.
constexpr double MIN_COVER = 0.4;
constexpr std::uint8_t OPAQUE_ALPHA = 128;
// Most coverage cells: an artwork of a square metre; a taller one is not scored.
constexpr double MAX_CELLS = 16'000'000;
// sRGB transfer function constants.
constexpr double SRGB_LINEAR_KNEE = 0.04045;
constexpr double SRGB_ENCODED_KNEE = 0.0031308;
constexpr double SRGB_SLOPE = 12.92;
constexpr double SRGB_OFFSET = 0.055;
constexpr double SRGB_GAMMA = 2.4;

double to_linear(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= SRGB_LINEAR_KNEE ? v / SRGB_SLOPE : std::pow((v + SRGB_OFFSET) / (1.0 + SRGB_OFFSET), SRGB_GAMMA);
}

std::uint8_t from_linear(double v) {
  v = std::clamp(v, 0.0, 1.0);
  const double e = v <= SRGB_ENCODED_KNEE ? SRGB_SLOPE * v : (1.0 + SRGB_OFFSET) * std::pow(v, 1.0 / SRGB_GAMMA) - SRGB_OFFSET;
  return static_cast<std::uint8_t>(std::min(std::round(e * 255.0), 255.0));
}

struct LinearTable {
  std::array<double, 256> v{};
  LinearTable() {
    for (int i = 0; i < 256; ++i) v[std::size_t(i)] = to_linear(static_cast<std::uint8_t>(i));
  }
};

Linear linear(const LinearTable& t, const std::uint8_t* rgb) { return {t.v[rgb[0]], t.v[rgb[1]], t.v[rgb[2]]}; }

Rgb encoded(const Linear& sum, double n) {
  return {from_linear(sum[0] / n), from_linear(sum[1] / n), from_linear(sum[2] / n)};
}

struct Scene {
  const imageio::Image& art;
  const Truth* truth;
  double k = 0.0;       // artwork pixels per mm
  double W = 0.0, H = 0.0;  // artwork size, mm
  std::size_t nx = 0, ny = 0;
  std::vector<std::uint8_t> covered;  // per cell
  std::vector<Linear> cell_colour;
  std::vector<std::uint8_t> in_design;  // per cell: its centre lies on the design's area

  geom::Pt cell_of(geom::Pt p) const { return {(p.x + W / 2) * CELLS_PER_MM, (p.y + H / 2) * CELLS_PER_MM}; }

  bool inside(geom::Pt p) const {
    if (truth) {
      // Truth pixel centres lie on whole numbers: the pixel holding p is the rounded one.
      const geom::Pt t = truth->pixel_of(p);
      const double x = std::trunc(std::max(t.x + 0.5, 0.0)), y = std::trunc(std::max(t.y + 0.5, 0.0));
      if (!(x < double(truth->w) && y < double(truth->h))) return false;
      return truth->labels[std::size_t(y) * truth->w + std::size_t(x)] != NO_LABEL;
    }
    const double x = std::trunc(std::max((p.x + W / 2) * k, 0.0)), y = std::trunc(std::max((p.y + H / 2) * k, 0.0));
    if (!(x < double(art.width) && y < double(art.height))) return false;
    return art.rgba[4 * (std::size_t(y) * art.width + std::size_t(x)) + 3] >= OPAQUE_ALPHA;
  }
};

// Marks the cells whose centres lie on the design's area, the ground both averages read.
void mark_design(Scene& sc) {
  sc.in_design.assign(sc.nx * sc.ny, 0);
  for (std::size_t j = 0; j < sc.ny; ++j)
    for (std::size_t i = 0; i < sc.nx; ++i)
      sc.in_design[j * sc.nx + i] = sc.inside({(double(i) + 0.5) / CELLS_PER_MM - sc.W / 2,
                                               (double(j) + 0.5) / CELLS_PER_MM - sc.H / 2});
}

void cover(Scene& sc, const LinearTable& table, const stitch::Pattern& plan, geom::Pt offset) {
  sc.covered.assign(sc.nx * sc.ny, 0);
  sc.cell_colour.assign(sc.nx * sc.ny, Linear{});
  // Cell centres sit at half-cells; shifted by half a cell they fall on whole numbers.
  const geom::Pt half{0.5, 0.5};
  walk_segments(plan, offset, [&](std::size_t block, geom::Pt a, geom::Pt b) {
    if (block >= plan.colors.size()) return;
    const Linear c = linear(table, plan.colors[block].rgb.data());
    stamp(sc.cell_of(a) - half, sc.cell_of(b) - half, COVER_RADIUS_CELLS, sc.nx, sc.ny, [&](std::size_t i) {
      sc.covered[i] = 1;
      sc.cell_colour[i] = c;
    });
  });
}

// The sewn colour over the design's area around a point, or nothing when too
// little of that area is covered.
std::optional<Rgb> sewn_average(const Scene& sc, geom::Pt p) {
  const geom::Pt pc = sc.cell_of(p);
  const double x0 = std::max(std::floor(pc.x - AVERAGE_RADIUS_CELLS), 0.0);
  const double x1 = std::min(std::ceil(pc.x + AVERAGE_RADIUS_CELLS), double(sc.nx));
  const double y0 = std::max(std::floor(pc.y - AVERAGE_RADIUS_CELLS), 0.0);
  const double y1 = std::min(std::ceil(pc.y + AVERAGE_RADIUS_CELLS), double(sc.ny));
  std::size_t total = 0, covered = 0;
  Linear sum{};
  for (double j = y0; j < y1; j += 1.0) {
    for (double i = x0; i < x1; i += 1.0) {
      if (std::hypot(i + 0.5 - pc.x, j + 0.5 - pc.y) > AVERAGE_RADIUS_CELLS) continue;
      const std::size_t cell = std::size_t(j) * sc.nx + std::size_t(i);
      if (!sc.in_design[cell]) continue;
      ++total;
      if (!sc.covered[cell]) continue;
      ++covered;
      for (int ch = 0; ch < 3; ++ch) sum[std::size_t(ch)] += sc.cell_colour[cell][std::size_t(ch)];
    }
  }
  if (covered == 0 || double(covered) < MIN_COVER * double(std::max<std::size_t>(total, 1))) return std::nullopt;
  return encoded(sum, double(covered));
}

std::optional<Rgb> art_average(const Scene& sc, const LinearTable& table, geom::Pt p) {
  const double step = std::max(sc.k / ART_STEPS_PER_MM, 1.0);
  const double u0 = (p.x - AVERAGE_RADIUS_MM + sc.W / 2) * sc.k, u1 = (p.x + AVERAGE_RADIUS_MM + sc.W / 2) * sc.k;
  const double v0 = (p.y - AVERAGE_RADIUS_MM + sc.H / 2) * sc.k, v1 = (p.y + AVERAGE_RADIUS_MM + sc.H / 2) * sc.k;
  std::size_t n = 0;
  Linear sum{};
  for (double v = v0; v <= v1; v += step) {
    for (double u = u0; u <= u1; u += step) {
      if (u < 0 || v < 0 || !(u < double(sc.art.width) && v < double(sc.art.height))) continue;
      const geom::Pt q{u / sc.k - sc.W / 2, v / sc.k - sc.H / 2};
      if (q.dist(p) > AVERAGE_RADIUS_MM || !sc.inside(q)) continue;
      const Linear c = linear(table, &sc.art.rgba[4 * (std::size_t(v) * sc.art.width + std::size_t(u))]);
      for (int ch = 0; ch < 3; ++ch) sum[std::size_t(ch)] += c[std::size_t(ch)];
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return encoded(sum, double(n));
}

}  // namespace

std::optional<double> art_colour_error(const imageio::Image& artwork, const stitch::Pattern& plan, const Truth* truth,
                                       double width_mm, double dx, double dy) {
  // The width sizes the cell grid: refuse what would make it absurd.
  if (!usable_width(width_mm) || artwork.width == 0 || artwork.height == 0 ||
      artwork.rgba.size() < std::size_t{artwork.width} * artwork.height * 4)
    return std::nullopt;
  if (truth && (truth->w == 0 || truth->h == 0 || !(truth->px_per_mm > 0.0) ||
                truth->labels.size() != std::size_t{truth->w} * truth->h))
    truth = nullptr;
  static const LinearTable table;
  Scene sc{artwork, truth, 0.0, 0.0, 0.0, 0, 0, {}, {}, {}};
  sc.k = double(artwork.width) / width_mm;
  sc.W = double(artwork.width) / sc.k;
  sc.H = double(artwork.height) / sc.k;
  sc.nx = static_cast<std::size_t>(std::ceil(CELLS_PER_MM * sc.W));
  sc.ny = static_cast<std::size_t>(std::ceil(CELLS_PER_MM * sc.H));
  if (double(sc.nx) * double(sc.ny) > MAX_CELLS) return std::nullopt;
  mark_design(sc);
  cover(sc, table, plan, {dx, dy});
  double sum = 0.0;
  std::size_t scored = 0;
  for (std::size_t j = 0; -sc.H / 2 + GRID_MM / 2 + double(j) * GRID_MM < sc.H / 2; ++j) {
    for (std::size_t i = 0; -sc.W / 2 + GRID_MM / 2 + double(i) * GRID_MM < sc.W / 2; ++i) {
      const geom::Pt p{-sc.W / 2 + GRID_MM / 2 + double(i) * GRID_MM, -sc.H / 2 + GRID_MM / 2 + double(j) * GRID_MM};
      if (!sc.inside(p)) continue;
      const auto sewn = sewn_average(sc, p);
      if (!sewn) continue;
      const auto art = art_average(sc, table, p);
      if (!art) continue;
      sum += color::ciede2000(color::cielab(*art), color::cielab(*sewn));
      ++scored;
    }
  }
  if (scored == 0) return std::nullopt;
  return sum / double(scored);
}

}  // namespace autodigitize::bench
