#pragma once
// Hidden travel: the region a travel move may run under, the shapes that make
// it up and the routes through it. Expensive answers are memoised per thread
// under content keys of the geometry (see "Memo tables" below).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geom/geom.hpp"

namespace stitch::branch {

// Where a hidden travel may run: under `hidden` (preferred) or across `extra`.
struct Cover {
  geom::RingSet hidden;
  geom::RingSet extra;
};

// ---- content keys ------------------------------------------------------------

// SipHash with `c` compression and `d` finalisation rounds under the 128-bit key
// (k0, k1).
std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, unsigned c,
                      unsigned d);

// Streaming SipHash-1-3 with a zero key over whole 64-bit words (each fed as 8
// bytes, least significant first). Every content key of this module is made by it.
class KeyHasher {
 public:
  void word(std::uint64_t m);
  void count(std::size_t n) { word(static_cast<std::uint64_t>(n)); }
  void coord(double v);                     // the IEEE-754 bit pattern
  void point(geom::Pt p);
  void ring(const geom::Ring& ring);        // point count, then x, y of each point
  void ring_set(const geom::RingSet& set);  // ring count, then each ring
  std::uint64_t finish() const;
  // A second hash of the same words under another SipHash key: the memo
  // tables check it on a hit instead of keeping a copy of the inputs.
  std::uint64_t check() const;

 private:
  std::uint64_t v0_ = 0x736f6d6570736575ULL;
  std::uint64_t v1_ = 0x646f72616e646f6dULL;
  std::uint64_t v2_ = 0x6c7967656e657261ULL;
  std::uint64_t v3_ = 0x7465646279746573ULL;
  // The same constants under the key (0x0706050403020100, 0x0f0e0d0c0b0a0908).
  std::uint64_t c0_ = 0x736f6d6570736575ULL ^ 0x0706050403020100ULL;
  std::uint64_t c1_ = 0x646f72616e646f6dULL ^ 0x0f0e0d0c0b0a0908ULL;
  std::uint64_t c2_ = 0x6c7967656e657261ULL ^ 0x0706050403020100ULL;
  std::uint64_t c3_ = 0x7465646279746573ULL ^ 0x0f0e0d0c0b0a0908ULL;
  std::uint64_t len_ = 0;
};

// The shape key of a ring set: equal geometry gives equal keys.
std::uint64_t shape_key(const geom::RingSet& set);

// The shape key with its check hash, made in one pass.
struct ShapeId {
  std::uint64_t key = 0;
  std::uint64_t check = 0;
};
ShapeId shape_id(const geom::RingSet& set);

// ---- memo tables ----------------------------------------------------------------
// Nine thread-local tables: contact answers, routes, unions, outlines, grown
// or shrunk covers, shapes in normal form, routes under connected covers, the
// rasters that route searches in one cover share and underlay insets. A
// hit is trusted only when the check hash of the inputs agrees too (128 bits
// in all), so no table keeps a copy of its inputs. A table
// that holds more entries than its limit, or whose values would pass its byte
// limit, is emptied before the next insert.

inline constexpr std::size_t kJoinedLimit = 65'536;
inline constexpr std::size_t kRoutesLimit = 4'096;
inline constexpr std::size_t kUnionsLimit = 256;
inline constexpr std::size_t kOutlinesLimit = 4'096;
inline constexpr std::size_t kCoversLimit = 1'024;
inline constexpr std::size_t kNormalsLimit = 4'096;
inline constexpr std::size_t kMovesLimit = 4'096;
inline constexpr std::size_t kRegionsLimit = 256;
inline constexpr std::size_t kInsetsLimit = 4'096;

