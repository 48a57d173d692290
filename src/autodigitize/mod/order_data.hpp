#pragma once
// What the sewing order works from: per made object its boxes, rings, outline
// lines, reversible ends, inner charges and cover margin, the below and
// touching relations, and the tests and charges every order step shares.
// All lengths are millimetres; all charges share one scale on which a trim
// costs 40 and a colour change 400.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "autodigitize/mod/context.hpp"
#include "autodigitize/mod/stitch_cover.hpp"
#include "geom/buckets.hpp"
#include "geom/geom.hpp"

namespace autodigitize::order {

// Sample step of visible-length tests and tolerance of outline simplification.
inline constexpr double STEP = 0.1;
// Sample step when testing whether a move inside an object stays inside it.
inline constexpr double INNER_STEP = 8 * STEP;
// Moves inside an object shorter than this cost nothing.
inline constexpr double FREE_INNER = STEP / 2;
// Box margin of the below relation, growth of a fill for moves inside it, and
// the travel below which a move is charged its length only.
inline constexpr double NEAR = 0.5;
// Growth and box margin of touching, box margin around a move, and how close
// a long move in a run must end to a later fill to stay hidden.
inline constexpr double TOUCH = 0.3;
// Least overlap (mm²) of two objects that touch.
inline constexpr double TOUCH_AREA = 0.01;
// A point this close to an object's outline counts as on it (plus pull compensation for fills).
inline constexpr double COVER_BASE = 0.25;
// Weight of travel over stitching already sewn: it shows a little.
inline constexpr double SEWN_WEIGHT = 0.25;
// More visible travel than this makes a move a trim; how close the needle
// must be to a fill to count as lying on it.
inline constexpr double VISIBLE_LIMIT = 1.0;
// Charge of one trim, also the factor of visible travel.
inline constexpr double TRIM_CHARGE = 40.0;
// Charge of one colour change.
inline constexpr double COLOUR_CHARGE = 400.0;
// Divisor of the visible-travel charge: 1.5 mm of visible travel cost a trim.
inline constexpr double VISIBLE_DIVISOR = 1.5;
// Two start points closer than this are the same.
inline constexpr double SAME_POINT = 1e-6;
// A run ordering replaces another only when cheaper by more than this.
inline constexpr double GAIN = 1e-9;
// A segment with a squared length below this is a point.
inline constexpr double POINT_SEGMENT_SQ = 1e-12;
// Beam widths of the order search: greedy and wide.
inline constexpr std::size_t NARROW_BEAM = 1;
inline constexpr std::size_t WIDE_BEAM = 12;
// Lengths of a run that is re-ordered exactly (2^8 subsets at most).
inline constexpr std::size_t MIN_RUN = 2;
inline constexpr std::size_t MAX_RUN = 8;
// Progress reported while searching, and how many steps lie between reports.
inline constexpr float SEARCH_PROGRESS = 0.99f;
inline constexpr std::size_t PROGRESS_EVERY = 8;
// Also reported when this long has passed since the last report, so that a
// cancel is heard soon however long the steps of a large design take.
inline constexpr std::chrono::milliseconds REPORT_WAIT{50};
// Most samples taken along one move: a move across any hoop needs far fewer,
// and a length that is not finite or absurdly long stays bounded.
inline constexpr std::size_t MAX_SAMPLES = std::size_t{1} << 20;

using Ends = std::pair<geom::Pt, geom::Pt>;

// Cells along the longer side of the grid that finds objects near a point:
// a few objects per cell for hundreds of objects.
inline constexpr std::size_t INDEX_CELLS = 64;

// A grid over the objects' outline boxes grown by a reach: the objects that
// may lie within the reach of a point are listed in the point's cell.
struct PointIndex {
  geom::BBox area;
  double cell = 1.0;
  std::size_t cols = 0;
  std::size_t rows = 0;
  std::vector<std::vector<std::size_t>> cells;
  std::optional<std::vector<std::size_t>> all;  // every object, when the reach is not a finite number

