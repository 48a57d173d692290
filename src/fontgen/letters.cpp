/*
 * Turns one letter's design into stitches, stores the letter as a .dst and a vector file, and
 * writes the font.json that describes the finished font. The plan from stitched_plan feeds both
 * write_letter and baseline_offset, so the measured offset belongs to the stitches on disk.
 * Callers collect such measurements in a FontJson, which font_json_text serializes once the
 * letters are done. Nothing is kept between calls, and failures come back as text in
 * std::expected. The importer calls make_folder before it writes the first letter.
 */
#include "fontgen/letters.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "design/project/json_writer.hpp"
#include "design/project/project.hpp"
#include "formats/format.hpp"
#include "lettering/files.hpp"
#include "lettering/folder.hpp"
#include "polyops/polyops.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"

namespace fontgen {
namespace {

namespace pj = design::project::json;

// Machine units (0.1 mm) per millimetre.
constexpr double UNITS_PER_MM = 10.0;
// A lowest stitch within this of the baseline sits on it.
constexpr double ON_BASELINE_MM = 0.05;

bool sews(const stitch::Pattern& plan) {
  return std::ranges::any_of(plan.stitches, [](const auto& s) { return s.cmd == stitch::Cmd::Stitch; });
}

// The caller has already written the key, so a value must follow even when there is none.
void optional_f64(pj::Writer& w, const std::optional<double>& v) {
  if (v) w.f64(*v);
  else w.null();
}

void number_map(pj::Writer& w, const std::map<std::string, double>& m) {
  w.begin_object();
  for (const auto& [key, v] : m) {
    w.key(key);
    w.f64(v);
  }
  w.end_object();
}

// A map written only when it holds anything: older folders lack the key.
void optional_map(pj::Writer& w, std::string_view key, const std::map<std::string, double>& m) {
  if (m.empty()) return;
  w.key(key);
  number_map(w, m);
}

}  // namespace

// There are three outcomes: an error, an empty optional when the plan holds no Stitch command, or
// the plan. Callers must test both layers before dereferencing.
std::expected<std::optional<stitch::Pattern>, std::string> stitched_plan(design::Design& design,
                                                                          lettering::FontCache& fonts) {
  auto plan = polyops::guarded([&]() -> std::expected<stitch::Pattern, std::string> {
    if (auto made = stitch::ensure_cache(design, fonts); !made) return std::unexpected(made.error());
    return stitch::plan::assemble(design, design.sewing);
  });
  if (!plan) return std::unexpected(plan.error());
  if (!sews(*plan)) return std::optional<stitch::Pattern>{};
  return std::optional<stitch::Pattern>{std::move(*plan)};
}

std::expected<void, std::string> write_letter(const std::filesystem::path& folder, const std::string& stem,
                                              const stitch::Pattern& plan,
                                              const std::vector<lettering::GlyphPiece>& pieces) {
  // Encoding comes before any file is written, so a plan the format rejects leaves nothing behind
  // for this letter.
  const auto dst = formats::write(formats::Format::Dst, plan, stem);
  if (!dst) return std::unexpected(dst.error());
  const std::string_view bytes(reinterpret_cast<const char*>(dst->data()), dst->size());
  if (auto done = lettering::write_file(folder / (stem + ".dst"), bytes); !done) return done;
  return write_vector(folder, stem, pieces);
}

// Y grows downward, so the lowest point is the largest y, and jumps count as well as stitches. A
// largest y of 12 gives 1.2 mm, -3 gives -0.3 mm, and 0 gives none.
std::optional<double> baseline_offset(const stitch::Pattern& plan) {
  std::optional<std::int32_t> lowest;
  for (const auto& s : plan.stitches) {
    if (s.cmd != stitch::Cmd::Stitch && s.cmd != stitch::Cmd::Jump) continue;
    lowest = lowest ? std::max(*lowest, s.y) : s.y;
  }
  if (!lowest) return std::nullopt;
  const double mm = *lowest / UNITS_PER_MM;
  if (!(std::abs(mm) > ON_BASELINE_MM)) return std::nullopt;
  return round_hundredth(mm);
}

// For example, -0.25 with per_unit 10 becomes -2.5, rounds to -3 and returns -0.3.
double round_to(double v, double per_unit) { return std::round(v * per_unit) / per_unit; }

// The order of these calls sets the key order, so a new key belongs at its alphabetical place.
std::string font_json_text(const FontJson& m) {
  pj::Writer w(true);
  w.begin_object();
  optional_map(w, "advances", m.advances);
  w.key("baselines");
  number_map(w, m.baselines);
  optional_map(w, "bearings", m.bearings);
  w.key("cap_height_mm");
  w.f64(m.cap_height_mm);
  w.key("generated_by");
  w.string(m.generated_by);
  optional_map(w, "kerning", m.kerning);
  w.key("letter_spacing_mm");
  w.f64(m.letter_spacing_mm);
  w.key("license");
  w.string(m.license);
  w.key("max_height_mm");
  optional_f64(w, m.max_height_mm);
  w.key("min_height_mm");
  optional_f64(w, m.min_height_mm);
  w.key("name");
  w.string(m.name);
  w.key("space_mm");
  optional_f64(w, m.space_mm);
  if (m.right_to_left) {
    w.key("text_direction");
    w.string(lettering::RIGHT_TO_LEFT);
  }
  w.end_object();
  return w.take();
}

std::expected<void, std::string> write_font_json(const std::filesystem::path& folder, const FontJson& meta) {
  return design::project::write_atomic(folder / "font.json", font_json_text(meta));
}

std::expected<void, std::string> make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Only the error code tells failure: create_directories also returns false for a folder that
  // already exists, which counts as success here.
  if (ec) return std::unexpected(folder.string() + ": " + ec.message());
  return {};
}

}  // namespace fontgen
