#pragma once
// The production worksheet: one self-contained, printable HTML page with the
// stitch preview, the job's facts, the sewing sequence with needles and
// pauses, the needle setup, notes, the objects in sewing order and a sew-out
// checklist.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "stitch/types/types.hpp"

namespace formats::worksheet {

// One step of a needle plan: the design thread sewn (none when the colour
// block has none), the operator text when the step starts at a machine stop,
// the Stitch commands sewn and the 1-based needle.
struct NeedleStop {
  std::optional<std::size_t> thread;
  std::optional<std::string> pause;
  std::size_t stitches = 0;
  std::uint8_t needle = 1;
  bool operator==(const NeedleStop&) const = default;
};

struct Sheet {
  std::vector<NeedleStop> needle_plan;
  std::string machine;       // the machine's name
  std::string machine_file;  // the machine file the operator loads
  std::vector<std::uint8_t> preview_png;
  std::vector<std::string> loaded;  // thread code on needle k + 1; empty = nothing noted
  const design::Design* design = nullptr;
  const stitch::Pattern* pattern = nullptr;
  std::uint32_t spm = 0;
  std::uint8_t needles = 0;
  bool inches = false;
};

// The page, dated `today`.
std::string html(const Sheet& sheet, std::chrono::year_month_day today);
// The page, dated today in UTC.
std::string html(const Sheet& sheet);

// PNG bytes of the stitches on the background, 6 pixels per millimetre; the
// encoder's message when the picture cannot be made.
std::expected<std::vector<std::uint8_t>, std::string> preview_png(const stitch::Pattern& plan, stitch::Rgb background);

// Standard Base64 with padding.
std::string base64(std::span<const std::uint8_t> bytes);

// Minutes the job takes: 90 s per pause, 18 s per thread change, 4 s per
// trim and the stitches at `spm` (0 counts as 1).
double estimated_minutes(std::size_t stitches, std::size_t trims, std::size_t pauses, std::size_t changes,
                         std::uint32_t spm);

}  // namespace formats::worksheet
