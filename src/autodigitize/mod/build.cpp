// The build stage driver: maps over the working grid, the region order, the
// objects of each entry, the outline, the made list's order and its counts.
#include "autodigitize/mod/build.hpp"

#include <algorithm>
#include <compare>
#include <limits>

#include "autodigitize/mod/regions.hpp"
#include "lettering/lettering.hpp"

namespace autodigitize {

namespace {

using raster::NO_COMPONENT;

// Progress of the entries: from 0.4 over 0.55 of the range.
constexpr float ENTRIES_FROM = 0.4f;
constexpr float ENTRIES_SPAN = 0.55f;
// Outline runs of the darkest colour.
constexpr double OUTLINE_STITCH_MM = 2.0;
// The sort key of objects outside the region order.
constexpr std::size_t NO_ENTRY = std::numeric_limits<std::size_t>::max();

constexpr std::string_view NOTHING_TO_SEW = "Nothing to sew: every colour is dropped or too small.";

bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }
bool total_less(float a, float b) { return std::strong_order(a, b) < 0; }

std::optional<Layer> entry_layer(const Region& r) {
  switch (r.kind) {
    case RegionKind::Fill: return Layer::Fill;
    case RegionKind::Satin: return r.arms ? Layer::Fill : Layer::Satin;
    case RegionKind::Run: return Layer::Run;
    case RegionKind::DontSew: return std::nullopt;
  }
  return std::nullopt;
}

raster::Ids owner_map(const Analysis& a, const std::vector<std::pair<Layer, std::size_t>>& order,
                      const std::map<std::size_t, std::vector<std::size_t>>& holes_of) {
  auto owners = raster::Ids::sized(a.labels.w, a.labels.h, NO_COMPONENT);
  const auto own = [&](const Region& r, std::uint32_t e) {
    for (const std::uint32_t p : r.pixels)
      if (p < owners.data.size()) owners.data[p] = e;
  };
  for (std::size_t e = 0; e < order.size(); ++e) {
    const std::size_t i = order[e].second;
    own(a.regions[i], static_cast<std::uint32_t>(e));
    if (const auto it = holes_of.find(i); it != holes_of.end())
      for (const std::size_t h : it->second) own(a.regions[h], static_cast<std::uint32_t>(e));
  }
  return owners;
}

// Palette slots of the sewn colours, entered in detected-colour order.
std::vector<std::optional<std::size_t>> colour_slots(const Analysis& a, design::Design& design) {
  std::vector<std::optional<std::size_t>> slots(a.threads.size());
  for (const std::size_t c : a.sewn_colours(0, a.threads.size()))
    if (c < slots.size()) slots[c] = thread_index(design, a.threads[c]);
  return slots;
}

std::size_t thread_of(const Analysis& a, const std::vector<std::optional<std::size_t>>& slots, std::size_t colour,
                      design::Design& design) {
  if (colour < slots.size() && slots[colour]) return *slots[colour];
  const design::Thread fallback{};
  return thread_index(design, colour < a.threads.size() ? a.threads[colour] : fallback);
}

// The darkest sewn colour by OKLab lightness, the first of equals.
std::optional<std::size_t> darkest_colour(const Analysis& a) {
  std::optional<std::size_t> best;
  for (const std::size_t c : a.sewn_colours(0, a.threads.size())) {
    if (c >= a.swatches.size()) continue;
    if (!best || total_less(a.swatches[c].lab[0], a.swatches[*best].lab[0])) best = c;
  }
  return best;
}

void add_outline(const Analysis& a, const std::vector<std::optional<std::size_t>>& slots, design::Design& design,
                 std::vector<Made>& made) {
  const auto dark = darkest_colour(a);
  if (!dark) return;
  const std::size_t thread = thread_of(a, slots, *dark, design);
  const std::size_t count = made.size();
  for (std::size_t m = 0; m < count; ++m) {
    if (made[m].layer != Layer::Fill) continue;
    const auto* area = made[m].object.shape.get_if<design::Area>();
    if (!area) continue;
    const std::vector<design::geometry::Nodes> rings = area->rings;
    for (const auto& ring : rings) {
      design::EmbObject run =
          new_object(design, design::Shape(design::Path{ring, true}), design::params::Style::Run, thread);
      run.params.stitch_len = OUTLINE_STITCH_MM;
      made.push_back(Made{std::move(run), {}, NO_REGION, Layer::Run});
    }
  }
}

// Stable sort by (entry of the object's region, layer).
void sort_made(std::vector<Made>& made, const std::vector<std::pair<Layer, std::size_t>>& order,
               std::size_t regions) {
  std::vector<std::size_t> entry_of(regions, NO_ENTRY);
  for (std::size_t e = 0; e < order.size(); ++e) entry_of[order[e].second] = e;
  const auto key = [&](const Made& m) {
    const std::size_t e = m.region < entry_of.size() ? entry_of[m.region] : NO_ENTRY;
    return std::pair{e, m.layer};
  };
  std::stable_sort(made.begin(), made.end(), [&](const Made& x, const Made& y) { return key(x) < key(y); });
}

std::size_t colours_used(const std::vector<Made>& made) {
  std::set<std::size_t> used;
  for (const auto& m : made) {
    used.insert(m.object.color);
    if (m.object.params.blend) used.insert(*m.object.params.blend);
  }
  return used.size();
}

}  // namespace

