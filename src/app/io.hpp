#pragma once
// Rules of bringing designs in and sending them out that need no window: the
// size of new artwork, the names of exported files, the progress counter.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "stitch/diagnostics.hpp"

namespace app::io {

// Warnings of severity Error: the checks an export reports as still failing.
std::size_t failing_checks(const std::vector<stitch::diagnostics::Warning>& warnings);
// The design's applique objects in sewing order.
std::vector<std::uint64_t> applique_ids(const design::Design& d);

// Artwork is held as pixels and one texture for as long as the tab is open:
// files and pictures beyond these are refused before they are decoded.
inline constexpr std::uint64_t MAX_ARTWORK_BYTES = 64 * 1024 * 1024;
inline constexpr std::uint64_t MAX_ARTWORK_PIXELS = 40'000'000;   // 160 MB of RGBA
inline constexpr std::uint32_t MAX_ARTWORK_SIDE = 16384;          // the usual GL texture limit

// New artwork fills at most this share of the hoop in either direction.
inline constexpr double ARTWORK_SHARE = 0.75;
// The opacity of newly placed artwork.
inline constexpr float ARTWORK_OPACITY = 0.55f;

// The width of new artwork on the hoop, whole millimetres.
double backdrop_width_mm(const design::Hoop& hoop, std::uint32_t width_px, std::uint32_t height_px);

// The last component's extension is "svg" in any case (and only that).
bool is_svg_name(const std::filesystem::path& path);

// A progress fraction as thousandths: clamped to 0..1, NaN counts as 0.
std::uint64_t per_mille(float fraction);

// The worker's side of a job's progress callback: stores the fraction as
// thousandths, pauses (when slow jobs are on) each time the fraction rises
// past the last one that paused, and answers whether to go on.
struct ProgressGate {
  std::shared_ptr<std::atomic<std::uint64_t>> progress;
  std::shared_ptr<std::atomic<bool>> cancel;
  bool slow = false;
  std::function<void()> pause;
  float paused_at = -1.0f;
  bool report(float fraction);
};

// The lines of a names text, trimmed of white space, empty ones dropped.
std::vector<std::string> names_of(std::string_view text);

// A name made safe as a file name: letters and digits of any script, '-' and
// ' ' stay, everything else becomes '_'; cut at a character boundary to at
// most MAX_NAME_BYTES bytes.
inline constexpr std::size_t MAX_NAME_BYTES = 200;
std::string sanitise(std::string_view name);

// The first of "stem.ext", "stem 2.ext", "stem 3.ext" … in the folder that
// names no existing file and is not in `taken`.
std::filesystem::path free_name(const std::filesystem::path& folder, std::string_view stem, std::string_view ext,
                                const std::set<std::filesystem::path>& taken);

// The path with its extension replaced: "logo.dst" → "logo.worksheet.html".
std::filesystem::path beside(const std::filesystem::path& path, std::string_view ext);

// "Exported {}{}{}": the file name, " with " and the extras, the failing checks.
std::string exported_message(std::string_view file, const std::vector<std::string>& extras, std::size_t failing);

}  // namespace app::io
