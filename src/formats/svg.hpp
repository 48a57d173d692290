#pragma once
// SVG outputs written as text: the drawing of a stitch plan and the cutting
// lines of applique shapes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/design.hpp"
#include "formats/format.hpp"

namespace formats::svg {

// Escapes & < > and " for text and attribute values.
std::string xml(std::string_view text);

// The stitch drawing of a plan without Stop stitches: one polyline per run of
// stitches in its thread colour, in 0.1 mm units with a 2 mm margin.
Bytes stitch_drawing(const stitch::Pattern& plan);

// Cutting lines on the hoop's field in millimetres with a registration cross at
// the hoop centre. With ids, the objects with those ids are cut; without, every
// applique object. Objects come in sewing order.
std::string cut_lines(const design::Design& design, std::optional<std::span<const std::uint64_t>> ids = std::nullopt);

}  // namespace formats::svg
