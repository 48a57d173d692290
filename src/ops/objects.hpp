#pragma once
// Finding and copying objects and telling line styles, shared by the editing
// operations.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "design/design.hpp"

namespace ops {

// Index of the first object with this id, or nothing.
inline std::optional<std::size_t> index_of(const design::Design& d, std::uint64_t id) {
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    if (d.objects[i].id == id) return i;
  }
  return std::nullopt;
}

// Styles that stitch along a line rather than fill a region.
inline bool is_line_style(design::params::Style s) {
  using design::params::Style;
  return s == Style::Run || s == Style::Bean || s == Style::Zigzag || s == Style::Satin;
}

// A new object made from `src`: fresh id and name, empty caches.
inline design::EmbObject copy_of(design::Design& d, const design::EmbObject& src, std::string name) {
  design::EmbObject c = src;
  c.id = d.next_id++;
  c.name = std::move(name);
  c.invalidate();
  return c;
}

}  // namespace ops
