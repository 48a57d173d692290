#pragma once
// Every region of an analysis made into objects, for tests, benchmarks and
// pictures: entries in layer order (fills, satins, runs; larger areas first),
// each pixel owned by its entry, one palette slot per sewn colour, then the
// region paths and the kept words. No see-through holes and no sewing order.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "autodigitize/mod/regions.hpp"

namespace test_made {

using namespace autodigitize;

struct Result {
  design::Design design;
  std::vector<Made> made;
  bool done = true;
};

inline std::optional<Layer> entry_layer(const Region& r) {
  switch (r.kind) {
    case RegionKind::Fill: return Layer::Fill;
    case RegionKind::Satin: return r.arms ? Layer::Fill : Layer::Satin;
    case RegionKind::Run: return Layer::Run;
    case RegionKind::DontSew: return std::nullopt;
  }
  return std::nullopt;
}

// Trials of fill angles run on the given pool, or the process-wide one.
inline Result make_all(const Analysis& a, const AutoOpts& opts, const Progress& progress, TrialPool* pool = nullptr) {
  Result out;
  const RunConstants k = run_constants(opts, a);
  std::vector<std::pair<Layer, std::size_t>> order;
  for (std::size_t i = 0; i < a.regions.size(); ++i)
    if (auto layer = entry_layer(a.regions[i])) order.emplace_back(*layer, i);
  std::stable_sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    return a.regions[x.second].area > a.regions[y.second].area;
  });
  auto owners = raster::Ids::sized(a.labels.w, a.labels.h, raster::NO_COMPONENT);
  for (std::size_t e = 0; e < order.size(); ++e)
    for (const std::uint32_t p : a.regions[order[e].second].pixels) owners.data[p] = static_cast<std::uint32_t>(e);
  std::vector<std::size_t> slot(a.threads.size());
  for (std::size_t c = 0; c < a.threads.size(); ++c) slot[c] = thread_index(out.design, a.threads[c]);
  const BuildScene scene{a, opts, k, owners, pool};
  for (std::size_t e = 0; e < order.size(); ++e) {
    const auto [layer, i] = order[e];
    const auto entry = region_entry(scene, e, order.size(), i, slot[a.regions[i].colour], {});
    if (layer == Layer::Fill) {
      if (!fill_path(scene, entry, out.design, out.made, progress)) {
        out.done = false;
        return out;
      }
    } else if (layer == Layer::Satin) {
      satin_path(scene, entry, out.design, out.made);
    } else {
      run_path(scene, entry, out.design, out.made);
    }
  }
  lettering::FontCache fonts;
  for (const auto& w : a.words) out.made.push_back(Made{lettering_for(out.design, fonts, w), {}, NO_REGION, Layer::Run});
  return out;
}

// The made objects appended to the design in made order.
inline design::Design appended(Result r) {
  for (auto& m : r.made) r.design.objects.push_back(std::move(m.object));
  return std::move(r.design);
}

}  // namespace test_made
