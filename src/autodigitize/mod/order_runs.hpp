#pragma once
// Run re-ordering: every stretch of 2 to 8 consecutive reversible objects of
// one colour and one region in a sewing sequence is ordered exactly, members
// and directions chosen by dynamic programming over subsets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "autodigitize/mod/order_data.hpp"
#include "geom/geom.hpp"

namespace autodigitize::order {

// What a sample of a move lies under.
enum class Under : std::uint8_t { Bare = 0, SewnBefore = 1, SewnAfter = 2 };

// A move between two points as the run sees it: its length and, per sample,
// the members covering the sample point and what else lies over it.
struct MoveProfile {
  struct Sample {
    std::uint32_t members = 0;
    Under under = Under::Bare;
  };
  double length = 0.0;
  std::vector<Sample> samples;
};

// The charge of a profiled move while the members in `unsewn` are still to come.
double profile_charge(const MoveProfile& profile, std::uint32_t unsewn, double trim_len);

// The profile of the move x→y as the run at positions p … p + len − 1 of the
// sequence sees it.
MoveProfile move_profile(const Data& data, const std::vector<std::size_t>& sequence, std::size_t p, std::size_t len,
                         geom::Pt x, geom::Pt y);

// The best order of the run at positions p … p + len − 1: (member, direction)
// pairs with members counted within the run and direction 1 for entering at
// b, and its charge with the exit; none when the members admit no order.
struct RunChoice {
  std::vector<std::pair<std::size_t, std::size_t>> order;
  double charge = 0.0;
};
std::optional<RunChoice> best_run_order(const Data& data, const std::vector<std::size_t>& sequence,
                                        const std::vector<std::optional<geom::Pt>>& entries, std::size_t p,
                                        std::size_t len);

// Re-orders every run of the sequence in place, rewriting the forced entry
// points (one per made object) of the runs it changes. Satin columns take
// part in runs only with `columns_in_runs`.
void reorder_runs(const Data& data, std::vector<std::size_t>& sequence, std::vector<std::optional<geom::Pt>>& entries,
                  bool columns_in_runs);

}  // namespace autodigitize::order