// Bytes each table may hold per thread: a few large covers (a 10,000-point
// ring set takes 160 KB) stay remembered without any table reaching the size
// of a design's own stitches.
inline constexpr std::size_t kJoinedBytes = std::size_t{8} << 20;
inline constexpr std::size_t kRoutesBytes = std::size_t{8} << 20;
inline constexpr std::size_t kUnionsBytes = std::size_t{32} << 20;
inline constexpr std::size_t kOutlinesBytes = std::size_t{8} << 20;
inline constexpr std::size_t kCoversBytes = std::size_t{32} << 20;
inline constexpr std::size_t kNormalsBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMovesBytes = std::size_t{8} << 20;
// Two rasters of the largest side (16 MB each) fit.
inline constexpr std::size_t kRegionsBytes = std::size_t{32} << 20;
// The insets of every letter of a long text.
inline constexpr std::size_t kInsetsBytes = std::size_t{16} << 20;
// All nine together.
inline constexpr std::size_t kMemoBytes = kJoinedBytes + kRoutesBytes + kUnionsBytes + kOutlinesBytes + kCoversBytes +
                                          kNormalsBytes + kMovesBytes + kRegionsBytes + kInsetsBytes;

// Routes, routes under connected covers, unions, covers and insets are also kept in
// tables common to all threads (behind a lock), so that what a worker made
// ahead of the assembly, or a thread since ended, is found again. Their
// limits, for the whole process.
inline constexpr std::size_t kCommonRoutesLimit = 16'384;
inline constexpr std::size_t kCommonMovesLimit = 16'384;
inline constexpr std::size_t kCommonUnionsLimit = 4'096;
inline constexpr std::size_t kCommonCoversLimit = 4'096;
inline constexpr std::size_t kCommonInsetsLimit = 4'096;
inline constexpr std::size_t kCommonRoutesBytes = std::size_t{16} << 20;
inline constexpr std::size_t kCommonMovesBytes = std::size_t{16} << 20;
inline constexpr std::size_t kCommonUnionsBytes = std::size_t{48} << 20;
inline constexpr std::size_t kCommonCoversBytes = std::size_t{48} << 20;
inline constexpr std::size_t kCommonInsetsBytes = std::size_t{32} << 20;

// Empties the common tables (for measuring work from cold).
void forget_common_memos();

// Entry counts of this thread's tables, the bytes they hold, and how many
// route searches it ran.
struct MemoStats {
  std::size_t joined = 0;
  std::size_t routes = 0;
  std::size_t unions = 0;
  std::size_t outlines = 0;
  std::size_t covers = 0;
  std::size_t normals = 0;
  std::size_t moves = 0;
  std::size_t regions = 0;
  std::size_t insets = 0;
  std::size_t bytes = 0;
  std::uint64_t searches = 0;
};
MemoStats memo_stats();

// The ring set grown by d millimetres (negative d shrinks it) with
// polyops::offset_coarse (round joins within 0.01 mm of their arcs), memoised
// by its shape and d: a cover is offset once however many travels ask for it.
std::shared_ptr<const geom::RingSet> offset_cached(const geom::RingSet& set, double d);
// polyops::offset of the set where it lies, remembered in a table of its own
// (an object's insets never push travel covers out) by the set's shape moved
// by whole steps of the library's grid to the origin, and d: copies of one
// shape (the letters of a text, an object made again after an edit elsewhere)
// are offset once, and the answer is polyops::offset's to the library's own
// rounding of a point halfway between two grid steps.
std::shared_ptr<const geom::RingSet> offset_exact_cached(const geom::RingSet& set, double d);
// The same with the offset of the set so moved made by `make` on a miss (which
// must give what polyops::offset(moved, d) gives, e.g. from a normal form the
// caller shares between distances).
std::shared_ptr<const geom::RingSet> offset_exact_cached(
    const geom::RingSet& set, double d, const std::function<geom::RingSet(const geom::RingSet& moved)>& make);

// ---- cover shapes -----------------------------------------------------------

// Cover outlines are simplified within this before routing: half a plan
// position (a tenth of a millimetre), so no detail finer than a stitch can be
// placed reaches the routes, while a flattened curve's points (a hundredth of
// a millimetre apart in its bends) would multiply the work of every growth
// and union of the cover.
inline constexpr double kCoverToleranceMm = 0.05;

// The rings simplified within kCoverToleranceMm: the shape a cover routes under.
geom::RingSet simplified_cover(geom::RingSet rings);

// Cheap summary of a shape: boxes of ~5 mm stretches of its boundary and the
// box of all its points, each grown by 0.5 mm.
struct Outline {
  std::vector<geom::BBox> stretches;
  geom::BBox bbox;
};

