// Colour gradients: bands of one smooth gradient merged back into one colour,
// and the ramp of each region of such a colour.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <numeric>
#include <optional>
#include <utility>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"

namespace autodigitize {

namespace {

using color::Oklab;
using raster::NO_LABEL;

// Boundary distances kept per colour pair, and how many a pair needs.
constexpr std::size_t MAX_BOUNDARY_SAMPLES = 4000;
constexpr std::size_t MIN_BOUNDARY_SAMPLES = 20;
constexpr float MIN_PAIR_DISTANCE = 1e-4f;
constexpr float TINY_LEN2 = 1e-9f;
// Colours this far apart (CIEDE2000) are never one gradient.
constexpr double MAX_GRADIENT_DE = 20.0;
// Ramps: regions of at least 50 pixels, ends 3 % in from either side, at
// least CIEDE2000 6 apart.
constexpr std::size_t MIN_RAMP_PIXELS = 50;
constexpr std::size_t END_PERCENT = 3;
constexpr double MIN_RAMP_DE = 6.0;
constexpr double AXIS_START = 0.577;
constexpr int POWER_STEPS = 50;
constexpr double TINY = 1e-12;
constexpr double FLAT_DET = 1e-9;
// A satin wider than this with a ramp is sewn as a graded fill.
constexpr double SATIN_RAMP_MAX_MM = 2.0;

using work::de_between;
using work::oklab_distance;

std::size_t root_of(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The boundary between two colours: the colour steps between neighbouring
// pixels, and how many of its crossings are a sharp edge.
struct Boundary {
  std::vector<float> steps;
  std::size_t sharp = 0;
};

// Sharp edges: the artwork's own colours this many pixels out on either side
// of a crossing differ by at least this share of the two colours' distance.
// Two pixels reach past anti-aliasing; a band of a real gradient is far wider
// than the five pixels this spans, so its crossings change only a little.
constexpr std::size_t SHARP_REACH = 2;
constexpr float SHARP_SHARE = 0.5f;

// Boundary samples of every colour pair (a, b), a < b, at index a * n + b.
std::vector<Boundary> boundaries(const raster::Labels& labels, std::span<const color::Swatch> swatches,
                                 std::span<const Oklab> label_image, std::span<const Oklab> edge_image) {
  const std::size_t n = swatches.size(), W = labels.w, H = labels.h;
  std::vector<Boundary> boundary(n * n);
  // The crossing from pixel (x, y) to its right or lower neighbour.
  const auto sample = [&](std::size_t x, std::size_t y, bool down) {
    const std::size_t i = y * W + x, j = down ? i + W : i + 1;
    const std::uint16_t a = labels.data[i], b = labels.data[j];
    if (a == NO_LABEL || b == NO_LABEL || a == b || a >= n || b >= n) return;
    Boundary& bd = boundary[std::min(a, b) * n + std::max(a, b)];
    if (bd.steps.size() >= MAX_BOUNDARY_SAMPLES) return;
    bd.steps.push_back(oklab_distance(label_image[i], label_image[j]));
    const std::size_t at = down ? y : x, last = down ? H - 1 : W - 1;
    const std::size_t back = std::min(at, SHARP_REACH), ahead = std::min(last - (at + 1), SHARP_REACH);
    const std::size_t step = down ? W : 1;
    const float across = oklab_distance(edge_image[i - back * step], edge_image[j + ahead * step]);
    if (across >= SHARP_SHARE * oklab_distance(swatches[a].lab, swatches[b].lab)) ++bd.sharp;
  };
  for (std::size_t y = 0; y < H; ++y) {
    for (std::size_t x = 0; x < W; ++x) {
      if (x + 1 < W) sample(x, y, false);
      if (y + 1 < H) sample(x, y, true);
    }
  }
  return boundary;
}

// Two colours whose boundary looks like one gradient, with how rough it is
// (its median step over the colours' distance): smoother pairs join first.
struct Join {
  float roughness;
  std::size_t a, b;
};

std::optional<Join> smooth_join(Boundary& bd, std::span<const color::Swatch> swatches, std::size_t a, std::size_t b,
                                float q) {
  auto& list = bd.steps;
  if (list.size() < MIN_BOUNDARY_SAMPLES) return std::nullopt;
  // Mostly sharp: two flat colours meeting along a blurred edge.
  if (2 * bd.sharp > list.size()) return std::nullopt;
  std::sort(list.begin(), list.end(), [](float u, float v) { return std::strong_order(u, v) < 0; });
  const float median = list[list.size() / 2];
  const float d = oklab_distance(swatches[a].lab, swatches[b].lab);
  if (!(d > MIN_PAIR_DISTANCE && median < q * d && de_between(swatches[a].lab, swatches[b].lab) < MAX_GRADIENT_DE))
    return std::nullopt;
  return Join{median / d, a, b};
}

// A ramp's bounds, CIEDE2000: its two ends at most the rule's spread apart,
// every member at most this far from the blend between the ends at its place,
// and neighbours along it closer than the pair limit. A chain of small steps
// from black to white is no ramp.
constexpr double MAX_OFF_RAMP_DE = 8.0;

bool forms_ramp(std::span<const std::size_t> members, std::span<const color::Swatch> swatches, double max_spread_de) {
  std::size_t u = members[0], v = members[0];
  float widest = -1.0f;
  for (std::size_t i = 0; i < members.size(); ++i)
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      const float d = oklab_distance(swatches[members[i]].lab, swatches[members[j]].lab);
      if (d > widest) {
        widest = d;
        u = members[i];
        v = members[j];
      }
    }
  const Oklab& A = swatches[u].lab;
  const Oklab& B = swatches[v].lab;
  if (de_between(A, B) > max_spread_de) return false;
  const Oklab d{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
  const float len2 = std::max(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], TINY_LEN2);
  std::vector<std::pair<float, std::size_t>> along;
  for (const std::size_t m : members) {
    const Oklab& c = swatches[m].lab;
    const float t = std::clamp(((c[0] - A[0]) * d[0] + (c[1] - A[1]) * d[1] + (c[2] - A[2]) * d[2]) / len2, 0.0f, 1.0f);
    const Oklab blend{A[0] + t * d[0], A[1] + t * d[1], A[2] + t * d[2]};
    if (de_between(c, blend) > MAX_OFF_RAMP_DE) return false;
    along.emplace_back(t, m);
  }
  std::sort(along.begin(), along.end());
  for (std::size_t k = 1; k < along.size(); ++k)
    if (de_between(swatches[along[k - 1].second].lab, swatches[along[k].second].lab) >= MAX_GRADIENT_DE)
      return false;
  return true;
}

// Sums over the pixels of one or more colours, enough to fit a plane to the
// shade of any axis through colour space: the pixel count, the sums of x, y
// and their products, and of the colour and its products with x, y and itself.
struct Moments {
  double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
  std::array<double, 3> c{}, xc{}, yc{};
  std::array<std::array<double, 3>, 3> cc{};

