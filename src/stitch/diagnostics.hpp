#pragma once
// Design checks: what may sew badly or not at all, with one-click fixes, and
// the density map of a stitch plan.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design/design.hpp"
#include "geom/geom.hpp"
#include "lettering/lettering.hpp"
#include "stitch/types/types.hpp"

namespace stitch::diagnostics {

enum class Severity : std::uint8_t { Note = 0, Warning = 1, Error = 2 };

enum class Category : std::uint8_t { Shape = 0, StitchLength = 1, Density = 2, Travel = 3, Hoop = 4, Threads = 5 };

// The name the interface shows ("Stitch length", ...).
std::string_view category_name(Category c);

// ---- Fixes: objects are named by id, not by list index ----

struct SetMinLen {
  std::uint64_t object = 0;
  double mm = 0.0;
  bool operator==(const SetMinLen&) const = default;
};
struct SetMaxLen {
  std::uint64_t object = 0;
  double mm = 0.0;
  bool operator==(const SetMaxLen&) const = default;
};
struct SetSpacing {
  std::uint64_t object = 0;
  double mm = 0.0;
  bool operator==(const SetSpacing&) const = default;
};
// Trims before the object (after the one sewn before it).
struct TrimBefore {
  std::uint64_t object = 0;
  bool operator==(const TrimBefore&) const = default;
};
// Moves every object so that the box around them is centred on the hoop.
struct CentreInHoop {
  bool operator==(const CentreInHoop&) const = default;
};

using Fix = std::variant<SetMinLen, SetMaxLen, SetSpacing, TrimBefore, CentreInHoop>;

// Carries the fix out; a fix naming an object that no longer exists changes
// nothing. The caller marks the design changed.
void apply(design::Design& design, const Fix& fix);

// ---- Check results ----

struct Warning {
  std::optional<std::uint64_t> object;  // id of the object concerned
  std::optional<geom::Pt> position;     // where to look, mm
  std::optional<Fix> fix;
  std::string message;
  Severity severity = Severity::Note;
  Category category = Category::Shape;
  bool operator==(const Warning&) const = default;
};

// Everything in the design and its assembled plan that may sew badly, most
// severe first. The font cache may load stitch fonts.
std::vector<Warning> check(const design::Design& design, const Pattern& plan, lettering::FontCache& fonts);

// ---- Hoop fit ----

// Where a plan's needle points lie in the design's hoop, which is centred on
// the origin.
enum class HoopFit : std::uint8_t {
  Inside,    // every needle point
  Outside,   // some lie outside as placed, none once the design is centred
  TooLarge,  // some lie outside even with the design centred
};

struct HoopPlacement {
  HoopFit fit = HoopFit::Inside;
  geom::Pt first_outside;  // the first needle point outside, in sewing order; mm
};

// The hoop test of the checks. `design_centre` is the centre of the objects'
// boxes (the origin without any), where centring puts the hoop's centre.
HoopPlacement hoop_fit(const Pattern& plan, const design::Hoop& hoop, geom::Pt design_centre);

// ---- Density map ----

// Needle penetrations counted per square cell over a stitch plan.
struct DensityMap {
  std::vector<std::uint32_t> counts;  // row by row: column c, row r is c + cols * r
  geom::Pt origin;                    // low corner of cell (0, 0), mm
  double cell = 0.0;                  // side of a cell, mm
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;

  // The map of the plan's Stitch entries over a grid one cell wider than the
  // stitch box on every side. A grid that would be absurdly large (a machine
  // file spanning metres) gets larger cells instead.
  static DensityMap of(const Pattern& plan, double cell);

  // (column, row) of the cell holding a point, none off the grid.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_at(geom::Pt p) const;

  // Stitches per mm² of a cell.
  double density(std::uint32_t col, std::uint32_t row) const;
};

}  // namespace stitch::diagnostics
