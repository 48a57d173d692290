#pragma once
// The document pipeline shared by the command line and the window: load a
// design, generate its stitches, assemble the plan and write it by extension.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "formats/format.hpp"
#include "lettering/lettering.hpp"
#include "production/presets.hpp"
#include "stitch/types/types.hpp"

namespace document {

inline constexpr stitch::Rgb PREVIEW_BACKGROUND{236, 232, 224};
inline constexpr float PREVIEW_SCALE = 12.0f;

// Generates every object's blocks (filling the caches) and assembles the plan,
// or says why it cannot (a design beyond the stitch budget).
std::expected<stitch::Pattern, std::string> plan(design::Design& design, lettering::FontCache& fonts);

// One plan to one file: .png preview, a machine file or the .svg stitch drawing.
// Machine files get the options (DSB: the needle of each colour block).
std::expected<void, std::string> write_output(const std::string& path, const stitch::Pattern& plan,
                                              std::string_view label, const formats::ExportOptions& options = {});

// Loads a design document, makes its stitch plan and writes the output its
// extension names (.svg: the cutting lines).
std::expected<void, std::string> export_design(const std::string& input, const std::string& output);

// The production worksheet of a design and its plan for the first machine
// family: its needle plan with nothing loaded, and the machine file named
// after the document (its stem and the family's extension). Fails with the
// reason when the preview picture could not be made.
std::expected<std::string, std::string> worksheet_page(const design::Design& design, const stitch::Pattern& plan,
                                                       std::string_view document_stem,
                                                       std::expected<std::vector<std::uint8_t>, std::string> preview,
                                                       std::chrono::year_month_day today);

// The machine and the machine file a worksheet is made for: the machine's
// name, speed and needles, the file the operator loads, the thread code on
// each needle (needle 1 first) and whether lengths print in inches.
struct SheetSetup {
  production::MachinePreset machine;
  std::string machine_file;
  std::vector<std::string> loaded;
  bool inches = false;
};

// The production worksheet of a design and its plan for the setup.
std::expected<std::string, std::string> worksheet_html(const design::Design& design, const stitch::Pattern& plan,
                                                       const SheetSetup& setup,
                                                       std::expected<std::vector<std::uint8_t>, std::string> preview,
                                                       std::chrono::year_month_day today);

// What a conversion carried over.
struct Converted {
  std::size_t stitches = 0;
  std::size_t colours = 0;
};

// The Stitch commands and colour blocks of a plan read from a machine file.
Converted counted(const stitch::Pattern& plan);

// A machine file to any output write_output knows.
std::expected<Converted, std::string> convert(const std::string& input, const std::string& output);

}  // namespace document