  Moments& operator+=(const Moments& o) {
    n += o.n, x += o.x, y += o.y, xx += o.xx, yy += o.yy, xy += o.xy;
    for (int i = 0; i < 3; ++i) {
      c[i] += o.c[i], xc[i] += o.xc[i], yc[i] += o.yc[i];
      for (int j = 0; j < 3; ++j) cc[i][j] += o.cc[i][j];
    }
    return *this;
  }
};

std::vector<Moments> moments_of(const raster::Labels& labels, std::span<const Oklab> image, std::size_t n) {
  std::vector<Moments> out(n);
  for (std::size_t i = 0; i < labels.data.size() && i < image.size(); ++i) {
    const std::uint16_t l = labels.data[i];
    if (l >= n) continue;
    Moments& m = out[l];
    const double x = static_cast<double>(i % labels.w), y = static_cast<double>(i / labels.w);
    m.n += 1, m.x += x, m.y += y, m.xx += x * x, m.yy += y * y, m.xy += x * y;
    for (int a = 0; a < 3; ++a) {
      const double ca = image[i][a];
      m.c[a] += ca, m.xc[a] += x * ca, m.yc[a] += y * ca;
      for (int b = 0; b < 3; ++b) m.cc[a][b] += ca * image[i][b];
    }
  }
  return out;
}

// The share of the shade's variance along the colours' principal axis that a
// plane over the pixels' positions explains (R²); 0 without variation.
double linear_fit(const Moments& m) {
  if (m.n < 2) return 0.0;
  std::array<std::array<double, 3>, 3> cov{};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) cov[a][b] = m.cc[a][b] / m.n - m.c[a] * m.c[b] / (m.n * m.n);
  std::array<double, 3> v{AXIS_START, AXIS_START, AXIS_START};
  for (int step = 0; step < POWER_STEPS; ++step) {
    std::array<double, 3> nv{};
    for (int a = 0; a < 3; ++a) nv[a] = cov[a][0] * v[0] + cov[a][1] * v[1] + cov[a][2] * v[2];
    const double len = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
    if (len < TINY) return 0.0;
    for (int a = 0; a < 3; ++a) v[a] = nv[a] / len;
  }
  double stt = 0, sxt = 0, syt = 0;
  for (int a = 0; a < 3; ++a) {
    sxt += v[a] * (m.xc[a] - m.x * m.c[a] / m.n);
    syt += v[a] * (m.yc[a] - m.y * m.c[a] / m.n);
    for (int b = 0; b < 3; ++b) stt += v[a] * v[b] * cov[a][b] * m.n;
  }
  const double sxx = m.xx - m.x * m.x / m.n, syy = m.yy - m.y * m.y / m.n, sxy = m.xy - m.x * m.y / m.n;
  const double det = sxx * syy - sxy * sxy;
  if (std::abs(det) < FLAT_DET || !(stt > TINY)) return 0.0;
  const double gx = (sxt * syy - syt * sxy) / det, gy = (syt * sxx - sxt * sxy) / det;
  return (gx * sxt + gy * syt) / stt;
}

// The groups of more than one colour, in ascending order of their roots, each
// led by its colour with the most pixels; every member's pixels take that colour.
std::vector<std::vector<std::size_t>> relabel_groups(raster::Labels& labels, std::vector<std::size_t>& parent) {
  const std::size_t n = parent.size();
  std::vector<std::vector<std::size_t>> members(n);
  for (std::size_t c = 0; c < n; ++c) members[root_of(parent, c)].push_back(c);
  std::vector<std::size_t> pixels(n, 0);
  for (const std::uint16_t l : labels.data)
    if (l < n) ++pixels[l];
  std::vector<std::vector<std::size_t>> groups;
  for (auto& m : members) {
    if (m.size() < 2) continue;
    std::stable_sort(m.begin(), m.end(), [&](std::size_t u, std::size_t v) { return pixels[u] > pixels[v]; });
    groups.push_back(std::move(m));
  }
  if (groups.empty()) return groups;
  std::vector<std::uint16_t> kept(n);
  std::iota(kept.begin(), kept.end(), std::uint16_t{0});
  for (const auto& g : groups)
    for (const std::size_t c : g) kept[c] = static_cast<std::uint16_t>(g.front());
  for (auto& l : labels.data)
    if (l < n) l = kept[l];
  return groups;
}

}  // namespace

