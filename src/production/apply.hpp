#pragma once
// Presets applied to designs: a saved stitch style to one object, a fabric to
// every object (spacing, pull compensation, extra underlay, the worksheet's
// fabric and stabilizer), and a thread weight that re-spaces fills and satins.
#include "design/design.hpp"
#include "production/library.hpp"
#include "production/presets.hpp"

namespace production {

// Re-spaced values stay within these limits (mm).
inline constexpr double MIN_SPACING_MM = 0.15;
inline constexpr double MAX_SPACING_MM = 20.0;

// Gives the object the saved stitch type and parameters; false, and nothing
// changed, when its shape does not allow that stitch type.
bool apply_style(design::EmbObject& obj, const SavedStyle& style);

// Adjusts every object for the fabric and notes it in the production notes
// (a stabilizer already noted stays). Hand-placed and hand-edited stitches are
// left alone.
void apply_fabric(design::Design& design, const FabricPreset& fabric);

// The thread weight number a design is set for: an unset weight (0) reads as 40.
std::uint16_t thread_weight_of(const design::Production& info);

// Re-spaces every fill and satin from the design's thread weight (40 when
// unset) to the preset's, and records the new weight.
void apply_thread_weight(design::Design& design, const ThreadPreset& weight);

}  // namespace production
