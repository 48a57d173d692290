#pragma once
// What every step of the build stage shares: the made-object record, the run
// constants fixed once per build, and the two object makers.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "autodigitize/mod/model.hpp"
#include "autodigitize/trace/trace.hpp"
#include "design/design.hpp"
#include "production/library.hpp"

namespace autodigitize {

// The stacking layer of a made object.
enum class Layer : std::uint8_t { Fill = 0, Satin = 1, Run = 2 };

// `Made::region` of objects that belong to no region (outline, lettering).
inline constexpr std::size_t NO_REGION = std::numeric_limits<std::size_t>::max();

// One object made by the build stage before it is ordered.
struct Made {
  design::EmbObject object;
  std::vector<std::uint64_t> after;  // ids of objects to sew before this one
  std::size_t region = NO_REGION;
  Layer layer = Layer::Fill;
};

// Pull compensation and density factor without a named fabric.
inline constexpr double DEFAULT_PULL_COMP = 0.2;
inline constexpr double DEFAULT_DENSITY = 1.0;
// Underlap without a named fabric, and the range a fabric's underlap keeps to.
inline constexpr double DEFAULT_UNDERLAP = 0.3175;
inline constexpr double UNDERLAP_BASE = 0.25;
inline constexpr double UNDERLAP_PER_PULL = 0.45;
inline constexpr double UNDERLAP_MIN = 0.3;
inline constexpr double UNDERLAP_MAX = 0.4;
// Fill row spacing after the density factor.
inline constexpr double SPACING_MIN = 0.2;
inline constexpr double SPACING_MAX = 2.0;
// Each colour turns the stitch direction by this much (modulo a half turn).
inline constexpr double TURN_PER_COLOUR_DEG = 60.0;
// Fills stop short of an earlier neighbour by the pull compensation plus this.
inline constexpr double HOLD_BACK_EXTRA = 0.2;

// The constants of one build, in the order they are computed.
struct RunConstants {
  std::optional<production::FabricPreset> fabric;
  double pull_comp = DEFAULT_PULL_COMP;  // mm
  double density = DEFAULT_DENSITY;
  double underlap = DEFAULT_UNDERLAP;    // mm
  float u_px = 1.0f;                     // underlap reach in whole working pixels (at least 1)
  float r = 0.0f;                        // gap-closing radius in working pixels
  double s = 1.0;                        // working pixels per millimetre
  double spacing = 0.4;                  // fill row spacing, mm
  double base_angle = 45.0;              // degrees
  bool turn_per_colour = true;
  double hold_back = DEFAULT_PULL_COMP + HOLD_BACK_EXTRA;  // mm
  double artwork_px_mm = 0.0;            // the artwork's own pixel, mm
  trace::TraceOpts trace;

  // The fill stitch direction of detected colour c, degrees.
  double colour_angle(std::size_t c) const;
};

// The tolerance a rail or run is fitted to: `stitch_tol_mm`, or a share of
// the artwork's own pixel (up to 0.12 mm) when that is coarser, so an
// enlarged artwork's rails do not follow the staircase its pixels leave.
double fit_tolerance(double stitch_tol_mm, double artwork_px_mm);

// The first built-in fabric preset named exactly `name`.
std::optional<production::FabricPreset> fabric_named(const std::string& name);

// How far fills grow under their neighbours, mm (never negative).
double underlap_amount(const AutoOpts& opts);

// The constants of one build of the analysis with the options.
RunConstants run_constants(const AutoOpts& opts, const Analysis& analysis);

// A new object with the style's default parameters, drawn from the design's id
// counter and named by it, but not left in the design.
design::EmbObject new_object(design::Design& design, design::Shape shape, design::params::Style style,
                             std::size_t colour);

// The palette index of the thread (matched by colour, number and name),
// appending a copy when the palette has none.
std::size_t thread_index(design::Design& design, const design::Thread& thread);

}  // namespace autodigitize