std::vector<std::vector<std::size_t>> find_gradients(raster::Labels& labels, std::span<const color::Swatch> swatches,
                                                     std::span<const Oklab> label_image,
                                                     std::span<const Oklab> edge_image, GradientRule rule,
                                                     std::vector<std::size_t>* shaded) {
  const std::size_t n = swatches.size();
  if (n < 2) return {};
  // The boundaries and the colours' moments read the labels alone: each is made on a lane of its own.
  std::vector<Boundary> boundary;
  std::vector<Moments> sums;
  on_shared_pool(2, [&](std::size_t task) {
    if (task == 0) boundary = boundaries(labels, swatches, label_image, edge_image);
    else sums = moments_of(labels, label_image, n);
  });
  std::vector<Join> joins;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      if (auto j = smooth_join(boundary[a * n + b], swatches, a, b, rule.q)) joins.push_back(*j);
  std::stable_sort(joins.begin(), joins.end(), [](const Join& u, const Join& v) { return u.roughness < v.roughness; });

  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::vector<std::size_t>> members(n);
  for (std::size_t c = 0; c < n; ++c) members[c] = {c};
  for (const Join& j : joins) {
    const std::size_t ra = root_of(parent, j.a), rb = root_of(parent, j.b);
    if (ra == rb) continue;
    std::vector<std::size_t> merged = members[ra];
    merged.insert(merged.end(), members[rb].begin(), members[rb].end());
    if (!forms_ramp(merged, swatches, rule.max_spread_de)) continue;
    Moments joined = sums[ra];
    joined += sums[rb];
    if (rule.min_linear_fit > 0 && linear_fit(joined) < rule.min_linear_fit) {
      if (shaded) shaded->insert(shaded->end(), {j.a, j.b});
      continue;
    }
    const std::size_t keep = std::min(ra, rb), gone = std::max(ra, rb);
    parent[gone] = keep;
    members[keep] = std::move(merged);
    members[gone].clear();
    sums[keep] = joined;
  }
  auto groups = relabel_groups(labels, parent);
  if (shaded) {
    // Colours that joined a group after all are graded, not merely shaded.
    std::erase_if(*shaded, [&](std::size_t c) { return members[root_of(parent, c)].size() > 1; });
    std::sort(shaded->begin(), shaded->end());
    shaded->erase(std::unique(shaded->begin(), shaded->end()), shaded->end());
  }
  return groups;
}

