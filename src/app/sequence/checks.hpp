#pragma once
// The left panel's Checks tab: the stitch plan's figures, the density map and
// worksheet buttons, and the design checks with their Show and Fix buttons.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/panels/status_bar.hpp"
#include "design/design.hpp"
#include "production/library.hpp"
#include "stitch/diagnostics.hpp"
#include "stitch/types/types.hpp"

namespace app {
class App;
}

namespace app::checks {

// Needle penetrations per mm² above which a spot counts as too dense.
inline constexpr double DENSITY_LIMIT = 11.0;

// What the panel reads of a stitch plan, recomputed every frame.
struct Figures {
  std::uint64_t stitches = 0, trims = 0, stops = 0, jumps = 0;
  std::size_t colours = 0;
  double jump_mm = 0;                 // travelled by the jumps
  double width_mm = 0, height_mm = 0;  // extent of the Stitch and Jump records
  double densest = 0;                 // penetrations per mm² of the busiest cell
  panels::Counts counts;              // the status bar's counts
};
Figures figures(const stitch::Pattern& plan, const std::optional<stitch::diagnostics::DensityMap>& density);

// The Hoop row's word for where the design lies in the hoop.
std::string_view hoop_word(stitch::diagnostics::HoopFit fit);
// The counts grid: label and value, in order.
std::vector<std::pair<std::string_view, std::string>> grid(const Figures& f, const design::Hoop& hoop,
                                                           stitch::diagnostics::HoopFit fit, production::Units units);

// Indices of the warnings, errors first; equal severities keep their order.
std::vector<std::size_t> display_order(const std::vector<stitch::diagnostics::Warning>& warnings);
// No warning above a note.
bool ready(const std::vector<stitch::diagnostics::Warning>& warnings);
// A warning that names an object or a position can be shown.
bool can_show(const stitch::diagnostics::Warning& w);

// Selects the warning's object alone and centres its position at 200 % or more.
void show(App& app, const stitch::diagnostics::Warning& w);
// Applies the warning's fix, marks the design edited and says "Fixed".
void fix(App& app, const stitch::diagnostics::Warning& w);

// The Checks tab's body.
void panel(App& app);

}  // namespace app::checks