raster::Ids region_index_map(const Analysis& a) {
  auto index = raster::Ids::sized(a.labels.w, a.labels.h, NO_COMPONENT);
  for (std::size_t i = 0; i < a.regions.size(); ++i)
    for (const std::uint32_t p : a.regions[i].pixels)
      if (p < index.data.size()) index.data[p] = static_cast<std::uint32_t>(i);
  return index;
}

NeighbourSets neighbour_sets(const raster::Ids& index, std::size_t regions) {
  NeighbourSets out(regions);
  for (std::size_t y = 0; y < index.h; ++y)
    for (std::size_t x = 0; x < index.w; ++x) {
      const std::uint32_t r = index.at(x, y);
      if (r == NO_COMPONENT || r >= regions) continue;
      const auto look = [&](bool inside, std::size_t nx, std::size_t ny) {
        if (!inside) {
          out[r].insert(NO_COMPONENT);
          return;
        }
        const std::uint32_t q = index.at(nx, ny);
        if (q != r) out[r].insert(q);
      };
      look(x > 0, x - 1, y);
      look(x + 1 < index.w, x + 1, y);
      look(y > 0, x, y - 1);
      look(y + 1 < index.h, x, y + 1);
    }
  return out;
}

std::map<std::size_t, std::size_t> see_through(const std::vector<Region>& regions, const NeighbourSets& neighbours) {
  std::map<std::size_t, std::size_t> holes;
  for (std::size_t i = 0; i < regions.size() && i < neighbours.size(); ++i) {
    const Region& ri = regions[i];
    if (ri.kind == RegionKind::DontSew || neighbours[i].size() != 1) continue;
    const std::uint32_t n = *neighbours[i].begin();
    if (n == NO_COMPONENT || n >= regions.size() || regions[n].colour == ri.colour) continue;
    std::optional<std::size_t> host;
    for (const std::uint32_t k : neighbours[n]) {
      if (k == NO_COMPONENT || k == i || k >= regions.size()) continue;
      const Region& rk = regions[k];
      if (rk.colour != ri.colour || rk.kind == RegionKind::DontSew || !total_less(ri.area, rk.area)) continue;
      if (!host || total_less(regions[*host].area, rk.area)) host = k;
    }
    if (host && (regions[*host].kind == RegionKind::Fill || regions[*host].arms)) holes[i] = *host;
  }
  return holes;
}

std::vector<std::pair<Layer, std::size_t>> region_order(const std::vector<Region>& regions,
                                                        const std::map<std::size_t, std::size_t>& holes) {
  std::vector<std::pair<Layer, std::size_t>> order;
  for (std::size_t i = 0; i < regions.size(); ++i)
    if (const auto layer = entry_layer(regions[i]); layer && !holes.contains(i)) order.emplace_back(*layer, i);
  std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    const double ax = regions[x.second].area, ay = regions[y.second].area;
    if (std::strong_order(ax, ay) != 0) return total_less(ay, ax);
    return x.second < y.second;
  });
  return order;
}

