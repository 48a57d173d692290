#pragma once
// The document pipeline shared by the command line and the window: load a
// design, generate its stitches, assemble the plan and write it by extension.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/types/types.hpp"

namespace document {

inline constexpr stitch::Rgb PREVIEW_BACKGROUND{236, 232, 224};
inline constexpr float PREVIEW_SCALE = 12.0f;

// Generates every object's blocks (filling the caches) and assembles the plan.
stitch::Pattern plan(design::Design& design, lettering::FontCache& fonts);

// One plan to one file: .png preview, a machine file or the .svg stitch drawing.
std::expected<void, std::string> write_output(const std::string& path, const stitch::Pattern& plan,
                                              std::string_view label);

// Loads a design document, makes its stitch plan and writes the output its
// extension names (.svg: the cutting lines).
std::expected<void, std::string> export_design(const std::string& input, const std::string& output);

// What a conversion carried over.
struct Converted {
  std::size_t stitches = 0;
  std::size_t colours = 0;
};

// A machine file to any output write_output knows.
std::expected<Converted, std::string> convert(const std::string& input, const std::string& output);

}  // namespace document
