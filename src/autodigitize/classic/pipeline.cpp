// The classic pipeline's stages: working image, clustering, clean-up of the
// label image, colour order, and one object per traced region.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "autodigitize/classic/classic.hpp"
#include "formats/charts.hpp"

namespace autodigitize::classic {

namespace {

using design::params::Style;

// Progress marks of the stages before the per-colour work.
constexpr float PROGRESS_START = 0.02f;
constexpr float PROGRESS_CLUSTERED = 0.3f;
constexpr float PROGRESS_CLEANED = 0.45f;
// The per-colour work spans this share after PROGRESS_CLEANED.
constexpr float PROGRESS_COLOURS = 0.5f;
constexpr float PROGRESS_DONE = 1.0f;
// Majority passes over the fresh label image.
constexpr int MAJORITY_PASSES = 2;
// Speck merging repeats once when its first pass changed something.
constexpr int SPECK_PASSES = 2;
// Fill direction turn per colour rank, degrees, taken modulo a half turn.
constexpr unsigned TURN_PER_RANK = 60;
constexpr unsigned HALF_TURN = 180;
// Smoothed rings are simplified again at this share of the tolerance.
constexpr double SMOOTH_SIMPLIFY_SHARE = 0.35;
// Chaikin smoothing needs at least this many points to be worth it.
constexpr std::size_t SMOOTH_MIN_POINTS = 4;
// Perimeter floor of the width estimate, mm: keeps it finite.
constexpr double MIN_PERIMETER = 0.000001;
// Width estimates (mm) at which a region turns from bean line to satin fill
// and from satin fill to tatami.
constexpr double BEAN_BELOW_MM = 1.0;
constexpr double SATIN_BELOW_MM = 2.5;
// Stitch length of the outline runs, mm.
constexpr double OUTLINE_STITCH_MM = 2.0;
constexpr const char* OUTLINE_THREAD = "Outline";

// The working image and its placement in the design.
struct Working {
  imageio::Image image;
  std::uint32_t w = 1, h = 1;
  double s = 0.0;  // mm per working pixel
  geom::Pt origin; // design position of the top-left corner
};

// Working-pixel counts are exact in doubles; areas and comparisons stay in them.
double area_px(std::size_t n) { return static_cast<double>(n); }

bool well_formed(const imageio::Image& image) {
  return image.width > 0 && image.height > 0 &&
         image.rgba.size() >= std::size_t{image.width} * image.height * 4;
}

Working working_image(const imageio::Image& art, const ClassicOpts& opts) {
  Working wk;
  const auto [w, h] = working_size(art.width, art.height, opts.max_px);
  wk.w = w;
  wk.h = h;
  if (!well_formed(art)) {
    // Nothing to read: a fully transparent image of the working size.
    wk.image = imageio::Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
  } else if (w == art.width && h == art.height) {
    wk.image = art;
  } else {
    auto resized = imageio::resize(art, w, h, imageio::Filter::Triangle);
    wk.image = resized ? std::move(*resized)
                       : imageio::Image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
  }
  wk.s = opts.width_mm / double(w);
  wk.origin = opts.centre - geom::Pt{double(w) * wk.s / 2.0, double(h) * wk.s / 2.0};
  return wk;
}

// A label → count tally iterated by ascending label: exact ties resolve the
// same way on every run.
using Tally = std::map<std::uint16_t, std::size_t>;

// The entry with the highest count, the later one on equal counts.
std::pair<std::uint16_t, std::size_t> most_counted(const Tally& t) {
  std::pair<std::uint16_t, std::size_t> best{EMPTY, 0};
  bool any = false;
  for (const auto& [label, n] : t) {
    if (!any || n >= best.second) best = {label, n};
    any = true;
  }
  return best;
}

void remove_background(std::vector<std::uint16_t>& labels, std::uint32_t w, std::uint32_t h) {
  Tally border;
  for (std::uint32_t x = 0; x < w; ++x) {
    ++border[labels[x]];
    ++border[labels[std::size_t(h - 1) * w + x]];
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    ++border[labels[std::size_t(y) * w]];
    ++border[labels[std::size_t(y) * w + w - 1]];
  }
  Tally colours = border;
  colours.erase(EMPTY);
  if (colours.empty()) return;
  const auto [background, count] = most_counted(colours);
  const auto empty = border.find(EMPTY);
  if (empty != border.end() && empty->second >= count) return;
  for (auto& l : labels)
    if (l == background) l = EMPTY;
}

// One pass: every component below min_px takes its neighbours' commonest label.
bool merge_specks(std::vector<std::uint16_t>& labels, std::uint32_t w, std::uint32_t h, double min_px) {
  const Components comps = components(labels, w, h);
  bool changed = false;
  for (std::size_t id = 0; id < comps.list.size(); ++id) {
    const auto& pixels = comps.list[id];
    if (!(area_px(pixels.size()) < min_px)) continue;
    Tally around;
    for (std::uint32_t i : pixels) {
      const std::uint32_t x = i % w, y = i / w;
      const auto look = [&](std::uint32_t j) {
        if (comps.ids[j] != id) ++around[labels[j]];
      };
      if (x > 0) look(i - 1);
      if (x + 1 < w) look(i + 1);
      if (y > 0) look(i - w);
      if (y + 1 < h) look(i + w);
    }
    const std::uint16_t to = around.empty() ? EMPTY : most_counted(around).first;
    for (std::uint32_t i : pixels) labels[i] = to;
    changed = true;
  }
  return changed;
}

// Labels owning a component, largest total area first (ascending label on equal areas).
std::vector<std::uint16_t> colour_order(const Components& comps, std::span<const std::uint16_t> labels) {
  std::map<std::uint16_t, std::size_t> area;
  for (const auto& pixels : comps.list) area[labels[pixels[0]]] += pixels.size();
  std::vector<std::pair<std::uint16_t, std::size_t>> order(area.begin(), area.end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::uint16_t> out;
  for (const auto& [l, n] : order) out.push_back(l);
  return out;
}

std::uint8_t rounded_channel(float v) { return static_cast<std::uint8_t>(std::min(std::round(double(v)), 255.0)); }
std::uint8_t truncated_channel(float v) { return static_cast<std::uint8_t>(std::min(std::trunc(double(v)), 255.0)); }

double ring_area(const geom::Ring& r) {
  double twice = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) twice += r[i].cross(r[(i + 1) % r.size()]);
  return std::abs(twice) / 2.0;
}

double ring_perimeter(const geom::Ring& r) {
  double len = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) len += r[i].dist(r[(i + 1) % r.size()]);
  return len;
}

// Everything the per-colour work shares within one run.
struct Run {
  const ClassicOpts& opts;
  const Working& wk;
  design::Design& design;
  std::vector<geom::Ring> outline_rings;
  std::size_t objects = 0;
};

// The component's rings in mm, simplified (and smoothed), small ones dropped.
std::vector<geom::Ring> kept_rings(const Run& run, const Components& comps, std::uint32_t id) {
  const double s = run.wk.s;
  const double tol = run.opts.simplify_px * s;
  std::vector<geom::Ring> kept;
  for (const VertexRing& vr : trace(comps.ids, run.wk.w, run.wk.h, id, comps.list[id])) {
    geom::Ring ring;
    ring.reserve(vr.size());
    for (const Vertex& v : vr) ring.push_back(run.wk.origin + geom::Pt{double(v.x) * s, double(v.y) * s});
    ring = geom::simplify_ring(ring, tol);
    if (run.opts.smooth && ring.size() >= SMOOTH_MIN_POINTS)
      ring = geom::simplify_ring(geom::chaikin_ring(ring), SMOOTH_SIMPLIFY_SHARE * tol);
    if (ring.size() <= 2 || ring_area(ring) < run.opts.speck_mm2 / 2.0) continue;
    kept.push_back(std::move(ring));
  }
  return kept;
}

design::Path closed_path(const geom::Ring& ring) { return design::Path{design::geometry::corners(ring), true}; }

void make_region(Run& run, const Components& comps, std::uint32_t id, std::size_t thread, double angle) {
  std::vector<geom::Ring> rings = kept_rings(run, comps, id);
  if (rings.empty()) return;
  double perimeter = 0.0;
  for (const auto& r : rings) perimeter += ring_perimeter(r);
  const double width = 2.0 * (area_px(comps.list[id].size()) * run.wk.s * run.wk.s) / std::max(perimeter, MIN_PERIMETER);
  if (width < BEAN_BELOW_MM) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rings.size(); ++i)
      if (ring_area(rings[i]) >= ring_area(rings[best])) best = i;
    run.design.add(closed_path(rings[best]), Style::Bean, thread);
  } else {
    const Style style = width < SATIN_BELOW_MM ? Style::SatinFill : Style::Tatami;
    auto p = design::params::Params::for_style(style);
    p.spacing = run.opts.spacing;
    p.angle = angle;
    design::Area area;
    for (const auto& r : rings) area.rings.push_back(design::geometry::corners(r));
    if (run.opts.outline) run.outline_rings.insert(run.outline_rings.end(), rings.begin(), rings.end());
    run.design.add_with(std::move(area), style, std::move(p), thread);
  }
  ++run.objects;
}

