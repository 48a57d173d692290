#pragma once
// Stitch plan assembly: the blocks of every visible object become one machine
// stitch list with ties, trims, travel, colour changes and stops.
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "design/design.hpp"
#include "design/params.hpp"
#include "geom/geom.hpp"
#include "stitch/types/types.hpp"

namespace stitch::plan {

// Assembler state. Positions are in tenths of a millimetre.
struct Asm {
  std::optional<geom::Pt> prev;        // direction point of the next tie-off (mm)
  std::vector<Stitch> stitches;
  std::vector<Meta> meta;
  std::array<std::int32_t, 2> cur{0, 0};
  double split = 120.0;                // longest single move
  bool open = false;                   // a thread is attached
  std::size_t budget = kStitchBudget;  // stitches beyond this are not appended
  bool over_budget = false;            // a stitch was refused for the budget

  // An empty assembler whose longest move follows the sewing settings.
  static Asm for_sewing(const design::params::Sewing& sewing);

  // Appends a move, split into pieces no longer than `split`; a stitch closer
  // than 0.5 to the current position is dropped.
  void push(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage);
  // Tie stitches at p laid 0.6 mm back toward q.
  void tie(std::optional<geom::Pt> q, design::params::Tie kind, std::int32_t object, geom::Pt p);
  // Ties off and trims when a thread is attached.
  void finish_thread(design::params::Tie kind, bool ties, std::int32_t object);
  // Sews the path (first point = current position) as travel stitches of at most 2.5 mm.
  void travel_along(const std::vector<geom::Pt>& path, std::int32_t object);

  geom::Pt cur_mm() const { return {cur[0] / 10.0, cur[1] / 10.0}; }
  // Appends one stitch at a position without any test.
  void append(std::int32_t x, std::int32_t y, Cmd cmd, std::int32_t object, Stage stage);
};

// The blocks that have points, turned and rotated to suit the arrival point,
// the last one toward the exit point when there is only one.
std::vector<Block> orient(const std::vector<Block>& blocks, std::optional<geom::Pt> arrival,
                          std::optional<geom::Pt> exit);

// Rotates a ring of points to start at its point nearest the target.
void rotate_to(std::vector<geom::Pt>& points, geom::Pt target);

// (start, end) of a non-empty block as it would be sewn when reached from `arrival`.
std::pair<geom::Pt, geom::Pt> block_ends(const Block& block, std::optional<geom::Pt> arrival);

// True when the straight segment from a to b lies inside the ring set.
bool covered(const geom::RingSet& rings, geom::Pt a, geom::Pt b);
// covered for the ring set grown by `grow`: every sample lies inside the rings
// (even-odd) or within `grow` of one of their edges. The grown set is never
// built.
bool covered_within(const geom::RingSet& rings, double grow, geom::Pt a, geom::Pt b);

// Most threads an assembly starts to sew objects ahead of it (0: none). Each
// sews, on its own scratch assembly, objects whose travel between sections is
// searched, so that the searches are found remembered when the assembly
// reaches them; the plan is the same with any number. Process-wide.
inline std::atomic<unsigned> sew_ahead_threads{7};

// The machine stitch plan of the design's visible objects (caches filled), or
// a sentence saying that it would need more than kStitchBudget stitches.
std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing);

struct Kept;
// What an assembly leaves for the next assembly of the same document: given
// again after an edit, only the objects the edit can change are sewn again
// (those that changed or looked at a changed one, each followed by the objects
// up to one before which the state is the state kept before it); the plan is
// the one `assemble` makes, whatever the memory given. Empty before the first
// assembly; one per document, used on one thread at a time. A copy may start
// the assembly of another design on another thread: a kept assembly is only
// read once made.
struct Memory {
  std::shared_ptr<const Kept> kept;
};
std::expected<Pattern, std::string> assemble(const design::Design& design, const design::params::Sewing& sewing,
                                             Memory& memory);

}  // namespace stitch::plan