  // The objects that may lie within the reach of p; null when none can.
  const std::vector<std::size_t>* near(geom::Pt p) const;
};
PointIndex point_index(const std::vector<geom::BBox>& boxes, double reach);

// The prepared data, one entry per made object (indices into `made`).
// An object's outline segments listed by bands of y, so that the test of a
// point against them reads only the segments whose heights come within the
// tolerance of it; every answer is the test over all segments.
class LineIndex {
 public:
  explicit LineIndex(const std::vector<geom::Polyline>& lines);
  // Whether p lies within tol of a segment.
  bool near(geom::Pt p, double tol) const;

 private:
  struct Segment {
    geom::Pt a, b;
  };
  geom::HeightBands<Segment> listed_;  // the segments that reach each band
  std::vector<Segment> unbounded_;     // segments with a coordinate that is not finite, tested for every point
  std::vector<Segment> all_;           // every segment, for a point or tolerance the bands cannot place
};

struct Data {
  std::vector<Made> made;
  double trim_len = 0.0;
  std::vector<geom::BBox> anchor_box;
  std::unordered_map<std::uint64_t, std::size_t> index_of;  // object id -> first made index
  std::vector<std::vector<std::size_t>> below;    // objects to sew before each one
  std::vector<std::optional<geom::RingSet>> fill;  // Area and Column regions
  std::vector<std::optional<geom::RingLocator>> fill_locator;  // each fill's inside test, made once
  std::vector<std::vector<std::size_t>> touching;
  std::vector<std::vector<geom::Polyline>> lines;  // simplified outline lines
  std::vector<LineIndex> line_index;               // the lines' segments by height, made once
  std::vector<geom::BBox> outline_box;
  std::vector<geom::Pt> centre;
  std::vector<std::optional<Ends>> reversible;     // (a, b)
  std::vector<std::array<Ends, 2>> oriented;       // oriented_ends from a and from b, made once
  std::vector<std::array<double, 2>> inner;        // inner charge entered at a, at b
  std::vector<double> cover_margin;
  std::vector<std::size_t> slot;                      // per object: its colour's dense number
  std::unordered_map<std::size_t, std::size_t> slot_of;  // colour -> dense number
  std::vector<std::vector<std::size_t>> of_colour;     // object indices per dense colour number, ascending
  std::vector<std::size_t> exit;                       // per object: the thread its stitching ends in
  PointIndex within_trim;  // objects whose outline comes within max(trim_len, VISIBLE_LIMIT) of a point

  std::size_t size() const { return made.size(); }
  std::size_t colour(std::size_t k) const { return made[k].object.color; }
  // The thread on the needle once k is sewn: a blended fill ends in its second
  // thread, so objects of that thread may follow it without a colour change.
  std::size_t exit_colour(std::size_t k) const { return exit[k]; }
  std::size_t region(std::size_t k) const { return made[k].region; }
  bool has_fill(std::size_t k) const { return fill[k].has_value(); }
  bool is_path(std::size_t k) const { return made[k].object.shape.is<design::Path>(); }
  // The objects of a colour (empty for a colour no object has).
  const std::vector<std::size_t>& objects_of(std::size_t colour) const;
};

// Whether the stitching of two objects can lie on each other. Where both are
// stitched, their stitch covers decide: they must share cells deeper than a
// seam (where the threads' sides touch and one edge's pull compensation
// reaches over), or one must lie half on the other (a line along a line).
// Otherwise their fills overlap once one is grown by NEAR, or
// a line of one passes inside the other's grown fill or within NEAR of its
// lines. Where neither holds, their order does not show, and objects of one
// thread may be sewn together across them.
class Footprints {
 public:
  Footprints(const std::vector<Made>& made, const std::vector<std::optional<geom::RingSet>>& fill,
             const std::vector<std::vector<geom::Polyline>>& lines);
  bool meet(std::size_t a, std::size_t b) const;
  // Whether the stitches of a and b come within a thread's width of each other's boxes.
  bool stitched_near(std::size_t a, std::size_t b) const;
  // Makes object k's stitch cover ahead of the pairs that ask for it.
  void make_cover(std::size_t k) const { (void)cover(k); }