void add_outlines(Run& run, std::span<const Colour> centres) {
  if (!run.opts.outline || run.outline_rings.empty()) return;
  std::size_t darkest = 0;
  for (std::size_t j = 1; j < centres.size(); ++j) {
    const Colour& c = centres[j];
    const Colour& d = centres[darkest];
    if (c[0] + c[1] + c[2] < d[0] + d[1] + d[2]) darkest = j;
  }
  const Colour& c = centres[darkest];
  const std::size_t thread = run.design.thread_for_rgb(
      {truncated_channel(c[0]), truncated_channel(c[1]), truncated_channel(c[2])}, OUTLINE_THREAD);
  auto p = design::params::Params::for_style(Style::Run);
  p.stitch_len = OUTLINE_STITCH_MM;
  for (const auto& ring : run.outline_rings) {
    run.design.add_with(closed_path(ring), Style::Run, p, thread);
    ++run.objects;
  }
}

}  // namespace

std::array<std::uint32_t, 2> working_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_px) {
  const std::uint32_t longer = std::max(width, height);
  const double scale = longer == 0 ? 1.0 : std::min(double(max_px) / double(longer), 1.0);
  const auto side = [scale](std::uint32_t v) {
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::round(scale * double(v))), 1);
  };
  return {side(width), side(height)};
}

