#pragma once
// SVG outputs written as text: the drawing of a stitch plan and the cutting
// lines of applique shapes.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "formats/format.hpp"
#include "formats/svg_tree.hpp"

namespace formats::svg {

// The stitch drawing of a plan without Stop stitches: one polyline per run of
// stitches in its thread colour, in 0.1 mm units with a 2 mm margin.
Bytes stitch_drawing(const stitch::Pattern& plan);

// Cutting lines on the hoop's field in millimetres with a registration cross at
// the hoop centre. With ids, the objects with those ids are cut; without, every
// applique object. Objects come in sewing order.
std::string cut_lines(const design::Design& design, std::optional<std::span<const std::uint64_t>> ids = std::nullopt);

// ---- Artwork import ----

struct Imported {
  double width_mm = 0.0;   // of the artwork as placed
  double height_mm = 0.0;
  std::size_t added = 0;   // objects added to the design
  std::size_t skipped = 0; // elements that could not be stitched
};

// Adds the artwork's filled shapes as fills and its strokes as running stitches
// or satin lines, each colour as a thread, centred on the hoop centre, scaled to
// the wanted width when one is given, all in one new group. The design changes
// only on success.
std::expected<Imported, std::string> import(design::Design& design, std::span<const std::uint8_t> bytes,
                                            std::optional<double> wanted_width_mm);

// Walks the tree depth-first in document order: groups are entered, paths
// appended, every other element counted as skipped.
void collect(const Group& group, std::vector<const Path*>& paths, std::size_t& skipped);

}  // namespace formats::svg
