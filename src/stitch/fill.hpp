#pragma once
// Row fills: rows across an area, their grouping into sections that sew back
// and forth without a jump, tatami and satin fills with their sewing orders,
// and walks along the middle of an area.
//
// Rows run horizontally in a frame turned by the fill angle a: a design point
// (x, y) becomes (x·cos a + y·sin a, −x·sin a + y·cos a).
#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "design/params.hpp"
#include "geom/geom.hpp"

namespace stitch::fill {

// No row spacing is ever smaller than this (mm).
inline constexpr double kMinSpacing = 0.05;
// No fill has more rows than this, whatever its spacing and extent.
inline constexpr std::size_t kMaxRows = 100'000;

// How rows are spaced across an area (lengths in mm).
struct Rows {
  struct Even {
    double spacing = 0.4;
  };
  // An even lattice moved across by `offset`.
  struct Offset {
    double spacing = 0.4;
    double offset = 0.0;
  };
  // Spacing changing linearly from `from` at the low end to `to` at the high end.
  struct Graded {
    double from = 0.4;
    double to = 2.0;
  };
  // One thread of a two-thread blend: rows picked from an even lattice of
  // spacing `fine` so that this thread's spacing runs from `from` to `to` and
  // the other's from `to` to `from`; `second` picks the thread.
  struct Blend {
    double fine = 0.4;
    double from = 0.4;
    double to = 2.0;
    bool second = false;
  };
  using Kind = std::variant<Even, Offset, Graded, Blend>;
  Kind kind = Even{};

  // Row positions (ascending) for an area whose rotated extent across the rows
  // runs from lo to hi; `centred` anchors even lattices at the extent's middle.
  std::vector<double> positions(bool centred, double lo, double hi) const;
  // The same rows with every length halved (the satin fill's rows).
  Rows halved() const;
  // The spacing that margins and tolerances are measured in.
  double effective_spacing() const;
  // Lattice spacings raised to the smallest spacing, other non-finite lengths
  // replaced by it, a non-finite offset by 0.
  Rows sanitized() const;
};

// One interval of one row inside the area, in the rotated frame.
struct Span {
  std::uint64_t row = 0;  // index into the row positions
  double y = 0.0;
  double x0 = 0.0;
  double x1 = 0.0;
  bool operator==(const Span&) const = default;
};

// Spans on consecutive rows, each overlapping the one before, sewn back and forth.
using Section = std::vector<Span>;

// The sections of the area. `one_to_one` starts new sections wherever the area
// splits or merges (else a span continues the first section it may); `pull`
// grows each span end, by at most a fifth of its width; `turn` is the largest
// shift of a section's turning end from one row to the next. Angle in radians.
std::vector<Section> scan(const geom::RingSet& rings, const Rows& rows, bool centred, bool one_to_one,
                          double angle, double pull, double turn);

// The needle points of one section, its outline ring, and whether the sewing
// order left its direction free.
struct SectionStitches {
  std::vector<geom::Pt> points;
  geom::Ring outline;
  bool reversible = true;
};
// One sewing order of a whole fill.
using Alternative = std::vector<SectionStitches>;

// A tatami (or satin, `satin` true) fill of the rings; angle in degrees, pull
// in mm. Routed fills are ordered to keep travel inside the area and return one
// or two alternatives; others return one in nearest-neighbour order.
std::vector<Alternative> fill(const geom::RingSet& rings, const design::params::Params& params,
                              const Rows& rows, bool satin, bool routed, double angle, double pull);

// Tatami stitch lists in nearest-neighbour order.
std::vector<std::vector<geom::Pt>> tatami(const geom::RingSet& rings, const design::params::Params& params,
                                          const Rows& rows, double angle, double pull);

// Satin-fill stitch lists (rows at half the given spacing) in nearest-neighbour order.
std::vector<std::vector<geom::Pt>> satin(const geom::RingSet& rings, const design::params::Params& params,
                                         const Rows& rows, double angle, double pull);

// A stitch list with the outline of what it covers.
struct Item {
  std::vector<geom::Pt> points;
  geom::Ring outline;
};

// Nearest-neighbour order: the first item forwards, then always the item with
// the nearest end, reversed when its last point is the nearer end.
std::vector<Item> order_with(std::vector<Item> items);

// One way of sewing a section: `way` 0 and 1 sew variant 0 forwards and
// reversed, 2 and 3 variant 1 forwards and reversed.
struct Way {
  std::size_t section = 0;
  std::uint8_t way = 0;
  bool operator==(const Way&) const = default;
};

// Units of search (expanded frames) the routed order may use once it has a
// complete order.
inline constexpr std::size_t kSearchBudget = 2000;

// Routed sewing orders of two or more sections whose two stitch variants (in
// the rotated frame) are given: the greedy order, then the searched order when
// it differs.
std::vector<std::vector<Way>> order_sections(const std::vector<Section>& sections,
                                             const std::vector<std::array<std::vector<geom::Pt>, 2>>& variants,
                                             std::size_t budget = kSearchBudget);

// Running-stitch walks along the middles of the area's sections, in
// nearest-neighbour order; angle in degrees, spacing between the scan rows.
std::vector<std::vector<geom::Pt>> centre_walks(const geom::RingSet& rings, double angle, double spacing,
                                                double step);

}  // namespace stitch::fill
