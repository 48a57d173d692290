#pragma once
// Objects from the regions of an analysis: fill pieces grown under their later
// neighbours, satin columns and runs along narrow strokes, dots, lettering
// words, and the best stitch angle of a fill sewn on worker threads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "autodigitize/mod/analysis.hpp"
#include "autodigitize/mod/context.hpp"
#include "autodigitize/mod/model.hpp"
#include "autodigitize/raster/grid.hpp"
#include "autodigitize/trace/trace.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"
#include "lettering/lettering.hpp"
#include "stitch/types/types.hpp"

namespace autodigitize {

class TrialPool;
struct AngleBatch;

// --- Fill pieces and tuck-under ---

// Rings enclosing less than this are dropped when fill pieces are traced, mm².
inline constexpr double MIN_PIECE_RING_MM2 = 0.05;

// The mask grown by 8-neighbour path length through growable pixels up to the
// reach (pixels): axis steps cost 1, diagonal steps 1.414.
raster::Mask grow_into(const raster::Mask& mask, const raster::Mask& growable, float reach);

// Closes the gaps growth leaves (a morphological closing by r pixels), setting
// only growable pixels of the grown mask.
void close_gaps(raster::Mask& grown, const raster::Mask& growable, float r);

// The 4-connected pieces of the mask, each a full-size mask, in the row-major
// order of their first pixels.
std::vector<raster::Mask> pieces(const raster::Mask& mask);

// The rings of every piece of the mask, in piece order.
std::vector<design::geometry::Nodes> trace_pieces(const raster::Mask& mask, const trace::PixelFrame& frame,
                                                  const trace::TraceOpts& opts,
                                                  double min_area = MIN_PIECE_RING_MM2);

// Whether a design point lies on a pixel sewn before the fill being made.
using SewnEarlier = std::function<bool(geom::Pt)>;

// The test for the fill of entry `entry`: the point's working pixel has an
// owner entry below it (points off the grid are not earlier).
SewnEarlier sewn_before(const raster::Ids& owners, const Geometry& grid, std::uint32_t entry);

// Pulls sharp convex corners (under 60°) whose tip lies over earlier work back
// along their bisector by `distance` mm; handles move with their anchors.
void hold_back_points(std::vector<design::geometry::Nodes>& rings, double distance, const SewnEarlier& earlier);

// --- Satin arms and runs of a region ---

// What one call of `satins` works with besides the masks.
struct SatinJob {
  trace::PixelFrame frame;   // where the region's grid lies
  trace::TraceOpts trace;    // outline tracing of satin-fill pieces
  std::size_t thread = 0;    // palette index
  std::size_t region = NO_REGION;
  double s = 1.0;            // working pixels per millimetre
  double pull_comp = DEFAULT_PULL_COMP;  // mm
  double density = DEFAULT_DENSITY;
  double underlap = DEFAULT_UNDERLAP;    // mm
  double artwork_px_mm = 0.0;            // the artwork's own pixel, mm
};

// Satin columns along the region's strokes, bean runs where they are too thin
// and satin-fill pieces for the wide rest, appended to the made list: runs as
// their strokes come, then the satin-fill pieces, then the columns (those with
// a junction end first), each column's `after` listing the columns that end
// against its side. The region's tips may reach under the neighbour mask.
// `neighbour_distance`, when given, is raster::distance_to of the neighbour:
// the pieces of one region sewn against one neighbour share it.
void satins(const raster::Mask& mask, const raster::Mask* neighbour, const SatinJob& job, design::Design& design,
            std::vector<Made>& made, const raster::Distances* neighbour_distance = nullptr);

// The wide rest of a region that columns and runs left uncovered, sewn as
// satin-fill pieces across their long axis: pixels beyond 0.2 mm of covered
// work, opened, pieces of 0.25 mm² and more grown 0.15 mm past the underlap
// within the region; pieces under 6 mm² get no underlay.
void satin_fill_rest(const raster::Mask& mask, const raster::Mask& covered, const SatinJob& job,
                     design::Design& design, std::vector<Made>& made);

// The rules `satins` applies to each column.
// Sewn as a bean run instead: widest rung under 0.6 mm, or fewer than two rungs.
bool sews_as_run(double width_max, std::size_t rungs);
// Satin spacing for the median width: 0.4 mm × density, up to a quarter more
// open below 2 mm, within 0.25 … 1.0 mm.
double satin_spacing(double width_mid, double density);
// Underlay for the median width; a column with exactly one tip on an open
// stroke gets a single layer.
std::vector<design::params::UnderlayLayer> column_underlay(bool one_open_tip, double width_mid);

// A column's junction points and outline ring, mm.
struct ColumnSides {
  std::vector<geom::Pt> junctions;
  geom::Ring outline;
};
// For each column, the indices of the other columns with a junction point
// inside its outline and at least 1.0 mm from each of its own junctions: they
// end against its side and are sewn first.
std::vector<std::vector<std::size_t>> columns_against(std::span<const ColumnSides> columns);

// --- Dots and lettering words ---

// A round satin dot of the radius (mm) at the centre, stitches lying across.
design::EmbObject satin_dot(design::Design& design, std::size_t colour, geom::Pt centre, double radius);

// A lettering object sitting where the word was, at its size and slant, its
// letter spacing fitted to the word's width.
design::EmbObject lettering_for(design::Design& design, lettering::FontCache& fonts,
                                const std::pair<Rebuild, design::Thread>& word);

// --- Best stitch angle ---

// Fill angles tried: the base, then 3.75° steps alternately below and above it.
inline constexpr std::size_t ANGLE_CANDIDATES = 17;
std::array<double, ANGLE_CANDIDATES> angle_candidates(double base);

// The lowest score; a later candidate must beat the best by more than 1e-9,
// and when none is finite the first (the base angle) stays.
std::size_t best_candidate(std::span<const double> scores);

// Visible travel plus 4 mm for every trim.
double trial_score(double travel_mm, std::size_t trims);
// The score of a stitch plan of one object.
double plan_score(const stitch::Pattern& plan);

// Sews the fill alone at every candidate angle on the trial pool and sets the
// angle that sews best. Reports progress p before the trials start, every
// 50 ms while they run and once at the end; false when the callback cancels
// (queued trials are dropped, running ones stop at their next stage).
[[nodiscard]] bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress,
                             float p);
