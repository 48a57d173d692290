#include "history/history.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using design::Design;
using history::History;

// One edit: the name records how many edits were made.
void edit(Design& d, History& h, int n) {
  d.name = "edit " + std::to_string(n);
  h.dirty = true;
}

TEST(History, CommitWithoutDirtyDoesNothing) {
  Design d;
  History h;
  h.reset(d);
  d.name = "changed";
  h.commit(d);
  EXPECT_TRUE(h.undo_stack.empty());
  EXPECT_EQ(h.snapshot.name, "Untitled");
  EXPECT_FALSE(h.undo(d));
  EXPECT_EQ(d.name, "changed");
}

TEST(History, ResetLeavesNothingToUndoOrRedo) {
  Design d;
  History h;
  h.reset(d);
  edit(d, h, 1);
  h.commit(d);
  ASSERT_TRUE(h.undo(d));
  h.reset(d);
  EXPECT_FALSE(h.dirty);
  EXPECT_FALSE(h.undo(d));
  EXPECT_FALSE(h.redo(d));
  EXPECT_EQ(h.snapshot, d);
}

TEST(History, UndoCommitsPendingEditFirst) {
  Design d;
  History h;
  h.reset(d);
  d.add(design::Path{}, design::params::Style::Run, 0);
  h.dirty = true;
  ASSERT_TRUE(h.undo(d));
  EXPECT_EQ(d, Design{});
  EXPECT_EQ(d.next_id, 1u);  // undo restores the whole design
  EXPECT_FALSE(h.dirty);
  EXPECT_EQ(h.snapshot, d);
  ASSERT_TRUE(h.redo(d));
  ASSERT_EQ(d.objects.size(), 1u);
  EXPECT_EQ(d.next_id, 2u);
  EXPECT_EQ(h.snapshot, d);
  EXPECT_FALSE(h.redo(d));
}

TEST(History, TwoHundredStepsAreKept) {
  Design d;
  History h;
  h.reset(d);
  for (int i = 1; i <= 201; ++i) {
    edit(d, h, i);
    h.commit(d);
  }
  EXPECT_EQ(h.undo_stack.size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.undo(d)) << i;
  EXPECT_FALSE(h.undo(d));
  EXPECT_EQ(d.name, "edit 1");  // the state before it fell off the stack
  EXPECT_EQ(h.redo_stack.size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(h.redo(d)) << i;
  EXPECT_EQ(d.name, "edit 201");
  EXPECT_FALSE(h.redo(d));
}

TEST(History, NewEditAfterUndoClearsRedo) {
  Design d;
  History h;
  h.reset(d);
  edit(d, h, 1);
  h.commit(d);
  edit(d, h, 2);
  h.commit(d);
  ASSERT_TRUE(h.undo(d));
  EXPECT_EQ(d.name, "edit 1");
  edit(d, h, 3);
  h.commit(d);
  EXPECT_FALSE(h.redo(d));
  EXPECT_EQ(d.name, "edit 3");
  ASSERT_TRUE(h.undo(d));
  EXPECT_EQ(d.name, "edit 1");
}

TEST(History, DirtyMarkWithoutChangeEmptiesRedo) {
  Design d;
  History h;
  h.reset(d);
  edit(d, h, 1);
  h.commit(d);
  ASSERT_TRUE(h.undo(d));
  h.dirty = true;
  EXPECT_FALSE(h.redo(d));
  EXPECT_EQ(d.name, "Untitled");
  // The unchanged design became an undo step of its own.
  ASSERT_TRUE(h.undo(d));
  EXPECT_EQ(d.name, "Untitled");
}

TEST(History, SnapshotsShareObjectCaches) {
  Design d;
  d.add(design::Path{}, design::params::Style::Run, 0);
  d.objects[0].blocks = std::make_shared<const design::BlockList>(1);
  History h;
  h.reset(d);
  EXPECT_EQ(h.snapshot.objects[0].blocks, d.objects[0].blocks);
  d.objects[0].translate({1, 0});
  h.dirty = true;
  ASSERT_TRUE(h.undo(d));
  ASSERT_TRUE(d.objects[0].blocks);  // the undone design keeps its generated stitches
  EXPECT_EQ(d.objects[0].blocks->size(), 1u);
}

// A save raises the revision without an undo step; stepping back or forward
// over edits made before and after it keeps the saved revision.
TEST(History, StepsKeepTheSavedRevision) {
  Design d;
  History h;
  h.reset(d);
  edit(d, h, 1);
  h.commit(d);
  d.info.revision = 4;  // saved
  edit(d, h, 2);
  h.commit(d);
  ASSERT_TRUE(h.undo(d));
  ASSERT_TRUE(h.undo(d));
  EXPECT_EQ(d.name, "Untitled");
  EXPECT_EQ(d.info.revision, 4u);
  EXPECT_EQ(h.snapshot, d);
  d.info.revision = 5;  // saved again
  ASSERT_TRUE(h.redo(d));
  EXPECT_EQ(d.name, "edit 1");
  EXPECT_EQ(d.info.revision, 5u);
}

}  // namespace
