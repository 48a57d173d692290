#pragma once
// Editing operations that change what kind of shape an object is, or cut and
// join lines. Each returns the ids to select next, or one sentence for the user
// (the design is then unchanged).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "design/design.hpp"
#include "lettering/lettering.hpp"

namespace ops {

// Appends line `b` to line `a` at their nearest ends and removes `b`.
std::expected<std::uint64_t, std::string> join_paths(design::Design& d, std::uint64_t a, std::uint64_t b);

// Opens an outline at a node, or cuts a line in two there.
std::expected<std::vector<std::uint64_t>, std::string> split_path(design::Design& d, std::uint64_t id,
                                                                  std::size_t node);

// Replaces a fill by one closed outline per ring (satin borders when `satin`).
std::expected<std::vector<std::uint64_t>, std::string> to_outlines(design::Design& d, std::uint64_t id,
                                                                   bool satin);

// Turns a closed outline or a column into a fill; lettering into letter objects.
std::expected<std::vector<std::uint64_t>, std::string> to_area(design::Design& d, std::uint64_t id,
                                                               lettering::FontCache& fonts);

// Turns an open line into a satin column around it.
std::expected<std::uint64_t, std::string> to_column(design::Design& d, std::uint64_t id);

// Freezes the object's generated stitches as hand-placed stitches.
std::expected<std::uint64_t, std::string> to_stitches(design::Design& d, std::uint64_t id,
                                                      lettering::FontCache& fonts);

// Replaces lettering by one grouped object per letter.
std::expected<std::vector<std::uint64_t>, std::string> text_to_objects(design::Design& d, std::uint64_t id,
                                                                       lettering::FontCache& fonts);

}  // namespace ops