std::optional<Ramp> ramp_of(const Region& region, std::span<const Oklab> label_image, std::size_t w, Preset preset,
                            const RampThreads& threads) {
  const std::size_t n = region.pixels.size();
  if (n < MIN_RAMP_PIXELS || w == 0) return std::nullopt;
  const double nd = static_cast<double>(n);
  std::array<double, 3> mu{0, 0, 0};
  for (const std::uint32_t p : region.pixels)
    for (int i = 0; i < 3; ++i) mu[i] += label_image[p][i];
  for (auto& m : mu) m /= nd;
  std::array<std::array<double, 3>, 3> cov{};
  for (const std::uint32_t p : region.pixels) {
    std::array<double, 3> d{};
    for (int i = 0; i < 3; ++i) d[i] = label_image[p][i] - mu[i];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cov[i][j] += d[i] * d[j];
  }
  for (auto& row : cov)
    for (auto& c : row) c /= nd;

  std::array<double, 3> v{AXIS_START, AXIS_START, AXIS_START};
  for (int step = 0; step < POWER_STEPS; ++step) {
    std::array<double, 3> nv{};
    for (int i = 0; i < 3; ++i) nv[i] = cov[i][0] * v[0] + cov[i][1] * v[1] + cov[i][2] * v[2];
    const double len = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
    if (len < TINY) return std::nullopt;
    for (int i = 0; i < 3; ++i) v[i] = nv[i] / len;
  }

  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Oklab& c = label_image[region.pixels[k]];
    t[k] = (c[0] - mu[0]) * v[0] + (c[1] - mu[1]) * v[1] + (c[2] - mu[2]) * v[2];
  }
  // The two order statistics of the sorted projections, without sorting them all.
  std::vector<double> sorted = t;
  const auto order_stat = [&](std::size_t k) {
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    return sorted[k];
  };
  const double lo = order_stat(END_PERCENT * n / 100), hi = order_stat((100 - END_PERCENT) * n / 100);
  const auto end_colour = [&](double at) {
    return color::oklab_to_rgb(Oklab{static_cast<float>(mu[0] + at * v[0]), static_cast<float>(mu[1] + at * v[1]),
                                     static_cast<float>(mu[2] + at * v[2])});
  };
  const Rgb from = end_colour(lo), to = end_colour(hi);
  if (color::ciede2000(color::cielab(from), color::cielab(to)) < MIN_RAMP_DE) return std::nullopt;

  double mx = 0, my = 0, mt = 0;
  for (std::size_t k = 0; k < n; ++k) {
    mx += static_cast<double>(region.pixels[k] % w);
    my += static_cast<double>(region.pixels[k] / w);
    mt += t[k];
  }
  mx /= nd;
  my /= nd;
  mt /= nd;
  double sxx = 0, syy = 0, sxy = 0, sxt = 0, syt = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double dx = static_cast<double>(region.pixels[k] % w) - mx;
    const double dy = static_cast<double>(region.pixels[k] / w) - my;
    const double dt = t[k] - mt;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
    sxt += dx * dt;
    syt += dy * dt;
  }
  const double det = sxx * syy - sxy * sxy;
  if (std::abs(det) < FLAT_DET) return std::nullopt;
  const geom::Pt g{(sxt * syy - syt * sxy) / det, (syt * sxx - sxt * sxy) / det};
  const double glen = std::hypot(g.x, g.y);
  if (!(glen > TINY)) return std::nullopt;

  const auto thread_for = [&](Rgb c) -> design::Thread {
    if (preset == Preset::Photo) return nearest_thread(c, threads.detected).value_or(work::named_thread(c));
    if (auto near = nearest_thread(c, threads.candidates)) return *near;
    return work::named_thread(c);
  };
  Ramp ramp{thread_for(from), thread_for(to), from, to, g / glen};
  if (ramp.from_thread.rgb == ramp.to_thread.rgb) return std::nullopt;
  return ramp;
}

