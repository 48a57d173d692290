// Figures of one sewn result: plan counts, and against the truth fidelity,
// colour difference, fabric showing and the distance to the tips.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>

#include "autodigitize/bench/bench.hpp"
#include "autodigitize/bench/stamp.hpp"
#include "autodigitize/color/color.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/travel.hpp"

namespace autodigitize::bench {

namespace {

namespace color = autodigitize::color;

// Stitches reach this far around their path, mm.
constexpr double STAMP_RADIUS_MM = 0.2;
// Density cells, mm, and the penetrations per mm² above which one is too dense.
constexpr double DENSITY_CELL_MM = 2.0;
constexpr double DENSITY_LIMIT = 11.0;
// Half-width of the band that counts as seam, mm.
constexpr double SEAM_HALF_MM = 0.3;
// Tips look for their label's stitching this far, mm, and score it when none is found.
constexpr double TIP_REACH_MM = 3.0;
// No sewn colour in the colour raster.
constexpr std::uint16_t NO_COLOUR = 0xFFFF;
// nearest_label looks this many pixels around the point.
constexpr std::int64_t NEAREST_LABEL_REACH = 5;

std::size_t count_cmd(const stitch::Pattern& plan, stitch::Cmd cmd) {
  return static_cast<std::size_t>(
      std::count_if(plan.stitches.begin(), plan.stitches.end(), [cmd](const stitch::Stitch& s) { return s.cmd == cmd; }));
}

// Paths count their nodes, areas the points of each ring, columns the points of both rails. An
// object of another shape adds nothing.
std::size_t count_nodes(const design::Design& d) {
  std::size_t n = 0;
  for (const auto& obj : d.objects) {
    if (const auto* p = obj.shape.get_if<design::Path>()) n += p->nodes.size();
    if (const auto* a = obj.shape.get_if<design::Area>())
      for (const auto& r : a->rings) n += r.size();
    if (const auto* c = obj.shape.get_if<design::Column>()) n += c->left.size() + c->right.size();
  }
  return n;
}

// Sums in mm the steps between two neighbouring Stitch commands whose end stitch is marked Travel,
// hidden ones included. A trim or colour change in between breaks the pair, so that distance is
// not counted.
double travel_all(const stitch::Pattern& plan) {
  double sum = 0.0;
  // Stopping at the shorter list keeps meta[i] in range; a plan without meta gives 0.
  for (std::size_t i = 1; i < plan.stitches.size() && i < plan.meta.size(); ++i) {
    const auto& a = plan.stitches[i - 1];
    const auto& b = plan.stitches[i];
    if (a.cmd != stitch::Cmd::Stitch || b.cmd != stitch::Cmd::Stitch || plan.meta[i].stage != stitch::Stage::Travel)
      continue;
    // Coordinates are tenths of a millimetre: a step of 30 across and 40 down is 50 units, so 5
    // mm.
    sum += std::hypot(double(b.x) - a.x, double(b.y) - a.y) / 10.0;
  }
  return sum;
}

std::size_t dense_cells(const stitch::Pattern& plan) {
  const auto map = stitch::diagnostics::DensityMap::of(plan, DENSITY_CELL_MM);
  std::size_t n = 0;
  // The comparison is strict, so a cell exactly at the limit is not counted.
  for (std::uint32_t r = 0; r < map.rows; ++r)
    for (std::uint32_t c = 0; c < map.cols; ++c) n += map.density(c, r) > DENSITY_LIMIT ? 1 : 0;
  return n;
}

// Distinct threads of the plan: its thread list when it names every block's,
// else (a machine file) its blocks' distinct colours.
std::size_t thread_count(const stitch::Pattern& plan) {
  // One entry per block is the test for a usable thread list. Threads {2, 0, 2} for three blocks
  // give 2. The copy is needed because std::unique drops neighbouring duplicates only, so the list
  // must be sorted first.
  if (plan.threads.size() == plan.colors.size()) {
    std::vector<std::size_t> threads = plan.threads;
    std::sort(threads.begin(), threads.end());
    return static_cast<std::size_t>(std::unique(threads.begin(), threads.end()) - threads.begin());
  }
  // Without such a list two blocks of equal RGB pass for one thread.
  std::vector<stitch::Rgb> colours;
  for (const auto& c : plan.colors) colours.push_back(c.rgb);
  std::sort(colours.begin(), colours.end());
  return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// Needs nothing from the truth, so measure can fill these figures for any plan. It expects a fresh
// Metrics, because travel_showing is added to rather than set.
void plan_counts(const design::Design* design, const stitch::Pattern& plan, Metrics& m) {
  m.stitches = count_cmd(plan, stitch::Cmd::Stitch);
  m.trims = count_cmd(plan, stitch::Cmd::Trim);
  m.colour_changes = count_cmd(plan, stitch::Cmd::ColorChange);
  m.colour_blocks = plan.colors.size();
  m.threads = thread_count(plan);
  m.nodes = design ? count_nodes(*design) : 0;
  for (const auto& [a, b] : stitch::plan::travel_showing(plan, 0)) m.travel_showing += a + b;
  m.travel_all = travel_all(plan);
  m.dense_cells = dense_cells(plan);
}

// The gate for the raster code below: the label count must equal w × h or the row-major indices
// would run out of the vector, and the scale must be positive because distances are divided by it.
bool usable(const Truth& t) {
  return t.w > 0 && t.h > 0 && t.labels.size() == std::size_t{t.w} * t.h && std::isfinite(t.px_per_mm) &&
         t.px_per_mm > 0.0;
}

// The sewn-colour raster: per pixel an index into `colours`, NO_COLOUR when bare.
struct SewnColours {
  std::vector<std::uint16_t> at;
  std::vector<Rgb> colours;
};

// Paints the blocks' real thread colours, where sewn_labels paints the nearest truth label. Later
// segments overwrite earlier ones, so a pixel keeps the colour stamped last.
SewnColours sewn_colours(const Truth& t, const stitch::Pattern& plan, geom::Pt offset) {
  SewnColours out;
  out.at.assign(t.labels.size(), NO_COLOUR);
  std::vector<std::uint16_t> block_colour;
  for (const auto& c : plan.colors) {
    // Equal colours share one index: blocks red, blue, red give colours {red, blue} and
    // block_colour {0, 1, 0}. The counts in coverage thus add up per colour, not per block.
    auto it = std::find(out.colours.begin(), out.colours.end(), c.rgb);
    if (it == out.colours.end()) it = out.colours.insert(out.colours.end(), c.rgb);
    block_colour.push_back(static_cast<std::uint16_t>(it - out.colours.begin()));
  }
  const double r = STAMP_RADIUS_MM * t.px_per_mm;
  walk_segments(plan, offset, [&](std::size_t block, geom::Pt a, geom::Pt b) {
    // A segment whose block has no colour entry leaves the pixels as they were.
    if (block >= block_colour.size()) return;
    const std::uint16_t v = block_colour[block];
    stamp(t.pixel_of(a), t.pixel_of(b), r, t.w, t.h, [&](std::size_t i) { out.at[i] = v; });
  });
  return out;
}

// The colour sewn most often over a label (the greatest colour on equal counts).
std::optional<Rgb> commonest(const std::vector<std::size_t>& counts, const std::vector<Rgb>& colours) {
  // An index rather than a colour, so that "nothing sewn yet" stays distinct from entry 0. The tie
  // rule compares red, then green, then blue, which keeps the result independent of block order:
  // at equal counts {200, 30, 40} beats {30, 130, 70}.
  std::optional<std::size_t> best;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    if (counts[j] == 0) continue;
    if (!best || counts[j] > counts[*best] || (counts[j] == counts[*best] && colours[j] > colours[*best])) best = j;
  }
  if (!best) return std::nullopt;
  return colours[*best];
}

// Scores each label that occurs, then takes mean and worst over the labels, not over pixels, so a
// small detail weighs as much as a large area. With 900 of 1000 pixels right on one label and 10
// of 20 on another, the shares are 0.9 and 0.5, the mean 0.7 and the worst 0.5.
void coverage(const Truth& t, const design::Design* design, const std::vector<std::uint8_t>& sewn,
              const SewnColours& sc, Metrics& m) {
  std::vector<double> fidelity, delta_e;
  for (std::uint8_t label : t.colours()) {
    std::size_t n = 0, hit = 0;
    std::vector<std::size_t> counts(sc.colours.size(), 0);
    for (std::size_t i = 0; i < t.labels.size(); ++i) {
      if (t.labels[i] != label) continue;
      ++n;
      hit += sewn[i] == label ? 1 : 0;
      // Counts whichever colour lies here, even one that belongs to a neighbouring label.
      if (sc.at[i] != NO_COLOUR) ++counts[sc.at[i]];
    }
    fidelity.push_back(double(hit) / double(n));
    const auto sewn_rgb = commonest(counts, sc.colours);
    // A label with nothing sewn over it scores 0 in fidelity but adds no colour difference.
    // Without a design the delta_e figures stay unset.
    if (design && sewn_rgb)
      delta_e.push_back(color::ciede2000(color::cielab(*sewn_rgb), color::cielab(t.rgb[label])));
  }
  if (!fidelity.empty()) {
    m.fidelity_mean = std::accumulate(fidelity.begin(), fidelity.end(), 0.0) / double(fidelity.size());
    m.fidelity_worst = *std::min_element(fidelity.begin(), fidelity.end());
  }
  if (!delta_e.empty()) {
    m.delta_e_mean = std::accumulate(delta_e.begin(), delta_e.end(), 0.0) / double(delta_e.size());
    m.delta_e_worst = *std::max_element(delta_e.begin(), delta_e.end());
  }
}

void fabric(const Truth& t, const std::vector<std::uint8_t>& sewn, Metrics& m) {
  std::size_t labelled = 0, bare = 0;
  for (std::size_t i = 0; i < t.labels.size(); ++i) {
    if (t.labels[i] == NO_LABEL) continue;
    ++labelled;
    bare += sewn[i] == NO_LABEL ? 1 : 0;
  }
  // The floor of 1 avoids dividing by zero; a truth without labelled pixels reads as 0 %.
  m.fabric_all = 100.0 * double(bare) / double(std::max<std::size_t>(labelled, 1));

  // Rounded up so the band never gets thinner than asked: at 11.11 pixels per mm, 3.33 becomes 4.
  // Signed 64-bit values let y - s drop below 0 before it is clipped.
  const auto s = static_cast<std::int64_t>(std::ceil(SEAM_HALF_MM * t.px_per_mm));
  const auto w = std::int64_t(t.w), h = std::int64_t(t.h);
  // A mask rather than a running count, since the squares of neighbouring seam pixels overlap and
  // a pixel must count once.
  std::vector<std::uint8_t> marked(t.labels.size(), 0);
  const auto mark = [&](std::int64_t x, std::int64_t y) {
    for (std::int64_t yy = std::max<std::int64_t>(y - s, 0); yy <= std::min(y + s, h - 1); ++yy)
      for (std::int64_t xx = std::max<std::int64_t>(x - s, 0); xx <= std::min(x + s, w - 1); ++xx)
        marked[std::size_t(yy * w + xx)] = 1;
  };
  // Two different labels must touch; an edge against unlabelled ground is no seam.
  const auto seam = [&](std::uint8_t a, std::int64_t j) { return t.labels[std::size_t(j)] != a && t.labels[std::size_t(j)] != NO_LABEL; };
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint8_t l = t.labels[std::size_t(y * w + x)];
      if (l == NO_LABEL) continue;
      // Looking right and down is enough to meet each neighbouring pair once. With s = 4, a seam
      // between columns 50 and 51 marks columns 46 to 54.
      if (x + 1 < w && seam(l, y * w + x + 1)) mark(x, y);
      if (y + 1 < h && seam(l, (y + 1) * w + x)) mark(x, y);
    }
  }
  std::size_t seam_px = 0, seam_bare = 0;
  for (std::size_t i = 0; i < t.labels.size(); ++i) {
    // The squares can spill onto unlabelled ground, where bare fabric is expected.
    if (!marked[i] || t.labels[i] == NO_LABEL) continue;
    ++seam_px;
    seam_bare += sewn[i] == NO_LABEL ? 1 : 0;
  }
  // Unset when no two labels touch, which differs from a measured 0 %.
  if (seam_px > 0) m.fabric_seams = 100.0 * double(seam_bare) / double(seam_px);
}

