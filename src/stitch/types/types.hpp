#pragma once
// Stitch plan types: generated blocks in millimetres and the machine stitch plan
// in tenths of a millimetre.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/geom.hpp"

namespace stitch {

// Most stitches a plan may hold: far above any real design, low enough that a
// hostile one cannot exhaust memory or write files of hundreds of megabytes.
inline constexpr std::size_t kStitchBudget = 5'000'000;

enum class Cmd : std::uint8_t { Stitch = 0, Jump = 1, Trim = 2, Stop = 3, ColorChange = 4, End = 5 };

enum class Stage : std::uint8_t {
  Underlay = 0,
  Top = 1,
  Travel = 2,
  Tie = 3,
  Placement = 4,
  TackDown = 5,
  Cover = 6,
  FoamCap = 7,
  HandEdited = 8,
};

// The name the interface shows for a stage.
inline const char* stage_name(Stage s) {
  switch (s) {
    case Stage::Underlay: return "Underlay";
    case Stage::Top: return "Top stitching";
    case Stage::Travel: return "Travel";
    case Stage::Tie: return "Tie";
    case Stage::Placement: return "Placement";
    case Stage::TackDown: return "Tack-down";
    case Stage::Cover: return "Cover";
    case Stage::FoamCap: return "Foam cap";
    case Stage::HandEdited: return "Hand-edited";
  }
  return "";
}

struct Stitch {
  std::int32_t x = 0;
  std::int32_t y = 0;
  Cmd cmd = Cmd::Stitch;
  constexpr bool operator==(const Stitch&) const = default;
};

struct Meta {
  std::int32_t object = -1;
  Stage stage = Stage::Tie;
  constexpr bool operator==(const Meta&) const = default;
};

using Rgb = std::array<std::uint8_t, 3>;

struct ColorEntry {
  Rgb rgb{0, 0, 0};
  std::string label;
  bool operator==(const ColorEntry&) const = default;
};

struct StopEntry {
  std::size_t index = 0;  // index of the Stop stitch in the stitch list
  std::string text;
  bool operator==(const StopEntry&) const = default;
};

struct Block {
  std::optional<std::size_t> thread{};  // blend-thread override (palette index)
  std::vector<geom::Pt> points{};
  std::optional<std::string> stop{};    // operator instruction before this block
  std::optional<std::vector<geom::Pt>> walk_in{};
  std::optional<std::vector<geom::Pt>> walk_alt{};
  bool trim = false;
  bool reversible = false;
  bool closed = false;
  Stage stage = Stage::Top;
  bool operator==(const Block&) const = default;
};

struct Pattern {
  std::vector<Stitch> stitches;
  std::vector<Meta> meta;
  std::vector<ColorEntry> colors;
  std::vector<std::size_t> threads;
  std::vector<StopEntry> stops;
  bool operator==(const Pattern&) const = default;

  // Meta of stitch i; stitches without a record belong to no object.
  Meta meta_at(std::size_t i) const { return i < meta.size() ? meta[i] : Meta{}; }

  // A copy in which every operator stop is a colour change to the same thread;
  // the stop entries keep naming the former stops.
  Pattern stops_as_color_changes() const;
};

// Smallest and largest x and y over Stitch and Jump stitches; all 0 without any.
struct Extents {
  std::int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::int64_t width() const { return std::int64_t{max_x} - min_x; }
  std::int64_t height() const { return std::int64_t{max_y} - min_y; }
};
Extents extents(const Pattern& plan);

// The stitch engine's working range in millimetres either side of the origin,
// ten times the largest hoop; farther positions are pulled in to its edge so
// that stitch counts and machine coordinates stay bounded.
inline constexpr double MAX_COORD_MM = 1e4;

// Millimetres to tenths, rounding halves away from zero, within the working
// range (NaN gives 0).
inline std::int32_t to_units(double mm) {
  if (std::isnan(mm)) return 0;
  return static_cast<std::int32_t>(std::lround(std::clamp(mm, -MAX_COORD_MM, MAX_COORD_MM) * 10.0));
}

// The point pulled into the working range (a NaN coordinate becomes 0).
inline geom::Pt within_range(geom::Pt p) {
  auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -MAX_COORD_MM, MAX_COORD_MM); };
  return {c(p.x), c(p.y)};
}

}  // namespace stitch
