// Tatami and satin fills: stitching the sections, their outlines and their
// nearest-neighbour order; walks along the middle of an area.
#include "stitch/fill.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stitch/fill_frame.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"

namespace stitch::fill {
namespace {

using geom::Pt;

// Needle points along a tatami row are at least this far apart (mm).
constexpr double kMinStep = 0.5;
// No tatami needle point lies nearer a row end than this share of the step.
constexpr double kEndShare = 0.3;
// The longest satin-fill stitch is never below this (mm).
constexpr double kMinSatinStitch = 2.0;
// Turn tolerance: whichever is larger of these multiples of the stitch
// length and of the row spacing.
constexpr double kTurnPerStitch = 1.2;
constexpr double kTurnPerRow = 4.0;
// Section outlines reach this share of a row spacing beyond the first and
// last rows, and are simplified within kOutlineTolerance (mm).
constexpr double kOutlineMargin = 0.51;
constexpr double kOutlineTolerance = 0.05;
// Needle points of one stitch variant of a whole fill; a fill that would need
// more (a huge area at a tiny step) takes longer steps instead.
constexpr double kMaxFillPoints = 2'000'000.0;
// Nearest-neighbour ordering compares every pair of items; beyond this many
// items the rest keep their order and only their direction is chosen.
constexpr std::size_t kMaxNearestItems = 10'000;
// The routed search labels the remaining sections for every candidate; fills
// of more sections than this take the nearest-neighbour order instead.
constexpr std::size_t kMaxRoutedSections = 200;
// The walk scan follows every split and merge of the area.
constexpr double kUnlimitedTurn = std::numeric_limits<double>::infinity();

double at_least(double v, double floor) { return std::isfinite(v) ? std::max(v, floor) : floor; }

// How the rows of one fill are stitched.
struct Stitcher {
  bool satin;
  double step;     // tatami needle spacing along a row
  double longest;  // satin stitches longer than this are split

  // The row's points in the direction of travel, after its start point.
  void row_tail(const Span& s, bool right_to_left, std::vector<Pt>& out) const {
    const double start = right_to_left ? s.x1 : s.x0;
    const double end = right_to_left ? s.x0 : s.x1;
    if (satin) {
      split(s.row, {start, s.y}, {end, s.y}, out);
    } else {
      inner(s, right_to_left, out);
    }
    out.push_back({end, s.y});
  }

  // Tatami needle points on the row's lattice, shifted a third of a step per
  // row so that the breaks of neighbouring rows do not line up.
  void inner(const Span& s, bool right_to_left, std::vector<Pt>& out) const {
    const double phase = step * static_cast<double>(s.row % 3) / 3.0;
    const double first = std::floor((s.x0 - phase) / step) + 1.0;
    const double last = std::ceil((s.x1 - phase) / step) - 1.0;
    if (!(first <= last)) return;
    const double margin = kEndShare * step;
    const std::size_t mark = out.size();
    for (double j = first; j <= last; j += 1.0) {
      const double x = phase + j * step;
      if (x - s.x0 > margin && s.x1 - x > margin) out.push_back({x, s.y});
    }
    if (right_to_left) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(mark), out.end());
  }

  void split(std::uint64_t row, Pt from, Pt to, std::vector<Pt>& out) const {
    const auto pts = satin::split_points(static_cast<unsigned>(row % 3), from, to, longest);
    out.insert(out.end(), pts.begin(), pts.end());
  }

  // About how many points a section gets, so that its list grows once.
  std::size_t estimate(const Section& sec) const {
    double n = 0.0;
    for (const Span& s : sec) n += (s.x1 - s.x0) / (satin ? longest : step) + 3.0;
    return static_cast<std::size_t>(n);
  }

  // Variant v of a section: row k runs right to left when v + (k mod 2) is 1.
  std::vector<Pt> section(const Section& sec, int v) const {
    std::vector<Pt> out;
    out.reserve(estimate(sec));
    const auto rtl = [v](std::size_t k) { return (v + static_cast<int>(k % 2)) == 1; };
    if (satin && sec.size() >= 2) {
      // One needle point per row at the row's start: long stitches zigzag across.
      for (std::size_t k = 0; k < sec.size(); ++k) {
        const Pt p{rtl(k) ? sec[k].x1 : sec[k].x0, sec[k].y};
        if (!out.empty()) split(sec[k].row, out.back(), p, out);
        out.push_back(p);
      }
      return out;
    }
    for (std::size_t k = 0; k < sec.size(); ++k) {
      out.push_back({rtl(k) ? sec[k].x1 : sec[k].x0, sec[k].y});
      row_tail(sec[k], rtl(k), out);
    }
    return out;
  }
};

// The section's rows with about half a row's margin above and below.
geom::Ring outline_of(const Section& sec, double margin) {
  const Span& first = sec.front();
  const Span& last = sec.back();
  geom::Ring ring;
  ring.reserve(2 * sec.size() + 4);
  ring.push_back({first.x0, first.y - margin});
  for (const Span& s : sec) ring.push_back({s.x0, s.y});
  ring.push_back({last.x0, last.y + margin});
  ring.push_back({last.x1, last.y + margin});
  for (auto it = sec.rbegin(); it != sec.rend(); ++it) ring.push_back({it->x1, it->y});
  ring.push_back({first.x1, first.y - margin});
  return geom::simplify_ring(ring, kOutlineTolerance);
}

// Step and longest stitch raised so that the fill's needle points stay bounded.
Stitcher stitcher_for(const std::vector<Section>& sections, const design::params::Params& params, bool satin) {
  double width = 0.0, across = 0.0;
  for (const auto& sec : sections) {
    for (const Span& s : sec) width += s.x1 - s.x0;
    across += sec.back().y - sec.front().y;
  }
  // A satin stitch between the starts of two overlapping rows is at most
  // twice their widths plus the row gap.
  const double floor = satin ? (4.0 * width + across) / kMaxFillPoints : width / kMaxFillPoints;
  return {satin, std::max(at_least(params.stitch_len, kMinStep), floor),
          std::max(at_least(params.max_len, kMinSatinStitch), floor)};
}

double sq(Pt a, Pt b) {
  const Pt d = a - b;
  return d.dot(d);
}

std::vector<std::vector<Pt>> points_only(std::vector<Alternative> alts) {
  std::vector<std::vector<Pt>> out;
  if (alts.empty()) return out;
  for (auto& s : alts.front()) out.push_back(std::move(s.points));
  return out;
}

}  // namespace

