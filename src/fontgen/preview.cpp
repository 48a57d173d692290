/*
 * Stitches a sample text with a stitch font read from a folder. The letters the text needs are
 * loaded first, their stitches are counted against the budget, and the loaded font is then placed
 * in a local cache that is handed to the planning step. Failures along the way come back as
 * messages.
 */
#include "fontgen/preview.hpp"

#include "fontgen/letters.hpp"
#include "lettering/folder.hpp"
#include "lettering/layout_lines.hpp"
#include "lettering/lettering.hpp"
#include "lettering/font_subset.hpp"
#include "stitch/generate.hpp"

namespace fontgen {
namespace {

// The preview's layout.
constexpr double LETTER_SPACING = 0.6;
constexpr double LINE_SPACING = 1.5;

// Stitches the text's fixed letters would hold, counted before any is copied.
std::size_t stitched_count(const lettering::StitchFont& font, const std::u32string& text) {
  // A letter counts once per occurrence, since each one brings its own copy of the stitches.
  std::size_t n = 0;
  for (const char32_t ch : text) {
    const auto it = font.stitched.find(ch);
    if (it != font.stitched.end()) n += it->second.stitches.size();
  }
  return n;
}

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
  // Only the text's letters are read, and the loader's own sentence is kept.
  const std::u32string chars = lettering::decode_text(text);
  auto font = lettering::load_letters(folder, chars);
  if (!font) {
    // Metadata errors start with the bare file name, so the folder is put in front; other messages
    // pass through unchanged.
    const std::string_view meta = "font.json: ";
    const std::string& why = font.error();
    return std::unexpected(why.starts_with(meta) ? folder + "/" + why : why);
  }
  if (stitched_count(*font, chars) > stitch::kStitchBudget) return std::unexpected(std::string(stitch::kOverBudgetMessage));
  lettering::FontCache fonts;
  // Keyed by the bare folder, without the prefix that l.font carries.
  fonts.fonts.emplace(folder, std::move(*font));
  design::Design d;
  d.add(design::Text{std::move(l)}, design::params::Style::SatinFill, 0);
  auto plan = stitched_plan(d, fonts);
  if (!plan) return std::unexpected(plan.error());
  if (!*plan) return std::unexpected(folder + " has no letters for that text");
  return std::move(**plan);
}

}  // namespace fontgen