// The same on a pool of one's own, in one job per core the process may use
// (at most one per thread of the pool).
[[nodiscard]] bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress,
                             float p, TrialPool& pool);
// The same in `lanes` jobs (1 to 17), each sewing the next candidate no job
// has taken until none is left; the choice does not depend on it.
[[nodiscard]] bool sews_best(design::EmbObject& object, const design::Design& design, const Progress& progress,
                             float p, TrialPool& pool, std::size_t lanes);

// The trials of one fill's candidate angles under way on a trial pool.
struct AngleTrials {
  std::shared_ptr<AngleBatch> batch;  // what the trials and the caller share
  TrialPool* pool = nullptr;
  std::uint64_t id = 0;  // the pool batch of the trials
  std::array<double, ANGLE_CANDIDATES> candidates{};
};

// Queues the trials of a copy of the fill (with the design's threads and
// sewing settings) at every candidate angle on the pool, in one job per core
// the process may use (at most one per thread of the pool), or in `lanes`
// jobs (1 to 17) each sewing the next candidate no job has taken.
AngleTrials start_trials(const design::EmbObject& object, const design::Design& design, TrialPool& pool);
AngleTrials start_trials(const design::EmbObject& object, const design::Design& design, TrialPool& pool,
                         std::size_t lanes);

// Waits for the trials, reporting p every 50 ms, and gives the angle that
// sews best; none when the callback cancels (the trials are then dropped).
std::optional<double> settle(const AngleTrials& trials, const Progress& progress, float p);

// Drops the queued trials; running ones stop at their next stage.
void drop_trials(const AngleTrials& trials);

// A fill whose trials are under way, and the made objects that take its
// angle once they end: the fill and the see-through patches that copy it.
struct PendingFill {
  AngleTrials trials;
  std::size_t first = 0;  // made index of the fill
  std::size_t count = 0;  // the fill and its patches
};

// The fills whose angles are still being tried while the build makes later
// entries, oldest first; the trials of those left are dropped when it goes.
struct PendingAngles {
  TrialPool& pool;
  std::size_t ahead = 0;  // fills whose trials may run on while the build goes on
  std::deque<PendingFill> fills;

  PendingAngles(TrialPool& on, std::size_t fills_ahead) : pool(on), ahead(fills_ahead) {}
  ~PendingAngles();
  PendingAngles(const PendingAngles&) = delete;
  PendingAngles& operator=(const PendingAngles&) = delete;
};

// Settles the oldest fills until no more than `left` are pending, writing each
// chosen angle into its made objects; reports `mark` every 50 ms while it
// waits. False when the callback cancels (every pending trial is dropped).
[[nodiscard]] bool settle_until(PendingAngles& angles, std::size_t left, std::vector<Made>& made,
                                const Progress& progress, float mark);

// --- Region paths ---

// What the build driver shares with every region path.
struct BuildScene {
  const Analysis& analysis;
  const AutoOpts& opts;
  const RunConstants& k;
  const raster::Ids& owners;  // entry sewing each working pixel, NO_COMPONENT for none (holes: their host's)
  TrialPool* trials = nullptr;  // where fill angles are tried; null for the process-wide pool
};

// One entry of the region order.
struct RegionEntry {
  std::size_t entry = 0;           // e: position in the region order
  std::size_t entries = 1;         // n: entries in all
  std::size_t region = 0;          // index into the analysis regions
  std::size_t thread = 0;          // palette index
  Crop crop;                       // the region's pixels in a window of the working grid
  raster::Mask later;              // per crop pixel: owned by a later entry
  std::vector<std::size_t> holes;  // see-through holes sewn as patches of this region, ascending
};

// The entry with its crop (margin u_px + 2 pixels) and later flags.
RegionEntry region_entry(const BuildScene& scene, std::size_t entry, std::size_t entries, std::size_t region,
                         std::size_t thread, std::vector<std::size_t> holes);

// Where a crop of the working grid lies in the design.
trace::PixelFrame frame_of(const Analysis& analysis, const Crop& crop);

// The progress value reported while the fill of entry e of n picks its angle.
float entry_progress(std::size_t entry, std::size_t entries);

// The fill of a region (with its real satin arms, tuck-under, held-back
// corners, chosen angle, photo and gradient settings and see-through
// patches), appended to the made list; false when the callback cancels.
[[nodiscard]] bool fill_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design,
                             std::vector<Made>& made, const Progress& progress);
// The same with the angle trials left running: the fill joins the pending
// ones at its base angle, and the oldest are settled down to `angles.ahead`.
[[nodiscard]] bool fill_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design,
                             std::vector<Made>& made, const Progress& progress, PendingAngles& angles);

// A satin region without real arms: its columns and runs, else a dot or a plain fill.
void satin_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made);

// A run region: outline rings when wider than 7 mm, else centre lines (lines
// wider than 0.6 mm and up to 1 mm sewn along both sides), else a dot.
void run_path(const BuildScene& scene, const RegionEntry& entry, design::Design& design, std::vector<Made>& made);

}  // namespace autodigitize