namespace work {

float oklab_distance(const Oklab& a, const Oklab& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

double de_between(const Oklab& a, const Oklab& b) {
  return color::ciede2000(color::cielab(color::oklab_to_rgb(a)), color::cielab(color::oklab_to_rgb(b)));
}

// Gives every candidate region its ramp; wide satins with a ramp become fills.
void add_ramps(std::vector<Region>& regions, const std::vector<std::vector<std::size_t>>& groups,
               std::span<const Oklab> label_image, std::size_t w, Preset preset, const RampThreads& threads) {
  for (Region& r : regions) {
    const bool candidate = preset == Preset::Photo || std::any_of(groups.begin(), groups.end(), [&](const auto& g) {
                             return g.front() == r.colour;
                           });
    if (!candidate) continue;
    r.gradient = ramp_of(r, label_image, w, preset, threads);
    if (r.gradient && r.kind == RegionKind::Satin && r.width > SATIN_RAMP_MAX_MM) {
      r.kind = RegionKind::Fill;
      r.suggested = RegionKind::Fill;
      r.arms = false;
    }
  }
}

void assign_ramp_threads(std::vector<Region>& regions, const std::vector<std::vector<std::size_t>>& groups,
                         std::span<const color::Swatch> swatches, std::span<const ColourEdit> edits) {
  for (Region& r : regions) {
    if (!r.gradient) continue;
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.front() == r.colour; });
    const std::vector<std::size_t> members = group != groups.end() ? *group : std::vector<std::size_t>{r.colour};
    Ramp& ramp = *r.gradient;
    for (const std::size_t m : members) {
      if (m >= swatches.size()) continue;
      const Rgb c = color::oklab_to_rgb(swatches[m].lab);
      const auto thread = assigned_thread(c, edits);
      if (!thread) continue;
      const color::Lab lab = color::cielab(c);
      const bool near_from = color::ciede2000(lab, color::cielab(ramp.from_colour)) <=
                             color::ciede2000(lab, color::cielab(ramp.to_colour));
      (near_from ? ramp.from_thread : ramp.to_thread) = *thread;
    }
    if (ramp.from_thread.rgb == ramp.to_thread.rgb) r.gradient.reset();
  }
}

}  // namespace work

}  // namespace autodigitize
