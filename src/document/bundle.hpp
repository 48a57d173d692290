#pragma once
// The export bundle of a design: its document, DST and DSB machine files,
// preview, production worksheet, stitch drawing and, when it has an applique,
// the cutting lines, all named after one stem in one folder.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "formats/worksheet.hpp"
#include "stitch/types/types.hpp"

namespace document {

// The bundle is prepared for a 15-needle machine.
inline constexpr std::uint8_t BUNDLE_NEEDLES = 15;

// What the bundle was made from: the plan with its stops and its needle plan.
struct Bundle {
  stitch::Pattern plan;
  std::vector<formats::worksheet::NeedleStop> needle_plan;
};

// The folder joined with "{stem}.{ext}"; the extension may hold a dot.
std::filesystem::path bundle_path(const std::filesystem::path& folder, std::string_view stem, std::string_view ext);

// Generates the design's stitches and writes every file of its bundle,
// stopping at the first failure; the worksheet is dated `today`.
std::expected<Bundle, std::string> write_bundle(const std::filesystem::path& folder, std::string_view stem,
                                                design::Design& design, std::chrono::year_month_day today);

}  // namespace document
