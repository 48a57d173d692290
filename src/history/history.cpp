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

namespace {

// Takes the last design of `from` as the current one and puts the current one
// last on `to`; false when `from` is empty. The saved revision counts the
// file's saves, not the edits, so the current one stays.
template <class From, class To>
bool step(From& from, To& to, design::Design& current) {
  if (from.empty()) return false;
  design::Design taken = std::move(from.back());
  from.pop_back();
  taken.info.revision = current.info.revision;
  to.push_back(std::move(current));
  current = std::move(taken);
  return true;
}

}  // namespace

bool History::undo(design::Design& current) {
  commit(current);
  if (!step(undo_stack, redo_stack, current)) return false;
  snapshot = current;
  return true;
}

bool History::redo(design::Design& current) {
  commit(current);
  if (!step(redo_stack, undo_stack, current)) return false;
  snapshot = current;
  return true;
}

}  // namespace history