std::vector<Item> order_with(std::vector<Item> items) {
  std::erase_if(items, [](const Item& it) { return it.points.empty(); });
  std::vector<Item> out;
  out.reserve(items.size());
  const auto take = [&](std::size_t i, bool reversed) {
    Item it = std::move(items[i]);
    if (i + 1 != items.size()) items[i] = std::move(items.back());
    items.pop_back();
    if (reversed) std::ranges::reverse(it.points);
    out.push_back(std::move(it));
  };
  if (items.empty()) return out;
  take(0, false);
  while (!items.empty()) {
    const Pt here = out.back().points.back();
    if (items.size() > kMaxNearestItems) {
      const auto& pts = items.front().points;
      take(0, sq(here, pts.back()) < sq(here, pts.front()));
      continue;
    }
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const double d = std::min(sq(here, items[i].points.front()), sq(here, items[i].points.back()));
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    const auto& pts = items[best].points;
    take(best, sq(here, pts.back()) < sq(here, pts.front()));
  }
  return out;
}

std::vector<Alternative> fill(const geom::RingSet& rings, const design::params::Params& params, const Rows& rows,
                              bool satin, bool routed, double angle, double pull) {
  const Rows r = rows.sanitized();
  const double a = radians(angle);
  const double spacing = r.effective_spacing();
  const double turn = std::max(kTurnPerStitch * at_least(params.stitch_len, 0.0), kTurnPerRow * spacing);
  const std::vector<Section> sections = scan(rings, r, satin, routed, a, pull, turn);
  const Stitcher stitcher = stitcher_for(sections, params, satin);
  const Frame frame(a);
  const double margin = kOutlineMargin * spacing;

  std::vector<geom::Ring> outlines;
  outlines.reserve(sections.size());
  for (const auto& sec : sections) outlines.push_back(outline_of(sec, margin));
  for (auto& o : outlines) frame.back_in_place(o);

  if (!routed || sections.size() < 2 || sections.size() > kMaxRoutedSections) {
    std::vector<Item> items;
    items.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) items.push_back({stitcher.section(sections[i], 0), outlines[i]});
    Alternative alt;
    for (auto& it : order_with(std::move(items))) {
      frame.back_in_place(it.points);
      alt.push_back({std::move(it.points), std::move(it.outline), true});
    }
    std::vector<Alternative> out;
    out.push_back(std::move(alt));
    return out;
  }

  std::vector<std::array<std::vector<Pt>, 2>> variants;
  variants.reserve(sections.size());
  for (const auto& sec : sections) variants.push_back({stitcher.section(sec, 0), stitcher.section(sec, 1)});
  std::vector<Alternative> out;
  for (const auto& order : order_sections(sections, variants)) {
    Alternative alt;
    alt.reserve(order.size());
    for (const Way& w : order) {
      std::vector<Pt> pts = variants[w.section][w.way / 2];
      if (w.way % 2 == 1) std::ranges::reverse(pts);
      frame.back_in_place(pts);
      alt.push_back({std::move(pts), outlines[w.section], false});
    }
    out.push_back(std::move(alt));
  }
  return out;
}

std::vector<std::vector<Pt>> tatami(const geom::RingSet& rings, const design::params::Params& params,
                                    const Rows& rows, double angle, double pull) {
  return points_only(fill(rings, params, rows, false, false, angle, pull));
}

std::vector<std::vector<Pt>> satin(const geom::RingSet& rings, const design::params::Params& params,
                                   const Rows& rows, double angle, double pull) {
  return points_only(fill(rings, params, rows.halved(), true, false, angle, pull));
}

std::vector<std::vector<Pt>> centre_walks(const geom::RingSet& rings, double angle, double spacing, double step) {
  const double a = radians(angle);
  const Frame frame(a);
  std::vector<Item> walks;
  for (const auto& sec : scan(rings, Rows{Rows::Even{spacing}}, false, false, a, 0.0, kUnlimitedTurn)) {
    if (sec.size() < 2) continue;
    std::vector<Pt> mids;
    mids.reserve(sec.size());
    for (const Span& s : sec) mids.push_back(frame.back({s.x0 + (s.x1 - s.x0) / 2.0, s.y}));
    auto walk = run::run_stitch(mids, step);
    if (!walk.empty()) walks.push_back({std::move(walk), {}});
  }
  std::vector<std::vector<Pt>> out;
  for (auto& w : order_with(std::move(walks))) out.push_back(std::move(w.points));
  return out;
}

}  // namespace stitch::fill
