#pragma once
// The built-in palettes (the Richword brand chart and the two machine charts),
// the user's corrections of their rows, and the list every thread picker shows.
#include <span>
#include <string_view>
#include <vector>

#include "formats/charts.hpp"
#include "production/library.hpp"

namespace production {

inline constexpr std::string_view RICHWORD_NAME = "Richword Selected 2024";
inline constexpr std::string_view BROTHER_CHART = "Brother (PES/PEC chart)";
inline constexpr std::string_view JANOME_CHART = "Janome (JEF chart)";
inline constexpr std::string_view CHART_NOTES = "Machine palette used by the file format.";
inline constexpr std::string_view CORRECTED_NOTE = "corrected by you";

// The brand palette, the Brother chart and the Janome chart, built fresh.
std::vector<Palette> builtin_palettes();
// A palette of a machine chart's rows, in chart order.
Palette chart(std::string_view name, std::string_view brand, std::span<const formats::charts::ChartThread> table);
// The Richword polyester brand palette (100 rows).
Palette richword();

// Index of the row nearest to rgb by CIEDE2000 between CIELAB values; of
// equal differences the earlier row wins. The palette must have rows.
std::size_t nearest_row(const Palette& palette, Rgb rgb);

}  // namespace production
