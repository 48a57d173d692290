#pragma once
// The sewing-order step of the build: candidate sewing orders of the made
// objects, one per distinct result of ten search passes.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "autodigitize/mod/context.hpp"
#include "autodigitize/mod/model.hpp"
#include "autodigitize/mod/order_data.hpp"
#include "design/design.hpp"

namespace autodigitize {

// The settings of one search pass besides the travel weighing.
struct SearchPass {
  std::size_t width = order::NARROW_BEAM;
  bool flip_columns = false;     // satin columns may be entered at either end
  bool columns_in_runs = false;  // satin columns take part in run re-ordering
};

// The five passes, run with travel weighing off and then again with it on.
inline constexpr std::array<SearchPass, 5> SEARCH_PASSES = {{
    {order::NARROW_BEAM, false, false},
    {order::WIDE_BEAM, false, false},
    {order::NARROW_BEAM, true, false},
    {order::WIDE_BEAM, true, false},
    {order::WIDE_BEAM, true, true},
}};

// One candidate: every made object once, in sewing order.
using Candidate = std::vector<design::EmbObject>;

// Work allowed to the candidates of one build, in squared objects: sewing a
// candidate and mending its trims grows about as the square of the objects
// (each move looks among the objects near it, more of them in a crowded
// design). Ten candidates of 450 objects fit, the most ordinary artwork makes;
// a design of many more small regions tries fewer orders and is done within
// a minute on two cores.
inline constexpr double CANDIDATE_WORK = 10.0 * 450.0 * 450.0;

// How many candidate orders a build of `objects` objects tries: every pass's
// when they fit in CANDIDATE_WORK, else as many as fit, never fewer than one.
std::size_t candidate_cap(std::size_t objects);

// The candidate orders of the made objects and the fewest colour blocks their
// waits force on any order.
struct Grouping {
  std::vector<Candidate> candidates;
  std::size_t forced_blocks = 0;
};

// Up to ten distinct sewing orders of the made objects, in the order of the
// passes that first found them, at most candidate_cap of them (the passes
// past the cap are not searched); nothing when the progress callback cancels.
// An empty made list gives one empty candidate. A pass whose order sews more
// colour blocks than the waits force searches again along the threads of an
// order with the fewest blocks, when one is found, and keeps what sews fewer.
std::optional<Grouping> group_by_thread(std::vector<Made> made, const Progress& progress, double trim_len);

namespace order {

// A pass result: the sequence and the forced entry point of each object.
struct Result {
  std::vector<std::size_t> sequence;
  std::vector<std::optional<geom::Pt>> entries;
};

// Whether two results sew the same objects in the same order with forced
// entries on the same objects (the points themselves are not compared).
bool same_result(const Result& a, const Result& b);

// The candidate of a result: copies of the made objects in its order, with
// their forced entries, and `branch` set where travel may run through
// touching objects of the colour still to come.
Candidate candidate_of(const Data& data, const Result& result);

}  // namespace order
}  // namespace autodigitize
