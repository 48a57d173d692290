// Label clean-up, specks, and regions with their suggested kinds.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <numeric>

#include "autodigitize/mod/trial_pool.hpp"
#include "autodigitize/mod/work.hpp"
#include "autodigitize/raster/raster.hpp"
#include "stitch/cores.hpp"

namespace autodigitize {

namespace {

using color::Oklab;
using raster::NO_LABEL;

// A component with no pixel farther than this (artwork pixels) from its
// outside is a sliver. At the artwork's own scale only a pixel whose eight
// neighbours all belong to the component lies farther (the next pixels out
// are 2 away), so that test needs no distance transform.
constexpr float SLIVER_MAX_DISTANCE = 1.6f;
// A sliver dissolves when its mean colour lies this close (squared) to a blend
// of two neighbour colours, between 5 % and 95 % of the way.
constexpr float BLEND_RESIDUAL2 = 0.001225f;
constexpr float BLEND_MIN_T = 0.05f;
constexpr float BLEND_MAX_T = 0.95f;
constexpr float BLEND_EPS = 1e-9f;
// Dropped colours are matched within this CIEDE2000.
constexpr double DROP_DE = 10.0;
// Edge pixels look for flat colours this far around them (a 5 × 5 window).
constexpr std::size_t EDGE_REACH = 2;
// Islands in empty space this large (mm²) stay.
constexpr double ISLAND_MM2 = 0.2;
constexpr int SPECK_PASSES = 3;
// Margins of the crops that measure a region.
constexpr std::size_t REGION_MARGIN = 2;
// Suggested kinds: runs below 1 mm wide, satins up to 7 mm, arms tested above.
constexpr double RUN_BELOW_MM = 1.0;
constexpr double SATIN_UP_TO_MM = 7.0;
// The arm test opens a wide region by 3.5 mm; arms count when they hold 8 % of it.
constexpr float ARM_BODY_RADIUS_MM = 3.5f;
constexpr std::size_t ARM_SHARE_PERCENT = 8;
// Progress between the marks 0.30 and 0.40, reported before every 16th region.
constexpr float REGIONS_FROM = 0.30f;
constexpr float REGIONS_SPAN = 0.10f;
constexpr std::size_t REGIONS_PER_MARK = 16;
// Pixels of regions handed to a lane at once: about a millisecond of work,
// far above the cost of a hand-over, yet a fraction of a large region's.
constexpr std::size_t BLOCK_PIXELS = 4096;
// Regions narrower than this (mm) are details too small to sew cleanly.
constexpr double DETAIL_MM = 0.5;

// A background covers at least this share of the image: a frame or a corner
// mark holds the border without being the ground the artwork lies on.
constexpr double BACKGROUND_MIN_SHARE = 0.1;
// The background reaches this far in from the border (mm, and at least this
// many pixels): wider than any frame line, narrower than a margin of paper.
constexpr double BACKGROUND_BAND_MM = 1.5;
constexpr std::size_t MIN_BACKGROUND_BAND_PX = 2;
// The background is a page: light and nearly grey. White and cream paper or a
// light grey canvas pass (cream is about 0.02 from grey, light grey about 0.81
// light); a flag's coloured field, even the palest tint, is artwork to sew.
constexpr float PAGE_MIN_LIGHTNESS = 0.8f;
constexpr float PAGE_MAX_CHROMA = 0.04f;

// The colour holding most of the ring of pixels `inset` in from the border
// (the top and bottom rows, then the left and right columns, corners counted
// twice; the last of equal counts), when it holds more than half of it and
// more than the pixels with none.
std::optional<std::size_t> ring_majority(const raster::Labels& labels, std::size_t colour_count, std::size_t inset) {
  std::vector<std::size_t> counts(colour_count, 0);
  std::size_t none = 0, total = 0;
  const auto count = [&](std::size_t x, std::size_t y) {
    const std::uint16_t l = labels.at(x, y);
    ++total;
    if (l == NO_LABEL || l >= colour_count) ++none;
    else ++counts[l];
  };
  const std::size_t x0 = inset, y0 = inset, x1 = labels.w - 1 - inset, y1 = labels.h - 1 - inset;
  for (std::size_t x = x0; x <= x1; ++x) {
    count(x, y0);
    count(x, y1);
  }
  for (std::size_t y = y0; y <= y1; ++y) {
    count(x0, y);
    count(x1, y);
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < colour_count; ++i)
    if (counts[i] >= counts[best]) best = i;
  if (2 * counts[best] > total && none < counts[best]) return best;
  return std::nullopt;
}

bool covers_share(const raster::Labels& labels, std::size_t colour) {
  const auto n = static_cast<std::size_t>(std::count(labels.data.begin(), labels.data.end(), colour));
  return static_cast<double>(n) >= BACKGROUND_MIN_SHARE * static_cast<double>(labels.data.size());
}

float distance2(const Oklab& a, const Oklab& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// The four neighbours (left, right, above, below) of pixel i inside the image.
template <class F>
void each_neighbour(std::size_t i, std::size_t W, std::size_t H, F&& f) {
  const std::size_t x = i % W, y = i / W;
  if (x > 0) f(i - 1);
  if (x + 1 < W) f(i + 1);
  if (y > 0) f(i - W);
  if (y + 1 < H) f(i + W);
}

// The first and last index of an edge pixel's window along one axis. Near the
// image border the window keeps its full span, moved inside: the border rows
// are never flat, and a clipped window would reach only two pixels in, so a
// rendering's anti-aliased cut edge two pixels deep would keep a colour of its
// own and be sewn as a hairline along that side alone.
std::pair<std::size_t, std::size_t> edge_window(std::size_t at, std::size_t size) {
  const std::size_t span = 2 * EDGE_REACH + 1;
  if (size <= span) return {0, size - 1};
  const std::size_t lo = std::min(at >= EDGE_REACH ? at - EDGE_REACH : 0, size - span);
  return {lo, lo + span - 1};
}

// Working pixels an artwork pixel spans: above 1 only where the artwork was
// enlarged, and an anti-aliased edge, one artwork pixel wide, then spans as many.
float working_per_artwork_px(const WorkingSize& size) {
  if (size.resample != Resample::Enlarge || !(size.natural > 0.0)) return 1.0f;
  return static_cast<float>(std::max(size.s / size.natural, 1.0));
}

// No pixel of an enlarged component lies farther than the sliver distance,
// counted in artwork pixels, from its outside.
bool is_enlarged_sliver(const std::vector<std::uint32_t>& pixels, std::size_t W, std::size_t H, float widen) {
  const Crop c = crop(pixels, W, H, 1);
  const raster::Distances d = raster::edt(c.mask, true);
  const float limit = SLIVER_MAX_DISTANCE * widen;
  return std::none_of(d.data.begin(), d.data.end(), [limit](float v) { return v > limit; });
}

bool is_sliver(const std::vector<std::uint32_t>& pixels, const raster::Ids& ids, std::uint32_t id, float widen) {
  static_assert(SLIVER_MAX_DISTANCE > std::numbers::sqrt2_v<float> && SLIVER_MAX_DISTANCE < 2.0f);
  const std::size_t W = ids.w, H = ids.h;
  if (widen > 1.0f) return is_enlarged_sliver(pixels, W, H, widen);
  for (const std::uint32_t p : pixels) {
    const std::size_t x = p % W, y = p / W;
    if (x == 0 || y == 0 || x + 1 == W || y + 1 == H) continue;
    bool inner = true;
    for (std::size_t yy = y - 1; yy <= y + 1 && inner; ++yy)
      for (std::size_t xx = x - 1; xx <= x + 1 && inner; ++xx) inner = ids.data[yy * W + xx] == id;
    if (inner) return false;
  }
  return true;
}

}  // namespace

Crop crop(std::span<const std::uint32_t> pixels, std::size_t w, std::size_t h, std::size_t margin) {
  Crop c;
  if (pixels.empty() || w == 0) return c;
  std::size_t x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (const std::uint32_t p : pixels) {
    const std::size_t x = p % w, y = p / w;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  c.x0 = x0 > margin ? x0 - margin : 0;
  c.y0 = y0 > margin ? y0 - margin : 0;
  const std::size_t xe = std::min(x1 + margin + 1, w), ye = std::min(y1 + margin + 1, h);
  c.mask = raster::Mask::sized(xe - c.x0, ye - c.y0);
  for (const std::uint32_t p : pixels) c.mask.set(p % w - c.x0, p / w - c.y0, true);
  return c;
}

std::optional<std::size_t> pixel_at(const Geometry& g, geom::Pt p) {
  // Floor before testing: a point just left of or above the image is outside,
  // not on column or row 0. The comparisons also turn away non-numbers.
  const double col = std::floor((p.x - g.origin.x) / g.mm_per_px);
  const double row = std::floor((p.y - g.origin.y) / g.mm_per_px);
  if (!(col >= 0.0 && row >= 0.0 && col < static_cast<double>(g.w) && row < static_cast<double>(g.h)))
    return std::nullopt;
  return static_cast<std::size_t>(row) * g.w + static_cast<std::size_t>(col);
}

namespace work {

std::optional<float> blend_residual(const Oklab& m, const Oklab& a, const Oklab& b) {
  const Oklab d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (len2 < BLEND_EPS) return std::nullopt;
  const float t = ((m[0] - a[0]) * d[0] + (m[1] - a[1]) * d[1] + (m[2] - a[2]) * d[2]) / len2;
  if (!(t >= BLEND_MIN_T && t <= BLEND_MAX_T)) return std::nullopt;
  return distance2(m, Oklab{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]});
}

bool is_blend(const Oklab& m, const Oklab& a, const Oklab& b) {
  const auto residual = blend_residual(m, a, b);
  return residual && *residual < BLEND_RESIDUAL2;
}

void dissolve_blends(Work& w) {
  raster::Labels& labels = w.labels;
  const std::size_t W = labels.w, H = labels.h;
  const auto comps = raster::components(labels, false, on_shared_pool);
  const auto& img = w.label_image();
  const float widen = working_per_artwork_px(w.size);
  for (std::size_t k = 0; k < comps.pixels.size(); ++k) {
    const auto& pixels = comps.pixels[k];
    const auto id = static_cast<std::uint32_t>(k);
    if (!is_sliver(pixels, comps.ids, id, widen)) continue;
    const std::uint16_t own = labels.data[pixels.front()];
    std::vector<std::uint16_t> around;
    std::array<double, 3> sum{0, 0, 0};
    for (const std::uint32_t p : pixels) {
      each_neighbour(p, W, H, [&](std::size_t q) {
        const std::uint16_t l = labels.data[q];
        if (comps.ids.data[q] == id || l == NO_LABEL || l == own) return;
        if (std::find(around.begin(), around.end(), l) == around.end()) around.push_back(l);
      });
      for (int c = 0; c < 3; ++c) sum[c] += img[p][c];
    }
    const double n = static_cast<double>(pixels.size());
    const Oklab m{static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
    float best = std::numeric_limits<float>::infinity();
    std::uint16_t best_a = 0, best_b = 0;
    for (std::size_t i = 0; i < around.size(); ++i) {
      for (std::size_t j = i + 1; j < around.size(); ++j) {
        const auto residual = blend_residual(m, w.swatches[around[i]].lab, w.swatches[around[j]].lab);
        if (residual && *residual < best) {
          best = *residual;
          best_a = around[i];
          best_b = around[j];
        }
      }
    }
    if (!(best < BLEND_RESIDUAL2)) continue;
    const Oklab& A = w.swatches[best_a].lab;
    const Oklab& B = w.swatches[best_b].lab;
    for (const std::uint32_t p : pixels)
      labels.data[p] = distance2(img[p], A) <= distance2(img[p], B) ? best_a : best_b;
  }
}

namespace {

// The other colours labelled within `reach` pixels of pixel (x, y), none and
// `own` left out, in the order first met.
void colours_around(const raster::Labels& labels, std::size_t x, std::size_t y, std::size_t reach,
                    std::uint16_t own, std::vector<std::uint16_t>& found) {
  found.clear();
  const std::size_t x0 = x > reach ? x - reach : 0, x1 = std::min(x + reach, labels.w - 1);
  const std::size_t y0 = y > reach ? y - reach : 0, y1 = std::min(y + reach, labels.h - 1);
  for (std::size_t yy = y0; yy <= y1; ++yy) {
    for (std::size_t xx = x0; xx <= x1; ++xx) {
      const std::uint16_t l = labels.data[yy * labels.w + xx];
      if (l == NO_LABEL || l == own) continue;
      if (std::find(found.begin(), found.end(), l) == found.end()) found.push_back(l);
    }
  }
}

// The colour an anti-aliased edge pixel of colour m, labelled `own`, belongs
// to: the nearer of the two colours around it whose blend explains it, when
// that blend fits it closer than its own colour or any blend of its own colour
// does, or when its own colour is itself a blend of the two (the edge colour
// quantised as a colour of its own).
std::optional<std::uint16_t> edge_owner(const Oklab& m, std::uint16_t own, std::span<const std::uint16_t> around,
                                        const std::vector<color::Swatch>& swatches) {
  float best = BLEND_RESIDUAL2;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> pair;
  for (std::size_t i = 0; i < around.size(); ++i) {
    for (std::size_t j = i + 1; j < around.size(); ++j) {
      const auto residual = work::blend_residual(m, swatches[around[i]].lab, swatches[around[j]].lab);
      if (residual && *residual < best) {
        best = *residual;
        pair = {around[i], around[j]};
      }
    }
  }
  if (!pair) return std::nullopt;
  const Oklab& a = swatches[pair->first].lab;
  const Oklab& b = swatches[pair->second].lab;
  if (!work::is_blend(swatches[own].lab, a, b)) {
    float own_fit = distance2(m, swatches[own].lab);
    for (const std::uint16_t l : around)
      if (const auto residual = work::blend_residual(m, swatches[own].lab, swatches[l].lab))
        own_fit = std::min(own_fit, *residual);
    if (!(best < own_fit)) return std::nullopt;
  }
  return distance2(m, a) <= distance2(m, b) ? pair->first : pair->second;
}

// Pieces handed to a lane at once when outlines are found: most pieces are a
// few pixels, so a block stays well under a millisecond, and the thousands of
// pieces of a detailed logo still make dozens of blocks to share.
constexpr std::size_t PIECES_A_BLOCK = 64;

// Colour and piece of each neighbour of a piece.
using Beside = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

// Whether piece k is an outline: flat somewhere (drawn wider there, not a band
// of edge pixels) and parting two pieces of one other colour, which would join
// wherever the outline broke. `beside` is scratch.
bool is_outline(const raster::Labels& labels, const raster::Components& pieces, const std::vector<std::uint8_t>& flat,
                std::size_t k, Beside& beside) {
  const auto& piece = pieces.pixels[k];
  if (std::none_of(piece.begin(), piece.end(), [&](std::uint32_t p) { return flat[p] != 0; })) return false;
  beside.clear();
  for (const std::uint32_t p : piece) {
    each_neighbour(p, labels.w, labels.h, [&](std::size_t q) {
      const std::uint32_t id = pieces.ids.data[q];
      if (id != k && id != raster::NO_COMPONENT) beside.emplace_back(labels.data[q], id);
    });
  }
  std::sort(beside.begin(), beside.end());
  beside.erase(std::unique(beside.begin(), beside.end()), beside.end());
  const auto same_colour = [](const auto& a, const auto& b) { return a.first == b.first; };
  return std::adjacent_find(beside.begin(), beside.end(), same_colour) != beside.end();
}

// Per pixel, whether its piece is an outline. A piece marks only its own
// pixels, so blocks of pieces are shared out on the trial pool.
std::vector<std::uint8_t> outline_pixels(const raster::Labels& labels, const raster::Components& pieces,
                                         const std::vector<std::uint8_t>& flat) {
  std::vector<std::uint8_t> out(labels.w * labels.h, 0);
  const std::size_t n = pieces.pixels.size();
  on_shared_pool((n + PIECES_A_BLOCK - 1) / PIECES_A_BLOCK, [&](std::size_t block) {
    Beside beside;
    for (std::size_t k = block * PIECES_A_BLOCK; k < std::min(n, (block + 1) * PIECES_A_BLOCK); ++k)
      if (is_outline(labels, pieces, flat, k, beside))
        for (const std::uint32_t p : pieces.pixels[k]) out[p] = 1;
  });
  return out;
}

// Whether pixels of colour `colour` within the window [x0, x1] × [y0, y1] lie
// in two different pieces, which a pixel of that colour between them would join.
bool joins_pieces(const raster::Labels& labels, const raster::Ids& piece, std::uint16_t colour, std::size_t x0,
                  std::size_t x1, std::size_t y0, std::size_t y1) {
  std::uint32_t first = raster::NO_COMPONENT;
  for (std::size_t y = y0; y <= y1; ++y) {
    for (std::size_t x = x0; x <= x1; ++x) {
      const std::size_t j = y * labels.w + x;
      if (labels.data[j] != colour) continue;
      if (first == raster::NO_COMPONENT) first = piece.data[j];
      else if (piece.data[j] != first) return true;
    }
  }
  return false;
}

// Whether an edge pixel of colour m, labelled `own`, in an outline, is part of
// the line rather than a blend along its edge: neither its colour nor its own
// detected colour lies on a blend of two colours labelled around it. Such a
// pixel keeps its colour where the outline thins, instead of breaking it into
// pieces of the colours beside it. Within the edge window's reach of the image
// border a line is a rendering's cut edge, never one.
bool is_thin_mark(const raster::Labels& labels, std::size_t x, std::size_t y, const Oklab& m, std::uint16_t own,
                  const std::vector<color::Swatch>& swatches, std::vector<std::uint16_t>& around) {
  const bool by_border = x < EDGE_REACH || y < EDGE_REACH || x + EDGE_REACH >= labels.w || y + EDGE_REACH >= labels.h;
  if (by_border) return false;
  colours_around(labels, x, y, EDGE_REACH, own, around);
  for (std::size_t i = 0; i < around.size(); ++i) {
    for (std::size_t j = i + 1; j < around.size(); ++j) {
      const Oklab& a = swatches[around[i]].lab;
      const Oklab& b = swatches[around[j]].lab;
      if (work::is_blend(m, a, b) || work::is_blend(swatches[own].lab, a, b)) return false;
    }
  }
  return true;
}

}  // namespace

void unblend_edges(Work& w) {
  // At the artwork's own scale an edge pixel is one working pixel, and
  // relabel_edges gives it the flat colour beside it.
  const float widen = working_per_artwork_px(w.size);
  if (!(widen > 1.0f)) return;
  const raster::Labels before = w.labels;
  const std::size_t W = before.w, H = before.h;
  const auto reach = static_cast<std::size_t>(std::lround(static_cast<float>(EDGE_REACH) * widen));
  const auto& img = w.label_image();
  std::vector<std::uint16_t> around;
  for (std::size_t y = 0; y < H; ++y) {
    for (std::size_t x = 0; x < W; ++x) {
      const std::size_t i = y * W + x;
      const std::uint16_t own = before.data[i];
      if (own == NO_LABEL || w.flat[i]) continue;
      colours_around(before, x, y, reach, own, around);
      if (around.size() < 2) continue;
      if (const auto owner = edge_owner(img[i], own, around, w.swatches)) w.labels.data[i] = *owner;
    }
  }
}

std::vector<std::size_t> dropped_colours(const std::vector<color::Swatch>& swatches, const AutoOpts& opts) {
  std::vector<Rgb> colours = opts.drop;
  for (const auto& e : opts.edits)
    if (const auto* d = std::get_if<edit::Drop>(&e)) colours.push_back(d->colour);
  std::vector<std::size_t> out;
  for (const Rgb& c : colours) {
    const auto s = nearest_swatch(swatches, c);
    if (s && color::ciede2000(color::cielab(c), color::cielab(color::oklab_to_rgb(swatches[*s].lab))) < DROP_DE)
      out.push_back(*s);
  }
  return out;
}

std::optional<std::size_t> border_ground(const raster::Labels& labels, std::size_t colour_count,
                                         std::size_t band_px) {
  if (colour_count == 0 || labels.empty()) return std::nullopt;
  const auto best = ring_majority(labels, colour_count, 0);
  if (!best) return std::nullopt;
  if (!covers_share(labels, *best)) return std::nullopt;
  // A frame line holds the border but not the ring a band's width inside it.
  if (2 * band_px < std::min(labels.w, labels.h) && ring_majority(labels, colour_count, band_px) != best)
    return std::nullopt;
  return best;
}

bool is_page(const Oklab& c) {
  return c[0] >= PAGE_MIN_LIGHTNESS && std::hypot(c[1], c[2]) <= PAGE_MAX_CHROMA;
}

std::optional<std::size_t> find_background(const raster::Labels& labels, const std::vector<color::Swatch>& swatches,
                                           std::size_t band_px) {
  const auto ground = border_ground(labels, swatches.size(), band_px);
  // A lone colour is the artwork and its paper merged: the border decides.
  if (ground && (swatches.size() == 1 || is_page(swatches[*ground].lab))) return ground;
  return std::nullopt;
}

std::size_t background_band_px(double s) {
  return std::max(MIN_BACKGROUND_BAND_PX, static_cast<std::size_t>(std::lround(BACKGROUND_BAND_MM * s)));
}

void clear_dropped(raster::Labels& labels, const std::vector<std::size_t>& dropped) {
  if (dropped.empty()) return;
  for (auto& l : labels.data)
    if (l != NO_LABEL && std::find(dropped.begin(), dropped.end(), l) != dropped.end()) l = NO_LABEL;
}

namespace {

// Rows handed to a lane at once in the label steps over every pixel.
constexpr std::size_t ROWS_A_BAND = 64;

// Runs band(y0, y1) over the rows 0 … h−1 in bands shared out between the
// caller and the trial pool.
template <class Band>
void by_bands(std::size_t h, Band band) {
  const std::size_t bands = (h + ROWS_A_BAND - 1) / ROWS_A_BAND;
  on_shared_pool(bands, [&](std::size_t b) { band(b * ROWS_A_BAND, std::min(h, (b + 1) * ROWS_A_BAND)); });
}

}  // namespace

// Every pixel is decided from the labels as they were before, so the rows are
// relabelled in bands on both cores.
void relabel_edges(Work& w, bool keep_outlines) {
  const raster::Labels before = w.labels;
  const std::size_t W = before.w, H = before.h;
  raster::Components pieces;
  std::vector<std::uint8_t> in_outline;
  if (keep_outlines) {
    pieces = raster::components(before, false, on_shared_pool);
    in_outline = outline_pixels(before, pieces, w.flat);
  }
  by_bands(H, [&](std::size_t y0, std::size_t y1) {
    std::vector<std::uint16_t> found, around;
    for (std::size_t y = y0; y < y1; ++y) {
      for (std::size_t x = 0; x < W; ++x) {
        const std::size_t i = y * W + x;
        const std::uint16_t own = before.data[i];
        if (own == NO_LABEL || w.flat[i]) continue;
        found.clear();
        const auto [ylo, yhi] = edge_window(y, H);
        const auto [xlo, xhi] = edge_window(x, W);
        for (std::size_t yy = ylo; yy <= yhi; ++yy) {
          for (std::size_t xx = xlo; xx <= xhi; ++xx) {
            const std::size_t j = yy * W + xx;
            const std::uint16_t l = before.data[j];
            if (!w.flat[j] || l == NO_LABEL) continue;
            if (std::find(found.begin(), found.end(), l) == found.end()) found.push_back(l);
          }
        }
        if (found.empty() || std::find(found.begin(), found.end(), own) != found.end()) continue;
        std::uint16_t best = found.front();
        float best_d = std::numeric_limits<float>::infinity();
        for (const std::uint16_t l : found) {
          const float d = distance2(w.colour[i], w.swatches[l].lab);
          if (d < best_d) {
            best_d = d;
            best = l;
          }
        }
        // A stretch of outline that would join two pieces of the colour it takes keeps its own.
        if (keep_outlines && in_outline[i] && joins_pieces(before, pieces.ids, best, xlo, xhi, ylo, yhi) &&
            is_thin_mark(before, x, y, w.colour[i], own, w.swatches, around))
          continue;
        w.labels.data[i] = best;
      }
    }
  });
}

std::size_t merge_specks(raster::Labels& labels, double speck_mm2, double s) {
  const std::size_t W = labels.w, H = labels.h;
  const double limit = std::ceil(speck_mm2 * s * s);
  const double island = std::ceil(ISLAND_MM2 * s * s);
  // Counts indexed by label, none kept in its own slot.
  std::vector<std::size_t> counts(std::size_t{NO_LABEL} + 1, 0);
  std::vector<std::uint16_t> seen;
  std::optional<std::size_t> before, after;
  for (int pass = 0; pass < SPECK_PASSES; ++pass) {
    const auto comps = raster::components(labels, true, on_shared_pool);
    if (!before) before = comps.pixels.size();
    bool changed = false;
    for (std::size_t k = 0; k < comps.pixels.size(); ++k) {
      const auto& pixels = comps.pixels[k];
      if (!(static_cast<double>(pixels.size()) < limit)) continue;
      const std::uint16_t own = labels.data[pixels.front()];
      if (own == NO_LABEL) {
        const bool touches = std::any_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) {
          const std::size_t x = p % W, y = p / W;
          return x == 0 || y == 0 || x + 1 == W || y + 1 == H;
        });
        if (touches) continue;
      }
      seen.clear();
      for (const std::uint32_t p : pixels) {
        each_neighbour(p, W, H, [&](std::size_t q) {
          if (comps.ids.data[q] == k) return;
          const std::uint16_t l = labels.data[q];
          if (counts[l]++ == 0) seen.push_back(l);
        });
      }
      const bool only_none = std::all_of(seen.begin(), seen.end(), [](std::uint16_t l) { return l == NO_LABEL; });
      const bool stays = seen.empty() || (own != NO_LABEL && only_none && static_cast<double>(pixels.size()) >= island);
      if (!stays) {
        // Most counts; a colour beats none, a larger index a smaller one.
        std::uint16_t winner = seen.front();
        for (const std::uint16_t l : seen) {
          const std::size_t c = counts[l], cw = counts[winner];
          const bool better = c > cw || (c == cw && ((winner == NO_LABEL && l != NO_LABEL) ||
                                                     (l != NO_LABEL && winner != NO_LABEL && l > winner)));
          if (better) winner = l;
        }
        if (winner != own) {
          for (const std::uint32_t p : pixels) labels.data[p] = winner;
          changed = true;
        }
      }
      for (const std::uint16_t l : seen) counts[l] = 0;
    }
    if (!changed) {
      after = comps.pixels.size();  // the labels are as this pass found them
      break;
    }
  }
  if (!after) after = raster::components(labels, true, on_shared_pool).pixels.size();
  return *before > *after ? *before - *after : 0;
}

namespace {

// The suggested kind of a non-photo region of the given width, and whether the
// arm test found real arms.
std::pair<RegionKind, bool> suggest(const Crop& c, std::size_t count, double width, double s, const AutoOpts& opts) {
  if (opts.preset == Preset::Photo) return {RegionKind::Fill, false};
  const bool line_art = opts.preset == Preset::LineArt;
  const RegionKind base = width < RUN_BELOW_MM || line_art ? RegionKind::Run : RegionKind::Fill;
  if (!(width >= RUN_BELOW_MM) || !opts.satins) return {base, false};
  if (width <= SATIN_UP_TO_MM) return {RegionKind::Satin, false};
  if (line_art) return {RegionKind::Run, false};
  const float r = ARM_BODY_RADIUS_MM * static_cast<float>(s);
  const raster::Mask body = raster::opening(c.mask, r);
  raster::Labels arms = raster::Labels::like(c.mask, NO_LABEL);
  for (std::size_t i = 0; i < c.mask.data.size(); ++i)
    if (c.mask.data[i] && !body.data[i]) arms.data[i] = 0;
  std::size_t real = 0;
  ArmBody judged(body);
  for (const auto& arm : raster::components(arms, false).pixels)
    if (arm_is_real(arm, c.mask.w, judged, r, s)) real += arm.size();
  if (real > 0 && real * 100 >= ARM_SHARE_PERCENT * count) return {RegionKind::Satin, true};
  return {RegionKind::Fill, false};
}

// The last kind the user chose for a point on the component.
std::optional<RegionKind> chosen_kind(const AutoOpts& opts, const Geometry& g, const raster::Ids& ids,
                                      std::uint32_t id) {
  std::optional<RegionKind> out;
  for (const auto& [pt, kind] : opts.kinds) {
    const auto p = pixel_at(g, pt);
    if (p && ids.data[*p] == id) out = kind;
  }
  return out;
}

}  // namespace

namespace {

// The region of component k: its width from the exact distance transform of
// its crop, its kind from the width and the arm test.
Region make_region(const Work& w, const AutoOpts& opts, const raster::Components& comps, std::size_t k) {
  const double s = w.size.s;
  const Geometry& g = w.geometry;
  const auto& pixels = comps.pixels[k];
  const Crop c = crop(pixels, g.w, g.h, REGION_MARGIN);
  const raster::Distances d = raster::edt(c.mask, true);
  std::size_t at = 0;
  for (std::size_t i = 1; i < d.data.size(); ++i)
    if (d.data[i] > d.data[at]) at = i;
  const double maxd = d.data[at];
  Region r;
  r.width = 2.0 * maxd / s;
  const auto [suggested, arms] = suggest(c, pixels.size(), r.width, s, opts);
  r.suggested = suggested;
  r.kind = chosen_kind(opts, g, comps.ids, static_cast<std::uint32_t>(k)).value_or(suggested);
  r.arms = arms && r.kind == RegionKind::Satin;
  r.pixels = pixels;
  r.colour = w.labels.data[pixels.front()];
  r.area = static_cast<double>(pixels.size()) / (s * s);
  const std::size_t cx = at % c.mask.w, cy = at / c.mask.w;
  r.anchor = {g.origin.x + g.mm_per_px * (static_cast<double>(c.x0 + cx) + 0.5),
              g.origin.y + g.mm_per_px * (static_cast<double>(c.y0 + cy) + 0.5)};
  return r;
}

}  // namespace

namespace {

// Components taken in blocks: the largest first, each alone once it holds
// BLOCK_PIXELS, then the small ones up to a mark's worth together.
std::vector<std::vector<std::size_t>> region_blocks(const raster::Components& comps) {
  std::vector<std::size_t> order(comps.pixels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return comps.pixels[a].size() > comps.pixels[b].size();
  });
  std::vector<std::vector<std::size_t>> blocks;
  std::size_t pixels = BLOCK_PIXELS;  // the open block is full: start one
  for (const std::size_t k : order) {
    if (pixels >= BLOCK_PIXELS || blocks.back().size() == REGIONS_PER_MARK) {
      blocks.emplace_back();
      pixels = 0;
    }
    blocks.back().push_back(k);
    pixels += comps.pixels[k].size();
  }
  return blocks;
}

}  // namespace

// The regions are made on the caller and the trial pool, idle during the
// analysis, the largest components first so the lanes end together. Every
// region lands in its component's slot, so the list is the one a single loop
// makes; the caller reports the mark of region k, every 16th, once k regions
// have ended.
std::optional<std::vector<Region>> make_regions(const Work& w, const AutoOpts& opts, const Progress& progress) {
  const auto comps = raster::components(w.labels, false, on_shared_pool);
  const std::size_t n = comps.pixels.size();
  std::vector<Region> regions(n);
  if (n == 0) return regions;
  const auto mark = [&](std::size_t k) {
    return progress(REGIONS_FROM + REGIONS_SPAN * static_cast<float>(k) / static_cast<float>(n));
  };
  if (!mark(0)) return std::nullopt;
  const auto blocks = region_blocks(comps);
  std::atomic<std::size_t> ended{0};
  std::size_t marked = REGIONS_PER_MARK;  // the next region whose mark is due
  const auto item = [&](std::size_t b) {
    for (const std::size_t k : blocks[b]) regions[k] = make_region(w, opts, comps, k);
    ended.fetch_add(blocks[b].size());
  };
  const auto go_on = [&] {
    for (const std::size_t done = ended.load(); marked < n && marked <= done; marked += REGIONS_PER_MARK)
      if (!mark(marked)) return false;
    return true;
  };
  if (!TrialPool::shared().share_out(blocks.size(), stitch::usable_cores(), item, go_on)) return std::nullopt;
  return regions;
}

}  // namespace work

