#pragma once
// Options, analysis and result records of the auto-digitize engine, and the
// progress callback of its two stages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "autodigitize/color/color.hpp"
#include "autodigitize/raster/grid.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"
#include "vision/vision.hpp"

namespace autodigitize {

using Rgb = color::Rgb;

// Called with a fraction 0 … 1 that never decreases within a run; false cancels.
using Progress = std::function<bool(float)>;

// The kind of artwork.
enum class Preset : std::uint8_t { Logo, LineArt, Photo };
inline constexpr std::array<std::string_view, 3> PRESET_LABELS = {"Logo", "Line art", "Photo"};
inline std::string_view label(Preset p) { return PRESET_LABELS[static_cast<std::size_t>(p)]; }

// How a region is sewn.
enum class RegionKind : std::uint8_t { Fill, Satin, Run, DontSew };
inline constexpr std::array<std::string_view, 4> KIND_LABELS = {"Fill", "Satin", "Run", "Don't sew"};
inline std::string_view label(RegionKind k) { return KIND_LABELS[static_cast<std::size_t>(k)]; }
// A satin region with real arms is sewn as a fill with satin arms.
inline constexpr std::string_view ARMS_LABEL = "Fill with satin arms";
inline constexpr std::string_view SUGGESTED_SUFFIX = " (suggested)";

// One edit of a detected colour.
namespace edit {
// The detected colour within CIEDE2000 10 of `colour` gets `thread`.
struct Assign {
  Rgb colour{};
  design::Thread thread;
  bool operator==(const Assign&) const = default;
};
// The detected colour nearest `from` is folded into the one nearest `into`.
struct Merge {
  Rgb from{};
  Rgb into{};
  bool operator==(const Merge&) const = default;
};
// The detected colour nearest `colour`, when within CIEDE2000 10, is left unsewn.
struct Drop {
  Rgb colour{};
  bool operator==(const Drop&) const = default;
};
}  // namespace edit
using ColourEdit = std::variant<edit::Assign, edit::Merge, edit::Drop>;

// A recognised word to sew as lettering; corners in design millimetres
// (top-left, top-right, bottom-right, bottom-left).
struct Rebuild {
  std::string text;
  std::array<geom::Pt, 4> corners{};
  bool operator==(const Rebuild&) const = default;
};

// The artwork's subject mask (255 subject, 0 background), shared read-only by
// every copy of an options record.
struct Subject {
  std::shared_ptr<const vision::Mask> mask;

  bool operator==(const Subject& o) const {
    if (mask == o.mask) return true;
    if (!mask || !o.mask) return false;
    return *mask == *o.mask;
  }
};

// The options of one run.
struct AutoOpts {
  std::optional<std::size_t> colours;
  std::optional<double> underlap;  // mm
  std::vector<Rgb> drop;
  std::vector<ColourEdit> edits;
  std::vector<design::Thread> threads;
  std::vector<std::pair<geom::Pt, RegionKind>> kinds;  // mm; a later entry wins
  std::string fabric;
  std::vector<Rebuild> words;
  double width_mm = 90.0;
  geom::Pt centre{0.0, 0.0};
  double speck_mm2 = 1.0;
  double spacing = 0.4;  // mm
  double angle = 45.0;   // degrees
  double max_px_per_mm = 12.0;
  std::optional<Subject> subject;
  bool remove_background = true;
  bool turn_per_colour = true;
  bool satins = true;
  bool gradients = true;
  bool outline = false;
  Preset preset = Preset::Logo;

  bool operator==(const AutoOpts&) const = default;

  static AutoOpts for_preset(Preset preset);
};

// A colour gradient of one region.
struct Ramp {
  design::Thread from_thread;
  design::Thread to_thread;
  Rgb from_colour{};
  Rgb to_colour{};
  geom::Pt direction;  // unit vector in working-pixel axes (y down), from → to
  bool operator==(const Ramp&) const = default;
};

// One connected region of one detected colour.
struct Region {
  std::vector<std::uint32_t> pixels;  // row-major working-pixel indices, ascending
  std::optional<Ramp> gradient;
  std::size_t colour = 0;  // detected-colour index
  double area = 0.0;       // mm²
  double width = 0.0;      // mm
  geom::Pt anchor;         // mm: centre of the pixel farthest from the outside
  bool arms = false;
  RegionKind kind = RegionKind::Fill;
  RegionKind suggested = RegionKind::Fill;
  bool operator==(const Region&) const = default;
};

// The result of the analysis.
struct Analysis {
  std::optional<std::size_t> background;
  std::vector<color::Swatch> swatches;  // most frequent first
  std::vector<design::Thread> threads;  // one per swatch
  raster::Labels labels;                // swatch index per working pixel, NO_LABEL for none
  std::vector<Region> regions;
  std::vector<std::string> notes;
  std::vector<std::pair<Rebuild, design::Thread>> words;
  std::vector<std::size_t> dropped;  // in the order found; may repeat
  std::vector<std::vector<std::size_t>> groups;  // gradient groups, kept colour first
  std::vector<std::size_t> shaded;  // colours shading smoothly into another without a ramp, ascending
  std::size_t colours_found = 0;
  bool regions_bounded = false;  // more regions than a design takes were merged away
  geom::Pt origin;         // mm, the working image's top-left corner
  double mm_per_px = 1.0;  // per working pixel
  double px_per_mm = 1.0;  // of the artwork itself

  bool operator==(const Analysis&) const = default;

  // The indices in [first, last), ascending, of the colours that end up sewn.
  std::vector<std::size_t> sewn_colours(std::size_t first, std::size_t last) const;
};

// The result of the build.
struct AutoResult {
  std::vector<std::string> notes;
  std::size_t objects = 0;
  std::size_t colours = 0;
  // The fewest colour blocks the waits between the built objects force on any
  // sewing order: one per thread and one more per return to a thread that
  // stacking forces.
  std::size_t forced_blocks = 0;
  // The stitch plan of the design as the build left it, made while choosing
  // the sewing order; none when the chosen order could not be sewn.
  std::optional<stitch::Pattern> plan;
  bool operator==(const AutoResult&) const = default;
};

}  // namespace autodigitize
