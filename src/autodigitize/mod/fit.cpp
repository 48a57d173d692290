/*
 * Scales the artwork's pixel proportions to the design width and compares the resulting height
 * with the longest side among the hoop presets.
 */
#include "autodigitize/mod/fit.hpp"

#include <algorithm>
#include <cstdio>

#include "autodigitize/mod/analysis.hpp"
#include "design/design.hpp"

namespace autodigitize {

namespace {

// The longest side of any hoop the program knows, mm.
double longest_hoop_side() {
  double longest = 0.0;
  for (const design::Hoop& h : design::hoop_presets()) longest = std::max({longest, h.width, h.height});
  return longest;
}

}  // namespace

std::optional<std::string> too_tall(const imageio::Image& image, const AutoOpts& opts) {
  const double width_mm = usable_options(opts).width_mm;
  // 100 × 2000 pixels at 100 mm wide gives 2000 mm; an image width of 0 counts as 1, so the
  // division stays finite.
  const double height_mm = width_mm * double(image.height) / double(std::max(image.width, 1u));
  const double longest = longest_hoop_side();
  // A height exactly equal to the longest side still passes.
  if (!(height_mm > longest)) return std::nullopt;
  char text[256];
  std::snprintf(text, sizeof text,
                "The artwork is %u \u00d7 %u pixels: at %g mm wide its design would be %.0f mm tall, taller than the "
                "largest hoop (%g mm)",
                image.width, image.height, width_mm, height_mm, longest);
  return std::string(text);
}

}  // namespace autodigitize
