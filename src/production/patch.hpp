#pragma once
// Production jobs that turn one design into ready-to-sew work: a patch (an
// applique base sealed by a satin border) and personalised copies of a design
// with a field of its lettering filled in, one per value or laid out in a grid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "production/library.hpp"

namespace production {

// The ids of the two objects a patch adds.
struct PatchIds {
  std::uint64_t base = 0;
  std::uint64_t border = 0;
  bool operator==(const PatchIds&) const = default;
};

// Adds the patch of a template centred on (cx, cy): the applique base cut
// from patch fabric, then the satin border over its raw edge, both locked in
// one new group.
PatchIds make_patch(design::Design& design, const PatchTemplate& patch, std::size_t thread, double cx, double cy);

// A personalization request: the field name the lettering holds in braces,
// one value per copy, the grid's columns (0 counts as 1) and the space
// between neighbouring cells in mm.
struct Personalize {
  std::string field;
  std::vector<std::string> values;
  std::size_t columns = 1;
  double gap = 0.0;
};

// Fills the field in the object's lettering; every other object, and lettering
// the field does not change, is untouched, its stitches kept.
void fill_object(design::EmbObject& obj, std::string_view field, std::string_view value);

// One filled copy of the design per value, in value order, named after the
// design and the value.
std::vector<std::pair<std::string, design::Design>> per_value(const design::Design& design, std::string_view field,
                                                              const std::vector<std::string>& values);

// Every filled copy of the design side by side in one new design, the grid
// centred on the origin, each copy in its own group.
design::Design grid(const design::Design& design, const Personalize& request, lettering::FontCache& fonts);

}  // namespace production