std::vector<std::pair<Layer, std::size_t>> group_colours(const std::vector<std::pair<Layer, std::size_t>>& order,
                                                         const std::vector<Region>& regions,
                                                         const NeighbourSets& neighbours) {
  const std::size_t n = order.size();
  std::vector<std::size_t> entry_of(regions.size(), n);
  for (std::size_t e = 0; e < n; ++e) entry_of[order[e].second] = e;
  // The entry a region must follow: the one region all around it, in its layer.
  std::vector<std::optional<std::size_t>> inside(n);
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t i = order[e].second;
    if (i >= neighbours.size() || neighbours[i].size() != 1) continue;
    const std::uint32_t around = *neighbours[i].begin();
    if (around >= regions.size() || entry_of[around] == n) continue;
    if (order[entry_of[around]].first == order[e].first) inside[e] = entry_of[around];
  }
  std::vector<char> placed(n, 0);
  std::vector<std::pair<Layer, std::size_t>> out;
  out.reserve(n);
  std::optional<std::size_t> colour;
  for (std::size_t first = 0; first < n;) {
    const Layer layer = order[first].first;
    std::size_t end = first;
    while (end < n && order[end].first == layer) ++end;
    for (std::size_t taken = first; taken < end; ++taken) {
      std::optional<std::size_t> pick, same;
      for (std::size_t e = first; e < end && !same; ++e) {
        if (placed[e] || (inside[e] && !placed[*inside[e]])) continue;
        if (!pick) pick = e;
        if (colour && regions[order[e].second].colour == *colour) same = e;
      }
      if (same) pick = same;
      // Enclosure never loops; a first unplaced entry keeps the walk safe anyway.
      if (!pick) pick = static_cast<std::size_t>(std::find(placed.begin() + first, placed.begin() + end, 0) - placed.begin());
      placed[*pick] = 1;
      colour = regions[order[*pick].second].colour;
      out.push_back(order[*pick]);
    }
    first = end;
  }
  return out;
}

std::optional<AutoResult> build(const Analysis& a, const AutoOpts& opts, design::Design& design,
                                const Progress& progress) {
  return build(a, opts, design, progress, nullptr, FILLS_AHEAD);
}

std::optional<AutoResult> build(const Analysis& a, const AutoOpts& opts, design::Design& design,
                                const Progress& progress, TrialPool* trials, std::size_t ahead) {
  const std::size_t saved_objects = design.objects.size();
  const std::size_t saved_threads = design.threads.size();
  // A cancelled build leaves the caller's objects and palette as they were.
  const auto cancelled = [&]() -> std::optional<AutoResult> {
    design.objects.resize(saved_objects);
    design.threads.resize(saved_threads);
    return std::nullopt;
  };

  const RunConstants k = run_constants(opts, a);
  const raster::Ids index = region_index_map(a);
  const NeighbourSets neighbours = neighbour_sets(index, a.regions.size());
  const auto holes = see_through(a.regions, neighbours);
  std::map<std::size_t, std::vector<std::size_t>> holes_of;
  for (const auto& [hole, host] : holes) holes_of[host].push_back(hole);
  const auto order = group_colours(region_order(a.regions, holes), a.regions, neighbours);
  const raster::Ids owners = owner_map(a, order, holes_of);
  const auto slots = colour_slots(a, design);

  std::vector<Made> made;
  AutoResult result;
  result.notes = a.notes;
  const BuildScene scene{a, opts, k, owners, trials};
  PendingAngles angles(trials ? *trials : TrialPool::shared(), ahead);
  float mark = ENTRIES_FROM;
  const std::size_t n = order.size();
  for (std::size_t e = 0; e < n; ++e) {
    mark = ENTRIES_FROM + ENTRIES_SPAN * static_cast<float>(e) / static_cast<float>(n);
    if (!progress(mark)) return cancelled();
    const auto [layer, i] = order[e];
    const Region& region = a.regions[i];
    const std::size_t thread = thread_of(a, slots, region.colour, design);
    const auto it = holes_of.find(i);
    const RegionEntry entry =
        region_entry(scene, e, n, i, thread, it == holes_of.end() ? std::vector<std::size_t>{} : it->second);
    if (layer == Layer::Fill) {
      if (!fill_path(scene, entry, design, made, progress, angles)) return cancelled();
      mark = entry_progress(e, n);
    } else if (layer == Layer::Satin) {
      satin_path(scene, entry, design, made);
    } else {
      run_path(scene, entry, design, made);
    }
  }
  // Every angle is settled before anything reads the made list as a whole.
  if (!settle_until(angles, 0, made, progress, mark)) return cancelled();

  if (opts.outline) add_outline(a, slots, design, made);
  // Kept words are sewn as lettering, so there is something to sew after all.
  if (made.empty() && a.words.empty()) result.notes.emplace_back(NOTHING_TO_SEW);
  sort_made(made, order, a.regions.size());

  lettering::FontCache fonts;
  for (const auto& word : a.words) made.push_back(Made{lettering_for(design, fonts, word), {}, NO_REGION, Layer::Run});

  result.colours = colours_used(made);
  result.objects = made.size();
  auto done = finish(std::move(made), std::move(result), design, progress, fonts);
  if (!done) return cancelled();
  return done;
}

std::optional<AutoResult> digitize(const imageio::Image& image, const AutoOpts& opts,
                                   const production::Palette* chart, design::Design& design,
                                   const Progress& progress) {
  const auto analysis = analyze(image, opts, chart, progress);
  if (!analysis) return std::nullopt;
  return build(*analysis, opts, design, progress);
}

}  // namespace autodigitize
