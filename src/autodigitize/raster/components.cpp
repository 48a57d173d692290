#include <algorithm>
#include <span>

#include "autodigitize/raster/raster.hpp"

namespace autodigitize::raster {

namespace {

// Rows one item labels: a fraction of a millisecond on a working image, far
// above the cost of handing it over, and a dozen bands or more to share out.
constexpr std::size_t BAND_ROWS = 64;

// Pixels [x0, x1) of row y, all of one label.
struct Run {
  std::uint32_t x0;
  std::uint32_t x1;
  std::uint32_t y;
  std::uint16_t label;
};

// The runs of a band of rows, each joined to the runs of the same label it
// touches in the row above: parent[r] is an earlier run of r's component
// within the band, r itself for the first.
struct Band {
  std::vector<Run> runs;
  std::vector<std::uint32_t> parent;
  std::size_t first_row_end = 0;  // runs of the band's first row: [0, first_row_end)
  std::size_t last_row = 0;       // runs of its last row: [last_row, runs.size())
};

// The first run of r's component, halving the path there. Every parent is an
// earlier run, so the first run is the root.
std::uint32_t root(std::span<std::uint32_t> parent, std::uint32_t r) {
  while (parent[r] != r) {
    parent[r] = parent[parent[r]];
    r = parent[r];
  }
  return r;
}

void unite(std::span<std::uint32_t> parent, std::uint32_t a, std::uint32_t b) {
  a = root(parent, a);
  b = root(parent, b);
  if (a < b) parent[b] = a;
  if (b < a) parent[a] = b;
}

// Calls join(i, j) for every run i of a row and run j of the row below it that
// share a column and a label.
template <class Join>
void touching(std::span<const Run> above, std::span<const Run> below, Join join) {
  std::size_t i = 0, j = 0;
  while (i < above.size() && j < below.size()) {
    const Run& a = above[i];
    const Run& b = below[j];
    if (a.x0 < b.x1 && b.x0 < a.x1 && a.label == b.label) join(i, j);
    if (a.x1 < b.x1) ++i;
    else ++j;
  }
}

Band scan_band(const Labels& labels, bool include_none, std::size_t y0, std::size_t y1) {
  Band band;
  const std::size_t w = labels.w;
  std::size_t above = 0;
  for (std::size_t y = y0; y < y1; ++y) {
    const std::size_t row = band.runs.size();
    const std::uint16_t* px = &labels.data[y * w];
    for (std::size_t x = 0; x < w;) {
      const std::uint16_t label = px[x];
      std::size_t end = x + 1;
      while (end < w && px[end] == label) ++end;
      if (include_none || label != NO_LABEL) {
        band.parent.push_back(static_cast<std::uint32_t>(band.runs.size()));
        band.runs.push_back(Run{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(end),
                                static_cast<std::uint32_t>(y), label});
      }
      x = end;
    }
    const std::span<const Run> runs(band.runs);
    if (y == y0) band.first_row_end = runs.size();
    else
      touching(runs.subspan(above, row - above), runs.subspan(row), [&](std::size_t i, std::size_t j) {
        unite(band.parent, static_cast<std::uint32_t>(above + i), static_cast<std::uint32_t>(row + j));
      });
    above = row;
  }
  band.last_row = above;
  return band;
}

void each(const ForEach& for_each, std::size_t n, const std::function<void(std::size_t)>& item) {
  if (for_each) for_each(n, item);
  else
    for (std::size_t i = 0; i < n; ++i) item(i);
}

}  // namespace

// The rows are cut into runs and joined band by band, then the bands are
// joined where they meet. A component's root is its first run in row-major
// order, so numbering the roots in run order numbers the components by their
// first pixel, as a scan seeding a fill at every unseen pixel does.
Components components(const Labels& labels, bool include_none, const ForEach& for_each) {
  require_valid(labels);
  Components out{Ids::like(labels, NO_COMPONENT), {}};
  const std::size_t h = labels.w == 0 ? 0 : labels.h;
  std::vector<Band> bands((h + BAND_ROWS - 1) / BAND_ROWS);
  each(for_each, bands.size(), [&](std::size_t b) {
    bands[b] = scan_band(labels, include_none, b * BAND_ROWS, std::min(h, (b + 1) * BAND_ROWS));
  });

  std::vector<std::size_t> offset(bands.size() + 1, 0);
  for (std::size_t b = 0; b < bands.size(); ++b) offset[b + 1] = offset[b] + bands[b].runs.size();
  std::vector<std::uint32_t> parent(offset.back());
  for (std::size_t b = 0; b < bands.size(); ++b)
    for (std::size_t i = 0; i < bands[b].parent.size(); ++i)
      parent[offset[b] + i] = static_cast<std::uint32_t>(offset[b] + bands[b].parent[i]);
  for (std::size_t b = 1; b < bands.size(); ++b) {
    const Band& up = bands[b - 1];
    const std::span<const Run> above = std::span<const Run>(up.runs).subspan(up.last_row);
    const std::span<const Run> below = std::span<const Run>(bands[b].runs).first(bands[b].first_row_end);
    touching(above, below, [&](std::size_t i, std::size_t j) {
      unite(parent, static_cast<std::uint32_t>(offset[b - 1] + up.last_row + i),
            static_cast<std::uint32_t>(offset[b] + j));
    });
  }

  // Component of every run and where its pixels start in the component's list.
  std::vector<std::uint32_t> id(parent.size()), start(parent.size());
  std::vector<std::size_t> counts;
  for (std::size_t b = 0, r = 0; b < bands.size(); ++b) {
    for (const Run& run : bands[b].runs) {
      const std::uint32_t first = root(parent, static_cast<std::uint32_t>(r));
      if (first == r) counts.push_back(0);
      id[r] = first == r ? static_cast<std::uint32_t>(counts.size() - 1) : id[first];
      start[r] = static_cast<std::uint32_t>(counts[id[r]]);
      counts[id[r]] += run.x1 - run.x0;
      ++r;
    }
  }

  out.pixels.resize(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) out.pixels[k].resize(counts[k]);

  const std::size_t w = labels.w;
  each(for_each, bands.size(), [&](std::size_t b) {
    for (std::size_t i = 0; i < bands[b].runs.size(); ++i) {
      const Run& run = bands[b].runs[i];
      const std::size_t r = offset[b] + i;
      const std::size_t first = run.y * w + run.x0, n = run.x1 - run.x0;
      std::fill_n(out.ids.data.begin() + static_cast<std::ptrdiff_t>(first), n, id[r]);
      std::uint32_t* to = out.pixels[id[r]].data() + start[r];
      for (std::size_t k = 0; k < n; ++k) to[k] = static_cast<std::uint32_t>(first + k);
    }
  });
  return out;
}

}  // namespace autodigitize::raster