std::optional<ClassicResult> auto_digitize_with(const imageio::Image& artwork, const ClassicOpts& opts,
                                                design::Design& design, const Progress& progress) {
  const auto report = [&](float p) { return !progress || progress(p); };
  if (!report(PROGRESS_START)) return std::nullopt;

  const Working wk = working_image(artwork, opts);
  const std::vector<Colour> samples = sample(wk.image);
  const std::vector<Colour> centres = samples.empty() ? std::vector<Colour>{} : kmeans(samples, cluster_count(opts.colours));
  std::vector<std::uint16_t> labels = label(wk.image, centres);
  for (int i = 0; i < MAJORITY_PASSES; ++i) majority(labels, wk.w, wk.h);
  if (!report(PROGRESS_CLUSTERED)) return std::nullopt;

  if (opts.remove_background) remove_background(labels, wk.w, wk.h);
  const double min_px = std::ceil(opts.speck_mm2 / (wk.s * wk.s));
  for (int pass = 0; pass < SPECK_PASSES; ++pass)
    if (!merge_specks(labels, wk.w, wk.h, min_px)) break;
  if (!report(PROGRESS_CLEANED)) return std::nullopt;

  const Components comps = components(labels, wk.w, wk.h);
  const std::vector<std::uint16_t> order = colour_order(comps, labels);
  Run run{opts, wk, design, {}, 0};
  const std::size_t n = order.size();
  for (std::size_t rank = 0; rank < n; ++rank) {
    if (!report(PROGRESS_CLEANED + PROGRESS_COLOURS * float(rank) / float(n))) return std::nullopt;
    const Colour& c = centres[order[rank]];
    const design::Rgb rgb{rounded_channel(c[0]), rounded_channel(c[1]), rounded_channel(c[2])};
    const std::size_t thread = design.thread_for_rgb(rgb, formats::charts::nearest_name(rgb).first);
    const double angle = opts.turn_per_colour ? opts.angle + double((rank * TURN_PER_RANK) % HALF_TURN) : opts.angle;
    std::vector<std::uint32_t> mine;
    for (std::uint32_t id = 0; id < comps.list.size(); ++id)
      if (labels[comps.list[id][0]] == order[rank]) mine.push_back(id);
    std::stable_sort(mine.begin(), mine.end(), [&](std::uint32_t a, std::uint32_t b) {
      const std::uint32_t ra = comps.list[a][0] / wk.w, rb = comps.list[b][0] / wk.w;
      if (ra != rb) return ra < rb;
      return comps.list[a].size() > comps.list[b].size();
    });
    for (std::uint32_t id : mine) make_region(run, comps, id, thread, angle);
  }
  if (n > 0) add_outlines(run, centres);
  if (progress) progress(PROGRESS_DONE);
  return ClassicResult{run.objects, n};
}

}  // namespace autodigitize::classic
