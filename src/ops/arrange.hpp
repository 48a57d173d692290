#pragma once
// Editing operations that arrange objects without changing what they are:
// selection order, aligning, spacing, grouping, branching and reversing.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"

namespace ops {

// Selected object ids, in the order the user picked them.
using Ids = std::span<const std::uint64_t>;

enum class AlignMode : std::uint8_t {
  LeftEdges = 0,
  CentresAcross = 1,
  RightEdges = 2,
  TopEdges = 3,
  CentresDown = 4,
  BottomEdges = 5,
};

// The editor's label of a mode ("Left edges", ...).
std::string_view label(AlignMode mode);

// Indices of the selected objects, ascending, without duplicates; ids that name
// no object are skipped.
std::vector<std::size_t> ordered(const design::Design& d, Ids ids);

// Lines the selected objects up with each other (a single object with the hoop
// centre lines).
void align(design::Design& d, Ids ids, AlignMode mode);

// Spaces three or more objects evenly between the two outermost, by box centre;
// across = true spaces along x, false along y.
void distribute(design::Design& d, Ids ids, bool across);

// Puts the selected objects into one new group; false when nothing was grouped.
bool group(design::Design& d, Ids ids);

// Gathers objects of one thread into a consecutive run that sews without trims;
// returns the number of objects in the run.
std::expected<std::size_t, std::string> branch(design::Design& d, Ids ids);

// Reverses the sewing direction of one object.
std::expected<void, std::string> reverse(design::Design& d, std::uint64_t id);

}  // namespace ops
