#pragma once
// Small masks drawn as text for the imaging tests: '#' is set, anything else unset.
#include <string>
#include <vector>

#include "autodigitize/raster/grid.hpp"

namespace testing_masks {

inline autodigitize::raster::Mask draw(const std::vector<std::string>& rows) {
  const std::size_t h = rows.size();
  const std::size_t w = h ? rows[0].size() : 0;
  auto m = autodigitize::raster::Mask::sized(w, h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) m.set(x, y, rows[y][x] == '#');
  return m;
}

inline std::vector<std::string> picture(const autodigitize::raster::Mask& m) {
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < m.h; ++y) {
    std::string row;
    for (std::size_t x = 0; x < m.w; ++x) row += m.at(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A filled disc of radius r (pixel centres within r of the centre).
inline autodigitize::raster::Mask disc(std::size_t size, double cx, double cy, double r) {
  auto m = autodigitize::raster::Mask::sized(size, size);
  for (std::size_t y = 0; y < size; ++y)
    for (std::size_t x = 0; x < size; ++x) {
      const double dx = double(x) + 0.5 - cx;
      const double dy = double(y) + 0.5 - cy;
      m.set(x, y, dx * dx + dy * dy <= r * r);
    }
  return m;
}

inline std::size_t count_set(const autodigitize::raster::Mask& m) {
  std::size_t n = 0;
  for (auto v : m.data) n += v ? 1 : 0;
  return n;
}

}  // namespace testing_masks
