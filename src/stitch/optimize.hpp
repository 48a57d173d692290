#pragma once
// A sewing order that cuts colour changes and travel, keeping what must stay
// put: locked objects, the order within a group, the layering of overlapping
// objects of different threads and branched runs.
#include <cstddef>
#include <vector>

#include "design/design.hpp"
#include "design/params.hpp"
#include "stitch/types/types.hpp"

namespace stitch::optimize {

// Counts of one assembled stitch plan.
struct PlanCounts {
  std::size_t stitches = 0;
  std::size_t color_changes = 0;
  std::size_t stops = 0;
  std::size_t trims = 0;
  double jump_mm = 0.0;
  bool operator==(const PlanCounts&) const = default;
};

PlanCounts count(const Pattern& plan);

struct Proposal {
  std::vector<std::size_t> order;  // entry p: current index of the object that sews p-th
  PlanCounts before;
  PlanCounts after;
};

// The proposed order with the plan counts before and after; the design is
// read only and its objects' cached blocks are used where present.
Proposal optimize(const design::Design& design, const design::params::Sewing& sewing);

// Rearranges the objects into the order. Nothing changes unless the order is
// a permutation of the object indices (the design may have changed since
// the proposal was made).
void apply(design::Design& design, const std::vector<std::size_t>& order);

}  // namespace stitch::optimize
