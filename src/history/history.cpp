#include "history/history.hpp"

#include <utility>

namespace history {

void History::reset(const design::Design& current) {
  snapshot = current;
  undo_stack.clear();
  redo_stack.clear();
  dirty = false;
}

void History::commit(const design::Design& current) {
  if (!dirty) return;
  undo_stack.push_back(std::move(snapshot));
  snapshot = current;
  while (undo_stack.size() > kMaxUndo) undo_stack.pop_front();
  redo_stack.clear();
  dirty = false;
}

bool History::undo(design::Design& current) {
  commit(current);
  if (undo_stack.empty()) return false;
  design::Design previous = std::move(undo_stack.back());
  undo_stack.pop_back();
  redo_stack.push_back(std::move(current));
  current = std::move(previous);
  snapshot = current;
  return true;
}

bool History::redo(design::Design& current) {
  commit(current);
  if (redo_stack.empty()) return false;
  design::Design next = std::move(redo_stack.back());
  redo_stack.pop_back();
  undo_stack.push_back(std::move(current));
  current = std::move(next);
  snapshot = current;
  return true;
}

}  // namespace history
