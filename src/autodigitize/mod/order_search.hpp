#pragma once
// The order search: a beam search that builds the sewing sequence one object
// per step, charging colour changes, trims, visible travel and the travel
// inside reversible objects, and estimating what is still to come.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "autodigitize/mod/model.hpp"
#include "autodigitize/mod/order_data.hpp"
#include "geom/geom.hpp"

namespace autodigitize {

// One partial sewing sequence.
struct Order {
  std::optional<geom::Pt> needle;                // after the last object; none before the first
  std::vector<char> done;                        // per made object: sewn so far
  std::vector<std::size_t> sequence;             // made indices in sewing order
  std::vector<std::optional<geom::Pt>> entries;  // forced entry of objects sewn against their natural direction
  double cost = 0.0;                             // sum of the step charges
};

namespace order {

// The settings of one search.
struct SearchSettings {
  std::size_t width = NARROW_BEAM;
  bool flip_columns = false;  // satin columns may be entered at either end
  bool weigh_travel = false;  // travel inside the needle's island is charged for what shows
  // The thread of each colour block in sewing order: a change of thread goes
  // to the next block's thread while it has an object ready. Empty leaves the
  // choice of thread to the charges.
  std::span<const std::size_t> block_threads{};
};

// The state before the first object.
Order initial_order(const Data& data);

// One step of the search: every state of the beam extended by each object it
// may sew next, the best `width` distinct children in order.
std::vector<Order> search_step(const Data& data, const std::vector<Order>& beam, const SearchSettings& settings);

// The charge of sewing object k next from `start`: arriving there (a colour
// change, a trim or the travel) plus the travel inside k.
double step_charge(const Data& data, const Order& state, std::size_t k, geom::Pt start,
                   const SearchSettings& settings);

// The estimate of what is still to come once object k is sewn and the needle
// is at `end`: a trim per island of k's colour left, a colour change per other colour.
double estimate(const Data& data, const Order& state, std::size_t k, geom::Pt end);

// The best complete order the search finds, or nothing when the progress
// callback (asked with SEARCH_PROGRESS at every PROGRESS_EVERY-th step, and
// at any step REPORT_WAIT after the last report) cancels.
std::optional<Order> search(const Data& data, const SearchSettings& settings, const Progress& progress);
// The same with the move covers kept in `memo`, to share them between searches of the same data.
std::optional<Order> search(const Data& data, const SearchSettings& settings, const Progress& progress,
                            MoveMemo& memo);

}  // namespace order
}  // namespace autodigitize