// Whole pixel index of a coordinate, halves away from zero, within 0..size-1.
std::int64_t clamped_round(double v, std::uint32_t size) {
  // NaN passes through clamp and has no defined integer value, so it is caught first. Clamping
  // before the cast covers infinities too. The size must be at least 1, which usable ensures.
  if (std::isnan(v)) return 0;
  return std::int64_t(std::clamp(std::round(v), 0.0, double(size - 1)));
}

// Distance in mm from the tip to the nearest pixel sewn with the tip's own label. That label is
// read under the tip, or close by when the tip lies just off its shape.
double tip_distance(const Truth& t, const std::vector<std::uint8_t>& sewn, const Tip& tip) {
  const double x = tip[0], y = tip[1], k = t.px_per_mm;
  std::uint8_t label = t.labels[std::size_t(clamped_round(y, t.h)) * t.w + std::size_t(clamped_round(x, t.w))];
  if (label == NO_LABEL) label = nearest_label(t, x, y);
  // Window bounds clamped in doubles: a tip far off the image gives an empty window.
  const double reach = std::trunc(TIP_REACH_MM * k);
  const auto lo = [reach](double v) { return std::max(std::trunc(v) - reach, 0.0); };
  const auto hi = [reach](double v, std::uint32_t size) { return std::min(std::trunc(v) + reach, double(size) - 1.0); };
  double best = std::numeric_limits<double>::infinity();
  for (double r = lo(y); r <= hi(y, t.h); r += 1.0) {
    for (double c = lo(x); c <= hi(x, t.w); c += 1.0) {
      if (sewn[std::size_t(r) * t.w + std::size_t(c)] != label) continue;
      // Measured from the unrounded tip: a pixel 3 across and 4 down is 5 pixels away, or 0.45 mm
      // at 11.11 pixels per mm.
      best = std::min(best, std::hypot(c - x, r - y));
    }
  }
  return std::isfinite(best) ? best / k : TIP_REACH_MM;
}