void read_subject(std::vector<Region>& regions, const raster::Mask& subject, std::size_t colour_count,
                  const AutoOpts& opts, const Geometry& g) {
  std::vector<std::size_t> inside(regions.size(), 0);
  std::vector<std::size_t> colour_inside(colour_count, 0), colour_pixels(colour_count, 0);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    for (const std::uint32_t p : regions[k].pixels) inside[k] += subject.data[p] ? 1 : 0;
    if (regions[k].colour >= colour_count) continue;
    colour_inside[regions[k].colour] += inside[k];
    colour_pixels[regions[k].colour] += regions[k].pixels.size();
  }
  for (std::size_t k = 0; k < regions.size(); ++k) {
    Region& r = regions[k];
    if (r.colour >= colour_count) continue;
    if (!(2 * colour_inside[r.colour] < colour_pixels[r.colour] && 2 * inside[k] < r.pixels.size())) continue;
    r.suggested = RegionKind::DontSew;
    const bool chosen = std::any_of(opts.kinds.begin(), opts.kinds.end(), [&](const auto& entry) {
      const auto p = pixel_at(g, entry.first);
      return p && std::binary_search(r.pixels.begin(), r.pixels.end(), static_cast<std::uint32_t>(*p));
    });
    if (chosen) continue;
    r.kind = RegionKind::DontSew;
    r.arms = false;
  }
}