 private:
  const geom::RingSet& grown(std::size_t k) const;
  const StitchCover* cover(std::size_t k) const;
  bool outlines_meet(std::size_t a, std::size_t b) const;
  const std::vector<Made>& made_;
  const std::vector<std::optional<geom::RingSet>>& fill_;
  std::vector<LineIndex> line_index_;
  std::vector<std::vector<geom::Pt>> samples_;
  std::vector<geom::BBox> stitch_box_;
  // Made on the first pair that needs them, once whichever thread asks.
  mutable std::vector<std::optional<geom::RingSet>> grown_;
  mutable std::vector<std::optional<StitchCover>> cover_;
  mutable std::vector<std::once_flag> grown_once_;
  mutable std::vector<std::once_flag> cover_once_;
};

// Shared cells deeper than the seam (0.04 mm²) beyond which stitching lies on
// stitching rather than beside it: fewer are the grid's rounding at a corner.
inline constexpr std::size_t DEEP_CELLS = 4;

// Lines are sampled this often when testing whether they lie on another object.
inline constexpr double FOOTPRINT_STEP = NEAR / 2;

// Prepares the data of the made list for trim distance `trim_len`.
Data prepare(std::vector<Made> made, double trim_len);

// The same, asking `progress` with SEARCH_PROGRESS once per object of each
// step that looks at pairs of objects or at an object's moves; nothing when it cancels.
std::optional<Data> prepare(std::vector<Made> made, double trim_len, const Progress& progress);

// Asked by a slow step between pieces of its work; false stops it.
using GoOn = std::function<bool()>;

// The steps of `prepare`, in the order it runs them.
std::vector<geom::BBox> anchor_boxes(const std::vector<Made>& made);
std::unordered_map<std::uint64_t, std::size_t> id_table(const std::vector<Made>& made);
std::optional<geom::RingSet> fill_rings(const design::EmbObject& obj);
std::vector<std::vector<std::size_t>> touching_relation(const std::vector<Made>& made,
                                                        const std::vector<geom::BBox>& anchor,
                                                        const std::vector<std::optional<geom::RingSet>>& fill,
                                                        const GoOn& go_on);
std::vector<geom::Polyline> outline_lines(const design::EmbObject& obj);
std::vector<std::vector<std::size_t>> below_relation(const std::vector<Made>& made,
                                                     const std::vector<geom::BBox>& anchor,
                                                     const std::unordered_map<std::uint64_t, std::size_t>& index_of,
                                                     const Footprints& footprints, const GoOn& go_on);
// A wait of one made object (by index) on another.
struct Wait {
  std::size_t object = 0;
  std::size_t on = 0;
  bool operator==(const Wait&) const = default;
};
// The waits no cycle may drop: each second share of a blended fill on its
// first share, whose row grid it completes in the other thread.
std::vector<Wait> firm_waits(const std::vector<Made>& made,
                             const std::unordered_map<std::uint64_t, std::size_t>& index_of);
// Drops the waits that close a cycle (columns ending against each other's
// sides all round): objects of a cycle would never be ready, and were sewn
// only when nothing else was, each in a colour block of its own. A firm wait
// is kept: the other waits of its cycles go instead, unless only firm waits
// close one.
void break_cycles(std::vector<std::vector<std::size_t>>& below, std::span<const Wait> firm = {});
std::optional<Ends> reversible_ends(const design::EmbObject& obj);
std::array<double, 2> inner_charges(const design::EmbObject& obj, const std::optional<Ends>& ends,
                                    const std::optional<geom::RingSet>& fill, double trim_len);
double cover_margin(const design::EmbObject& obj, bool has_fill);

// Whether boxes a and b overlap with the margin; a comparison with a value
// that is not a number fails, so empty and broken boxes overlap nothing.
bool boxes_meet(const geom::BBox& a, const geom::BBox& b, double margin);

// --- Shared tests and charges ---

// True when p lies on object k: inside its fill, or within tol of an outline line.
bool covered(const Data& data, std::size_t k, geom::Pt p, double tol);

// The weighted length of the straight move p→q that stays visible: samples
// under `self` or an unsewn object of the colour are hidden, under a sewn one
// they count a quarter.
double visible_length(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t self,
                      geom::Pt p, geom::Pt q);

// What lies under each sample of one move, run by run: its visible length
// under any sewn set is read from it without testing a sample again.
struct MoveCover {
  struct Run {
    std::size_t samples = 0;
    bool hidden = false;             // under the moving object itself: never shows
    std::vector<std::size_t> under;  // the other objects of the colour over it
  };
  double length = 0.0;
  bool open = false;  // no object of the colour near the move: all of it shows
  std::vector<Run> runs;
};
MoveCover move_cover(const Data& data, std::size_t colour, std::size_t self, geom::Pt p, geom::Pt q);

// The visible length of the move under the sewn set `done`, as visible_length gives it.
double visible_length(const MoveCover& cover, const std::vector<char>& done);

// Bytes of move covers a MoveMemo keeps before it starts again empty: a search
// asks about the same moves again and again (every state of a beam with its
// needle at the same end, every pass), far fewer than this for thousands of objects.
inline constexpr std::size_t MOVE_MEMO_BYTES = std::size_t{64} << 20;

// visible_length with the cover of each move kept for the next ask. Memos
// given one CommonCovers also find the covers the others made: passes
// searched at once on several threads ask about many of the same moves.
class MoveMemo {
 public:
  struct Key {
    std::array<std::uint64_t, 4> ends;  // the bits of p and q
    std::size_t colour = 0, self = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  using Cover = std::shared_ptr<const MoveCover>;