void tips_figures(const Truth& t, const std::vector<std::uint8_t>& sewn, std::span<const Tip> tips, Metrics& m) {
  // Leaves both figures unset and keeps the mean from dividing by zero.
  if (tips.empty()) return;
  std::vector<double> d;
  for (const Tip& tip : tips) d.push_back(tip_distance(t, sewn, tip));
  m.tips_mean = std::accumulate(d.begin(), d.end(), 0.0) / double(d.size());
  m.tips_worst = *std::max_element(d.begin(), d.end());
}

}  // namespace

std::uint8_t nearest_label(const Truth& truth, double x, double y) {
  if (truth.w == 0 || truth.h == 0 || !std::isfinite(x) || !std::isfinite(y)) return NO_LABEL;
  // Points far off the image find nothing; clamping keeps the arithmetic in range.
  const double far = double(std::max(truth.w, truth.h)) + double(NEAREST_LABEL_REACH) + 1.0;
  // On an image 1000 pixels wide and no taller, far is 1006, so the widest square around a clamped
  // point starts at 1001, still past the last column 999.
  const auto cx = std::int64_t(std::clamp(std::round(x), -far, far));
  const auto cy = std::int64_t(std::clamp(std::round(y), -far, far));
  // Squares grow by their half side, so a corner pixel at (3, 3) is found before one at (4, 0)
  // although it is farther away. Within a square the upper row wins, then the left column.
  for (std::int64_t r = 0; r <= NEAREST_LABEL_REACH; ++r) {
    for (std::int64_t yy = cy - r; yy <= cy + r; ++yy) {
      if (yy < 0 || yy >= std::int64_t(truth.h)) continue;
      for (std::int64_t xx = cx - r; xx <= cx + r; ++xx) {
        if (xx < 0 || xx >= std::int64_t(truth.w)) continue;
        const std::uint8_t l = truth.labels[std::size_t(yy) * truth.w + std::size_t(xx)];
        if (l != NO_LABEL) return l;
      }
    }
  }
  return NO_LABEL;
}