// The shared outline of a shape (memoised by key).
std::shared_ptr<const Outline> outline_of(const geom::RingSet& set, std::uint64_t key);

// True when shapes a and b touch (boundaries about 1 mm apart or closer) or
// one lies inside the other (memoised by the pair of keys).
bool joined(const geom::RingSet& a, std::uint64_t key_a, const geom::RingSet& b, std::uint64_t key_b);

// A shape with its key (and optionally its outline), for callers that keep
// them between calls.
struct Keyed {
  const geom::RingSet* set = nullptr;
  std::uint64_t key = 0;
  const Outline* outline = nullptr;  // looked up by key when absent
  std::optional<std::uint64_t> check = std::nullopt;  // worked out from the set when absent
};

// A keyed shape with its check hash.
Keyed keyed(const geom::RingSet& set);

// Hashes the list (its length, then each shape's key and check) and tells
// whether every shape had its check: a list hashed without all its checks
// names its shapes by key alone and is not worth remembering.
bool hash_keyed(KeyHasher& h, std::span<const Keyed> list);

// Whether two boxes share a point, touching edges included; an empty box meets
// no bounded box.
inline bool boxes_meet(const geom::BBox& a, const geom::BBox& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The box around a travel within which shapes count as near it: the path's box
// grown by 3 mm plus half the distance between its ends (empty for no path).
geom::BBox search_box(std::span<const geom::Pt> path);

// Indices of the candidates that form the connected chain around the travel
// `path` (seeded by the path's points and by contact with the targets), in
// increasing order.
std::vector<std::size_t> reachable_indices(std::span<const Keyed> candidates, std::span<const geom::Pt> path,
                                           std::span<const Keyed> targets);

// The candidate shapes connected to the move and the targets, in input order.
std::vector<geom::RingSet> reachable(std::vector<geom::RingSet> candidates, const std::vector<geom::Pt>& path,
                                     const std::vector<geom::RingSet>& targets);

// Union of every non-empty ring set (memoised by the union key).
geom::RingSet union_all(std::span<const geom::RingSet* const> sets);
geom::RingSet union_all(const std::vector<geom::RingSet>& sets);

// ---- hidden travel routing -------------------------------------------------

// Raster of a search region: square cells of 0.25 mm, row after row. Bit 1
// marks an allowed cell, bit 2 a preferred one.
struct Grid {
  static constexpr double kCell = 0.25;           // mm per cell side
  static constexpr double kPerMm = 4.0;           // cells per millimetre
  static constexpr std::size_t kMaxSide = 4'000;  // bounds memory (16 MB) on any extents

  std::vector<std::uint8_t> cells;
  geom::Pt origin;
  std::size_t cols = 0;
  std::size_t rows = 0;

  // An empty grid over the box with a quarter-cell border, capped at kMaxSide.
  static Grid over(const geom::BBox& box);
  // Index of the cell holding p, or none when p is off the grid.
  std::optional<std::size_t> cell_of(geom::Pt p) const;
  // Sets `bit` in every cell whose centre lies inside the ring set (even-odd).
  void fill(const geom::RingSet& rings, std::uint8_t bit);
  // Sets `bit` in every cell whose centre lies within d of an edge of the
  // rings: after fill, the cells of the rings grown by d.
  void grow(const geom::RingSet& rings, double d, std::uint8_t bit);
  // Clears `bit` in every cell whose centre lies closer than d to an edge of
  // the rings: after fill, the cells of the rings shrunk by d.
  void shrink(const geom::RingSet& rings, double d, std::uint8_t bit);
  // A grid over the same cells holding only the island of the seed cell: the
  // cells holding `bit` that join it through cells holding it, side by side
  // or corner to corner. The seed must hold `bit`.
  Grid island(std::size_t seed, std::uint8_t bit) const;
};

// The rings of a set (even-odd) moved d inward, ring by ring: every vertex
// along its bisector, with round corners (arcs within 0.01 mm of the circle)
// where the set turns away from its inside. Where the set is wider than 2d
// they are the boundary of the set shrunk by d; where it is narrower the
// moved edges cross and leave loops outside the set shrunk, which callers
// leave out by testing the points they take. Corner nodes of a route are
// taken from them.
geom::RingSet inset_rings(const geom::RingSet& rings, double d);

// Whether p lies in the set (even-odd) grown by `grow`: inside it or within
// `grow` of one of its edges.
bool in_grown(const geom::RingSet& set, geom::Pt p, double grow);

// The point on the boundary of the rings nearest p, when it is closer than
// `within` (edges in order; the earlier edge wins ties).
std::optional<geom::Pt> snap_to_boundary(const geom::RingSet& rings, geom::Pt p, double within);

// The search itself: a route from `from` to `to` inside the cover grown by
// 0.5 mm, preferring the hidden rings shrunk by 0.15 mm; none when there is no
// way. Only the rings near the travel (see search_box) are looked at. Call
// route_cached instead.
std::optional<std::vector<geom::Pt>> route(const Cover& cover, geom::Pt from, geom::Pt to);

// route, memoised per thread (no route is remembered too).
std::optional<std::vector<geom::Pt>> route_cached(const Cover& cover, geom::Pt from, geom::Pt to);
// The same for a cover given by its parts, which are not copied whole.
std::optional<std::vector<geom::Pt>> route_cached_under(const geom::RingSet& hidden, const geom::RingSet& extra,
                                                        geom::Pt from, geom::Pt to);

// Length of the parts of the path that lie outside the ring set shrunk by 0.15 mm.
double shown_length(const std::vector<geom::Pt>& path, const geom::RingSet& rings);

// The route under the union of the candidates connected to the move
// (reachable_indices without targets, then union_all), kept only when at most
// `allowance` millimetres of it show (shown_length). Remembered per thread by
// the ends, the allowance and the candidates' keys, so a move met again among
// the same covers skips the union and its hashing.
std::optional<std::vector<geom::Pt>> route_under_connected(std::span<const Keyed> candidates, geom::Pt from,
                                                           geom::Pt to, double allowance);

// A route remembered under a key its caller made of every input that decides
// it, in the tables of routes under connected covers (this thread's, then the
// common one): absent when never remembered; the answer may be "no route".
std::optional<std::optional<std::vector<geom::Pt>>> recalled_move(std::uint64_t key, std::uint64_t check);
void remember_move(std::uint64_t key, std::uint64_t check, const std::optional<std::vector<geom::Pt>>& route);

// ---- fill section routes -----------------------------------------------------

// Routes between the sections of one fill, kept under sections sewn later.
// Built once per fill from the section outlines in sewing order.
struct SectionRoutes {
  static constexpr std::size_t kMaxNodes = 64;  // corner points; keeps each search small

  std::vector<std::int32_t> owner;   // per cell: highest section index covering it, -1 none
  std::vector<std::uint8_t> inside;  // per cell: 1 inside the sections grown by 0.15 mm
  std::vector<geom::Pt> nodes;       // corner points a route may bend through
  geom::Pt origin;
  std::size_t cols = 0;
  std::size_t rows = 0;
  geom::RingSet region;              // the union of the sections

  SectionRoutes() = default;
  explicit SectionRoutes(const std::vector<geom::Ring>& sections);
  // Routes for the same sections as `sibling` in another sewing order. The
  // frame, the inside raster and the corner points depend only on the set of
  // sections and their union: they are taken from the sibling when the union
  // comes out the same, and only the owners are stamped.
  SectionRoutes(const std::vector<geom::Ring>& sections, const SectionRoutes& sibling);

  // A route from `from` (end of the previous section) to `to` (start of section
  // s) showing at most 0.3 mm of bare fabric and 1.0 mm in all, or none.
  std::optional<std::vector<geom::Pt>> route(std::size_t s, geom::Pt from, geom::Pt to) const;

 private:
  // Calls fn(cell index, squared distance) for every cell whose centre lies
  // inside the rings grown by d (a cell may be named more than once): the
  // distance is 0 for a centre inside the rings, else the squared distance to
  // the edge that named it.
  template <class Fn>
  void stamp_within(const geom::RingSet& rings, double d, Fn&& fn) const;
  // Everything from the sets (one ring each) and their union.
  void build(const std::vector<geom::RingSet>& sets);
};

}  // namespace stitch::branch
