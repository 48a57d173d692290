#pragma once
// Palettes as comma-separated text: export, import as a new palette, and
// corrections of a built-in chart from a list of the user's own spools.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "production/library.hpp"

namespace production {

// "code,name,hex" then one line per row. Cells a spreadsheet would misread
// are quoted, and a cell starting with = + - or @ gets a leading apostrophe
// so that it is never taken for a formula.
std::string palette_to_csv(const Palette& palette);

// Rows of "code,name,#rrggbb" or "code,name,r,g,b", an optional header line.
// The error names the first bad line.
std::expected<Palette, std::string> palette_from_csv(std::string_view name, std::string_view brand,
                                                     std::string_view text);

struct ChartFixes {
  std::vector<PaletteFix> fixes;
  std::size_t already_matching = 0;  // rows equal to the chart's already
};

// Compares the user's spools with a chart: codes match ignoring leading
// zeros; rows whose name or colour differ become corrections.
std::expected<ChartFixes, std::string> palette_fixes_from_csv(const Palette& chart, std::string_view text);

}  // namespace production