std::uint8_t truth_colour(const Truth& truth, Rgb c) {
  const color::Lab want = color::cielab(c);
  std::uint8_t best = NO_LABEL;
  double best_d = std::numeric_limits<double>::infinity();
  for (std::uint8_t l : truth.colours()) {
    const double d = color::ciede2000(color::cielab(truth.rgb[l]), want);
    // Strictly less: labels come in ascending order, so the lowest one wins a tie.
    if (d < best_d) {
      best_d = d;
      best = l;
    }
  }
  return best;
}

std::vector<std::uint8_t> sewn_labels(const Truth& truth, const stitch::Pattern& plan, geom::Pt offset) {
  std::vector<std::uint8_t> out(truth.labels.size(), NO_LABEL);
  if (!usable(truth)) return out;
  std::vector<std::uint8_t> block_label;
  // Matched once per block, so the colour comparison is not repeated for each segment.
  for (const auto& c : plan.colors) block_label.push_back(truth_colour(truth, c.rgb));
  const double r = STAMP_RADIUS_MM * truth.px_per_mm;
  walk_segments(plan, offset, [&](std::size_t block, geom::Pt a, geom::Pt b) {
    const std::uint8_t v = block < block_label.size() ? block_label[block] : NO_LABEL;
    // Overlaps go to the label stamped last, like thread lying on top.
    stamp(truth.pixel_of(a), truth.pixel_of(b), r, truth.w, truth.h, [&](std::size_t i) { out[i] = v; });
  });
  return out;
}

Metrics measure(const Truth* truth, const design::Design* design, const stitch::Pattern& plan,
                std::span<const Tip> tips, geom::Pt offset) {
  Metrics m;
  plan_counts(design, plan, m);
  // The plan counts are already in m; the truth figures stay unset, and the helpers below rely on
  // this check for their indexing.
  if (!truth || !usable(*truth)) return m;
  // Both rasters take the same offset, because coverage reads them side by side at the same pixel
  // index.
  const std::vector<std::uint8_t> sewn = sewn_labels(*truth, plan, offset);
  const SewnColours sc = sewn_colours(*truth, plan, offset);
  coverage(*truth, design, sewn, sc, m);
  fabric(*truth, sewn, m);
  tips_figures(*truth, sewn, tips, m);
  if (design) satin_checks(*truth, *design, plan, offset, m);
  return m;
}

}  // namespace autodigitize::bench
