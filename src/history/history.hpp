#pragma once
// Undo history of one open document: whole-design snapshots.
#include <cstddef>
#include <deque>
#include <vector>

#include "design/design.hpp"

namespace history {

inline constexpr std::size_t kMaxUndo = 200;

struct History {
  design::Design snapshot;             // the design as at the last commit or reset
  std::deque<design::Design> undo_stack;  // oldest first
  std::vector<design::Design> redo_stack;  // most recently undone last
  bool dirty = false;                  // set by the editor after a change

  // Starts afresh from the current design.
  void reset(const design::Design& current);
  // When dirty, makes the snapshot an undo step and takes a new snapshot.
  void commit(const design::Design& current);
  // Commits pending changes, then steps back; false when there is nothing to undo.
  bool undo(design::Design& current);
  // Commits pending changes, then steps forward; false when there is nothing to redo.
  bool redo(design::Design& current);
};

}  // namespace history
