#include "fontgen/preview.hpp"

#include "fontgen/letters.hpp"
#include "lettering/folder.hpp"
#include "lettering/lettering.hpp"

namespace fontgen {
namespace {

// The preview's layout.
constexpr double LETTER_SPACING = 0.6;
constexpr double LINE_SPACING = 1.5;

}  // namespace

std::expected<stitch::Pattern, std::string> preview_plan(const std::string& folder, const std::string& text,
                                                         double height) {
  design::Lettering l;
  l.text = text;
  l.origin = {0.0, 0.0};
  l.height = height;
  l.letter_spacing = LETTER_SPACING;
  l.line_spacing = LINE_SPACING;
  l.rotation = 0.0;
  l.font = std::string(lettering::STITCH_FONT_PREFIX) + folder;
  l.align = design::Align::Center;
  l.baseline = design::BaselineStraight{};
  l.kerning = true;
  design::Design d;
  d.add(design::Text{std::move(l)}, design::params::Style::SatinFill, 0);
  lettering::FontCache fonts;
  auto plan = stitched_plan(d, fonts);
  if (!plan) return std::unexpected(plan.error());
  if (!*plan) return std::unexpected(folder + " has no letters for that text");
  return std::move(**plan);
}

}  // namespace fontgen
