#pragma once
// The build stage: objects from an analysis, their stitches, the choice among
// candidate sewing orders, and the one-call entry that analyses and builds.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/context.hpp"
#include "autodigitize/mod/model.hpp"
#include "autodigitize/mod/order_passes.hpp"
#include "autodigitize/mod/trial_pool.hpp"
#include "design/design.hpp"
#include "imageio/imageio.hpp"
#include "lettering/lettering.hpp"
#include "production/library.hpp"
#include "stitch/travel.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize {

// The objects of every sewn region of the analysis (fills, satins, runs, dots,
// see-through patches, the outline, lettering words), their stitches and the
// sewing order that leaves least travel in sight, appended to the design.
// Nothing when the progress callback cancels; the design's objects and palette
// are then as they were on entry.
std::optional<AutoResult> build(const Analysis& analysis, const AutoOpts& opts, design::Design& design,
                                const Progress& progress);

// Fills whose angle trials may run on while the build makes later entries.
// Fills come first in the region order, so the last ones' trials run beside
// the satins and runs: on a logo the entries end no sooner with more. Each
// pending fill holds a copy of its object, so a photograph's hundreds of
// fills keep memory flat.
inline constexpr std::size_t FILLS_AHEAD = 8;

// The same with the fill angles tried on `trials` (null: the process-wide
// pool) while up to `ahead` fills wait for their angles (0: each fill waits
// for its own before the next entry is made); the result does not depend on
// either.
std::optional<AutoResult> build(const Analysis& analysis, const AutoOpts& opts, design::Design& design,
                                const Progress& progress, TrialPool* trials, std::size_t ahead);

// Analyses the image, then builds; nothing (and the design untouched) when cancelled.
std::optional<AutoResult> digitize(const imageio::Image& image, const AutoOpts& opts,
                                   const production::Palette* chart, design::Design& design,
                                   const Progress& progress);

// --- Maps the build makes before any object ---

// Neighbours of each region (NO_COMPONENT for unowned pixels and the border).
using NeighbourSets = std::vector<std::set<std::uint32_t>>;
NeighbourSets neighbour_sets(const raster::Ids& index, std::size_t regions);

// The region owning each working pixel, NO_COMPONENT for none.
raster::Ids region_index_map(const Analysis& analysis);

// Regions of one colour seen through a ring of another colour that lies on a
// larger fill of the first colour: hole → host.
std::map<std::size_t, std::size_t> see_through(const std::vector<Region>& regions, const NeighbourSets& neighbours);

// The regions sewn as entries of their own, with their layers: fills first,
// then larger areas, then lower indices.
std::vector<std::pair<Layer, std::size_t>> region_order(const std::vector<Region>& regions,
                                                        const std::map<std::size_t, std::size_t>& holes);

// The region order with the entries of each layer regrouped by colour: the
// next entry keeps the colour of the last one while any entry of that colour
// is free, else it is the first free one. An entry is free once the region
// all around it (its only neighbour, in the same layer) is placed, so details
// stay on what they lie in; neighbours that merely meet take either order, as
// the underlap follows the order chosen here.
std::vector<std::pair<Layer, std::size_t>> group_colours(const std::vector<std::pair<Layer, std::size_t>>& order,
                                                         const std::vector<Region>& regions,
                                                         const NeighbourSets& neighbours);

// --- Finishing ---

// Generates the made objects' stitches, sews each candidate order of
// `group_by_thread` into the design with its trim fixes, and appends the one
// that leaves least in sight; nothing when the callback cancels (the
// candidate under test then stays appended).
std::optional<AutoResult> finish(std::vector<Made> made, AutoResult result, design::Design& design,
                                 const Progress& progress, lettering::FontCache& fonts);

// A candidate order sewn with its trim fixes: its objects, its score and the
// design's plan with them (none when it could not be sewn).
struct SewnCandidate {
  std::vector<design::EmbObject> objects;
  double score = 0.0;
  std::optional<stitch::Pattern> plan;
};

// Each candidate appended to a copy of the design, trimmed by `fix_trims` and
// scored, the candidates sewn at once on the pool; in candidate order, or
// nothing when the callback cancels. Reports 0.99 every 50 ms while it waits.
std::optional<std::vector<SewnCandidate>> sew_candidates(const design::Design& design,
                                                         std::vector<Candidate> candidates, const Progress& progress,
                                                         TrialPool& pool);

// Most trim fixes one candidate gets.
inline constexpr std::size_t MAX_TRIM_FIXES = 16;
// A visible move into an object longer than this is worth a trim, mm.
inline constexpr double FIX_ABOVE_MM = 1.0;
// A move into an object lying on another colour's finished stitching for more
// than a thread's width shows as a line across that work, not as a touch of
// its edge, and is worth a trim however short, mm.
inline constexpr double FIX_ON_OTHER_COLOUR_MM = 0.4;

// The object (from `first` to the last but one) after which a trim hides the
// longest visible move into the next one, among the moves worth a trim; the
// later one on equal lengths. `shown` is the plan's travel_shown.
std::optional<std::size_t> trim_fix(const std::vector<design::EmbObject>& objects, std::size_t first,
                                    const stitch::plan::TravelShown& shown);

// Trims the candidate in the design (objects from `first` on) where travel
// shows most, up to MAX_TRIM_FIXES times, reporting 0.99 after each fix; the
// final plan, or nothing when the callback cancels.
std::optional<std::expected<stitch::Pattern, std::string>> fix_trims(design::Design& design, std::size_t first,
                                                                    const Progress& progress);

// Applies a fix: a branched object first stops branching, else it trims.
void apply_fix(design::EmbObject& object);

// Visible travel, trims and colour changes of a plan on the scale of the
// sewing-order charges.
double order_score(const std::vector<std::pair<double, double>>& showing, std::size_t trims, std::size_t changes);

// Whether a candidate scoring `score` replaces the best so far.
bool beats(std::optional<double> best, double score);

}  // namespace autodigitize
