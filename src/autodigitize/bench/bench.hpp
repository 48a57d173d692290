#pragma once
// The digitize benchmark's cases, their truth labels and the figures measured
// on a sewn result: plan counts, coverage of the truth, colour error and the
// satin checks. Failures are one sentence with the file's path first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "imageio/imageio.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize::bench {

using Rgb = std::array<std::uint8_t, 3>;
// A point of the truth image in pixels: x right, y down, pixel centres whole.
using Tip = std::array<double, 2>;

// A label byte that names no colour.
inline constexpr std::uint8_t NO_LABEL = 255;
// Widest artwork a case may ask for, mm: far beyond any hoop, and it keeps
// every raster sized from the width (four cells per mm) small.
inline constexpr double MAX_WIDTH_MM = 1000.0;

// A finished width the benchmark can work with: finite, above 0, at most MAX_WIDTH_MM.
bool usable_width(double width_mm);

struct Case {
  // The case file's keys.
  std::string artwork;               // relative to `folder` unless absolute
  std::optional<std::string> truth;  // grey label image, relative like `artwork`
  double width_mm = 0.0;
  std::vector<Rgb> palette;               // grey value i of the truth is palette[i]
  std::optional<std::uint64_t> background;  // palette index left unlabelled
  std::vector<Tip> tips;
  std::string kind;                       // "photo" has no truth
  std::vector<Rgb> drop;                  // artwork colours left unsewn
  // Set by the loader.
  std::string name;
  std::filesystem::path folder;
  std::optional<std::filesystem::path> machine_file;

  bool operator==(const Case&) const = default;
};

// A case from the text of a case file, or the JSON reader's message.
std::expected<Case, std::string> parse_case(std::string_view text);

// Every "*.json" file of the folder as a case, in path order.
std::expected<std::vector<Case>, std::string> load_cases(const std::filesystem::path& folder);

inline constexpr const char* REFERENCE_ARTWORK = "Quillmoor_V4_artwork.png";
inline constexpr const char* REFERENCE_MACHINE_FILE = "QM4SEW.DST";

// The case of a reference folder holding an artwork and its machine file.
std::expected<Case, std::string> reference_case(const std::filesystem::path& folder);

struct Truth {
  std::vector<std::uint8_t> labels;  // w × h, row-major, NO_LABEL for none
  std::vector<Rgb> rgb;              // colour of each label
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  double px_per_mm = 0.0;

  // The labels that occur, ascending.
  std::vector<std::uint8_t> colours() const;
  // Truth-pixel position of a design point (mm); pixel centres at whole numbers.
  geom::Pt pixel_of(geom::Pt mm) const;

  bool operator==(const Truth&) const = default;
};

// The case's truth: its grey truth image, or (without one) labels derived from
// the artwork, which also rewrites the case's palette and drop. None for a
// photo, an unusable width, and a truth image that cannot be read or whose
// size is not the artwork's; for those two `why_not` receives a sentence.
std::optional<Truth> load_truth(Case& c, const imageio::Image& artwork, std::string* why_not = nullptr);

// ---- Figures ----

struct Metrics {
  std::optional<double> fidelity_mean, fidelity_worst;
  std::optional<double> tips_mean, tips_worst;        // mm
  std::optional<double> delta_e_mean, delta_e_worst;
  std::optional<double> delta_e_art;
  std::optional<double> fabric_all, fabric_seams;     // percent
  std::optional<double> angle_median, angle_p90;      // degrees
  std::optional<double> time_s, cancel_s;
  // Visible travel of repeated runs (mm) and their trim counts, both ascending.
  std::optional<std::pair<std::vector<double>, std::vector<std::size_t>>> runs;
  std::size_t nodes = 0;
  std::size_t angle_count = 0;
  std::size_t satin_too_wide = 0;
  std::size_t dense_cells = 0;
  std::size_t stitches = 0;
  std::size_t trims = 0;
  double travel_all = 0.0;      // mm
  double travel_showing = 0.0;  // mm
  std::size_t colour_changes = 0;
  std::size_t colour_blocks = 0;
  std::size_t threads = 0;
  // The fewest colour blocks the waits between the objects force, where the pipeline knows it.
  std::optional<std::size_t> forced_blocks;
  std::optional<bool> deterministic;

  bool operator==(const Metrics&) const = default;
};

// The figures of one sewn result. The design is absent for a machine file;
// the offset (mm) moves every stitch.
Metrics measure(const Truth* truth, const design::Design* design, const stitch::Pattern& plan,
                std::span<const Tip> tips, geom::Pt offset = {});

// The label each truth pixel is sewn with (NO_LABEL where nothing is sewn):
// every colour block stamps the label nearest its thread colour, 0.2 mm around its stitches.
std::vector<std::uint8_t> sewn_labels(const Truth& truth, const stitch::Pattern& plan, geom::Pt offset = {});

// The first labelled pixel in growing squares (radius 0 to 5) around (x, y); NO_LABEL if none.
std::uint8_t nearest_label(const Truth& truth, double x, double y);

// The present label whose colour is nearest to c (CIEDE2000); NO_LABEL without any.
std::uint8_t truth_colour(const Truth& truth, Rgb c);

// Satin too wide, the satin angles and their count, filled into m.
void satin_checks(const Truth& truth, const design::Design& design, const stitch::Pattern& plan, geom::Pt offset,
                  Metrics& m);
// The angle count, median and 90th percentile of the satin angles (degrees) into m.
void angle_figures(std::vector<double> angles, Metrics& m);

// Mean CIEDE2000 between artwork and sewn colour on a 1 mm grid, each averaged
// over 1 mm of the design's area (the truth's labels, else the opaque artwork)
// in linear light; points whose area is less than 40 % covered are not scored.
// None when no point was scored.
std::optional<double> art_colour_error(const imageio::Image& artwork, const stitch::Pattern& plan, const Truth* truth,
                                       double width_mm, double dx, double dy);

}  // namespace autodigitize::bench
