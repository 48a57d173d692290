#pragma once
// Colour blocks of a sewing order: the fewest any order that keeps every wait
// can sew, and the threads of the blocks of one such order, searched when the
// waits leave few enough ways to sew.
#include <cstddef>
#include <optional>
#include <vector>

#include "autodigitize/mod/order_data.hpp"
#include "design/design.hpp"

namespace autodigitize::order {

// The threads an object sews in, in stitch order, a thread that carries on
// from the block before merged: one thread for most objects, two for a blended
// fill sewn whole, none for an object without stitches.
using ThreadRuns = std::vector<std::size_t>;
ThreadRuns thread_runs(const design::EmbObject& obj);

// The fewest colour blocks of any order that sews each object after the
// objects it waits for (`below`, one list per object): per thread, the most
// runs of it along one chain of waits, where a run ends as the chain passes
// through another thread, summed over the threads. Every such run needs a
// block of its own, so no order sews in fewer; every thread has at least one.
// Waits that close a cycle are left out, which can only lower the figure.
std::size_t forced_blocks(const std::vector<ThreadRuns>& runs, const std::vector<std::vector<std::size_t>>& below);

// The same for prepared data: its made objects' stitches and its waits.
std::size_t forced_blocks(const Data& data);

// The colour blocks object k opens when it follows `last` (none first): one
// at each change of thread.
std::size_t blocks_opened(const Data& data, std::optional<std::size_t> last, std::size_t k);

// The colour blocks an order sews.
std::size_t blocks_of(const Data& data, const std::vector<std::size_t>& sequence);

// Most orders of blocks the block search weighs before it gives up: far more
// than designs of a few hundred objects in a dozen threads need, and few
// enough to be searched in well under a second.
inline constexpr std::size_t BLOCK_SEARCH_STATES = 4000;

// The thread of each block, in sewing order, of an order with the fewest
// blocks, each block sewing every object of its thread (one thread per object)
// that its waits let it; none when the search weighs more than `max_states`
// orders of blocks without finishing, or when the waits close a cycle.
std::optional<std::vector<std::size_t>> fewest_blocks(const std::vector<std::size_t>& thread,
                                                      const std::vector<std::vector<std::size_t>>& below,
                                                      std::size_t max_states = BLOCK_SEARCH_STATES);

}  // namespace autodigitize::order
