#include <algorithm>
#include <array>

#include "autodigitize/raster/raster.hpp"

namespace autodigitize::raster {

namespace {

// Flood fill of one component from seed with an explicit stack; neighbours W, E, N, S.
// Returns the component's pixel count.
std::size_t fill_component(const Labels& labels, Ids& ids, std::size_t seed, std::uint32_t id,
                           std::vector<std::size_t>& stack) {
  const std::uint16_t label = labels.data[seed];
  const std::size_t w = labels.w;
  const std::size_t h = labels.h;
  std::size_t count = 0;
  ids.data[seed] = id;
  stack.assign(1, seed);
  while (!stack.empty()) {
    const std::size_t p = stack.back();
    stack.pop_back();
    ++count;
    const std::size_t x = p % w;
    const std::size_t y = p / w;
    const std::array<bool, 4> inside = {x > 0, x + 1 < w, y > 0, y + 1 < h};
    const std::array<std::size_t, 4> next = {p - 1, p + 1, p - w, p + w};
    for (std::size_t k = 0; k < 4; ++k) {
      if (!inside[k]) continue;
      const std::size_t q = next[k];
      if (ids.data[q] == NO_COMPONENT && labels.data[q] == label) {
        ids.data[q] = id;
        stack.push_back(q);
      }
    }
  }
  return count;
}

}  // namespace

Components components(const Labels& labels, bool include_none) {
  require_valid(labels);
  Components out{Ids::like(labels, NO_COMPONENT), {}};
  std::vector<std::size_t> stack;
  std::vector<std::size_t> counts;
  for (std::size_t i = 0; i < labels.data.size(); ++i) {
    if (out.ids.data[i] != NO_COMPONENT) continue;
    if (!include_none && labels.data[i] == NO_LABEL) continue;
    counts.push_back(fill_component(labels, out.ids, i, static_cast<std::uint32_t>(counts.size()), stack));
  }
  // One row-major pass lists every component's pixels in ascending order.
  out.pixels.resize(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) out.pixels[k].reserve(counts[k]);
  for (std::size_t i = 0; i < out.ids.data.size(); ++i) {
    const std::uint32_t id = out.ids.data[i];
    if (id != NO_COMPONENT) out.pixels[id].push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

}  // namespace autodigitize::raster