  // Covers shared between memos on several threads, behind a lock.
  class CommonCovers {
   public:
    Cover find(const Key& key);
    void keep(const Key& key, const Cover& cover, std::size_t bytes);

   private:
    std::mutex mutex_;
    std::unordered_map<Key, Cover, KeyHash> covers_;
    std::size_t bytes_ = 0;
  };

  MoveMemo() = default;
  explicit MoveMemo(CommonCovers* common) : common_(common) {}

  double visible_length(const Data& data, const std::vector<char>& done, std::size_t colour, std::size_t self,
                        geom::Pt p, geom::Pt q);

 private:
  // The cover of the move: made here unless the common covers hold it.
  Cover made_or_found(const Data& data, const Key& key, geom::Pt p, geom::Pt q, std::size_t& bytes);

  std::unordered_map<Key, Cover, KeyHash> covers_;
  std::size_t bytes_ = 0;
  CommonCovers* common_ = nullptr;
};

// The charge of a move that is neither free nor a forced trim.
double travel_charge(double d, double vis);

// Start and end of object k sewn from a (or from b when `reversed`); the
// centre for both when the object gives no stitching.
Ends oriented_ends(const Data& data, std::size_t k, bool reversed);

// Start and end of object k when the needle arrives from `arrival`; the
// centre for both when the object gives no stitching.
Ends ends_from(const Data& data, std::size_t k, std::optional<geom::Pt> arrival);

// Sample i of m along the move p→q: the middle of its m-th part.
geom::Pt sample_point(geom::Pt p, geom::Pt q, std::size_t i, std::size_t m);

// Sample count of a move of length L at step `step`: at least one, one for a
// length that is not a number, and at most MAX_SAMPLES.
std::size_t sample_count(double L, double step);

}  // namespace autodigitize::order