namespace work {

std::vector<std::string> region_notes(std::size_t specks, double speck_mm2, const std::vector<Region>& regions) {
  std::vector<std::string> notes;
  const auto plural = [](std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; };
  if (specks > 0) {
    char size[64];
    std::snprintf(size, sizeof size, "%.1f", speck_mm2);
    notes.push_back(std::to_string(specks) + " speck" + plural(specks, "", "s") + " under " + size +
                    " mm² took the colour around " + plural(specks, "it", "them") + ".");
  }
  std::size_t details = 0, lines = 0;
  for (const auto& r : regions) {
    if (r.width < DETAIL_MM && r.kind != RegionKind::DontSew) ++details;
    // Only lines that are runs for being narrow: wider runs (line art past
    // satin width, or the user's choice) are no narrow lines.
    if (r.width >= DETAIL_MM && r.width < RUN_BELOW_MM && r.kind == RegionKind::Run) ++lines;
  }
  if (details > 0)
    notes.push_back(std::to_string(details) + " detail" + plural(details, "", "s") + " under 0.5 mm wide " +
                    plural(details, "is", "are") + " too small to sew cleanly; " +
                    plural(details, "it's", "they're") + " sewn as a single run.");
  if (lines > 0)
    notes.push_back(std::to_string(lines) + " line" + plural(lines, "", "s") + " under 1 mm wide " +
                    plural(lines, "is", "are") + " too narrow for satin, so " + plural(lines, "it's", "they're") +
                    " sewn as runs covering " + plural(lines, "its", "their") + " width.");
  return notes;
}

}  // namespace work

}  // namespace autodigitize
