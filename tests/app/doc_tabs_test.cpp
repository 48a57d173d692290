/*
 * Drives tab creation, removal, moving, switching and lookup by file on an app object run by the
 * test harness. The active document is read and written straight through the app (design, path,
 * history), while docs takes the inactive ones, so five_tabs names the first tab in place and
 * pushes the other four. Positions shift as tabs are removed or moved, so results are mostly
 * compared as one list of labels covering names, order and active tab together.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "design/project/project.hpp"
#include "production/library.hpp"

namespace {

using apptest::Harness;

using apptest::setup_done;

// Tabs named in order, the active one marked with '*'.
std::vector<std::string> labels(const app::App& a) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < a.tab_count(); ++p) out.push_back(a.tab_at(p).tab_name() + (p == a.front ? "*" : ""));
  return out;
}

// Five tabs T0..T4 with T0 active.
void five_tabs(app::App& a) {
  a.design.name = "T0";
  for (int i = 1; i < 5; ++i) {
    design::Design d;
    d.name = "T" + std::to_string(i);
    // Ids come from the app's own counter so that the pushed tabs stay distinct; recovery keys are
    // built from them.
    a.docs.push_back(app::Doc::with_design(d, a.next_tab_id++));
  }
}

TEST(Tabs, UntitledNamesTakeTheFirstFreeNumber) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.new_design();
  a.new_design();
  ASSERT_EQ(labels(a), (std::vector<std::string>{"Untitled", "Untitled 2", "Untitled 3*"}));
  // Number 2 becomes free while "Untitled 3" stays open, so the next design must fill the gap
  // rather than become "Untitled 4".
  a.remove_tab(1);
  a.new_design();
  EXPECT_EQ(a.design.name, "Untitled 2");
  // A saved "Untitled.vlm" blocks the name too.
  a.remove_tab(0);
  // The tab left over still has the design name "Untitled 2". Once it has a path its label is
  // "Untitled", and that label is what blocks a name.
  a.remove_tab(0);
  a.path = "/somewhere/Untitled.vlm";
  EXPECT_EQ(a.untitled_name(), "Untitled 2");
}

TEST(Tabs, LabelsDropOnlyAnExactVlmSuffix) {
  struct Case {
    const char* path;
    const char* file;
    const char* label;
  };
  // The suffix match is case-sensitive, and a bare ".vlm" gives an empty label, unlike
  // std::filesystem's stem(), which would keep it. The byte 0xFF is not valid UTF-8 and shows as
  // U+FFFD.
  const Case cases[] = {
      {"/d/Logo.vlm", "Logo.vlm", "Logo"},
      {"/d/.vlm", ".vlm", ""},
      {"/d/logo.VLM", "logo.VLM", "logo.VLM"},
      {"/d/cap.sfp", "cap.sfp", "cap.sfp"},
      {"/d/b\xff.vlm", "b\xEF\xBF\xBD.vlm", "b\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    app::Doc d = app::Doc::fresh(1);
    d.path = c.path;
    EXPECT_EQ(d.file_name(), c.file) << c.path;
    EXPECT_EQ(d.tab_name(), c.label) << c.path;
  }
  app::Doc untitled = app::Doc::fresh(1);
  untitled.design.name = "Untitled 2";
  EXPECT_EQ(untitled.tab_name(), "Untitled 2");
}

TEST(Tabs, RemovingTheActiveTabActivatesItsRightNeighbourElseItsLeft) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  five_tabs(a);
  a.switch_tab(2);
  a.remove_tab(2);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T0", "T1", "T3*", "T4"}));
  a.switch_tab(3);
  // T4 is the rightmost tab, so there is no right neighbour and T3 takes over.
  a.remove_tab(3);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T0", "T1", "T3*"}));
  // An inactive tab left of the active one shifts the active position.
  a.remove_tab(0);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T1", "T3*"}));
}

TEST(Tabs, ClosingTheOnlyTabLeavesAFreshUntitledWithANewNumber) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.design.name = "Mine";
  a.path = "/d/mine.vlm";
  a.remove_tab(0);
  EXPECT_EQ(a.tab_count(), 1u);
  EXPECT_EQ(a.design.name, "Untitled");
  EXPECT_FALSE(a.path);
  // The replacement draws a new id from the counter, which then stands at 3.
  EXPECT_EQ(a.tab_id, 2u);
  EXPECT_EQ(a.next_tab_id, 3u);
}

TEST(Tabs, RemovingATabCancelsItsJobAndDeletesItsRecoveryCopy) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.new_design();
  a.job = app::Job{};
  // Copied out beforehand because the job goes away with its tab and the flag must still be
  // readable afterwards.
  const auto cancel = a.job->cancel;
  ASSERT_TRUE(design::project::write_recovery(a.recovery_key(a.tab_id), a.design, std::nullopt));
  // The path is worked out before the removal, since a.tab_id names another tab afterwards.
  const auto copy = design::project::recovery_file(a.recovery_key(a.tab_id)).value();
  ASSERT_TRUE(std::filesystem::exists(copy));
  a.remove_tab(1);
  EXPECT_TRUE(cancel->load());
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(Tabs, MovingKeepsTheSameBlockActive) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  five_tabs(a);
  // The second argument is the final position: T0 ends at index 3, not in front of the tab that
  // was there.
  a.move_tab(0, 3);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T1", "T2", "T3", "T0*", "T4"}));
  // An inactive tab passing the active one from each side.
  a.move_tab(4, 0);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T4", "T1", "T2", "T3", "T0*"}));
  a.move_tab(1, 4);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T4", "T2", "T3", "T0*", "T1"}));
  a.move_tab(0, 2);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T2", "T3", "T4", "T0*", "T1"}));
  // Invalid positions and a move onto itself do nothing.
  a.move_tab(5, 0);
  a.move_tab(1, 1);
  EXPECT_EQ(labels(a), (std::vector<std::string>{"T2", "T3", "T4", "T0*", "T1"}));
}

TEST(Tabs, SwitchingCommitsTheLeftTabButSwitchingToItselfDoesNothing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.new_design();
  a.design.name = "Renamed";
  a.history.dirty = true;
  // Tab 1 is already active, so the pending edit must stay pending and no undo step may appear.
  a.switch_tab(1);
  EXPECT_TRUE(a.history.dirty);
  EXPECT_TRUE(a.history.undo_stack.empty());
  a.switch_tab(0);
  EXPECT_FALSE(a.tab_at(1).history.dirty);
  EXPECT_EQ(a.tab_at(1).history.undo_stack.size(), 1u);
}

TEST(Tabs, SwitchingEndsDraftsAndKeepsOneSelectedObjectForPointEditing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.draft = {{0, 0}, {1, 1}};
  a.sim_playing = true;
  a.new_design();
  EXPECT_TRUE(a.tab_at(0).draft.empty());
  EXPECT_FALSE(a.tab_at(0).sim_playing);
  a.selection = {7, 8, 9};
  a.tool = app::Tool::Points;
  a.switch_tab(0);
  // The ids 7, 8 and 9 name no object here, yet 7 survives: coming back with the Points tool trims
  // to the first id without checking that it exists.
  a.switch_tab(1);
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{7}));
}

TEST(Tabs, OpeningReusesOnlyAnUntouchedUntitledTab) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.tab_for_opening();
  EXPECT_EQ(a.tab_count(), 1u);
  // One object is enough to make the tab count as touched, so the second call has to add a tab.
  a.design.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  a.mark_edited();
  a.tab_for_opening();
  EXPECT_EQ(a.tab_count(), 2u);
  EXPECT_EQ(a.front, 1u);
  EXPECT_EQ(a.design.name, "Untitled");
}

TEST(Tabs, AnOpenFileIsFoundThroughALinkAndWithDoubledSlashes) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto dir = h.data.path / "designs";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(design::project::save(design::Design{}, dir / "logo.vlm"));
  std::filesystem::create_symlink(dir / "logo.vlm", h.data.path / "link.vlm");
  a.new_design();
  a.path = dir / "logo.vlm";
  EXPECT_EQ(a.tab_with_file(h.data.path / "link.vlm"), std::make_pair(true, std::size_t{1}));
  EXPECT_EQ(a.tab_with_file(dir.string() + "//logo.vlm"), std::make_pair(true, std::size_t{1}));
  // A path that cannot be resolved is compared by its components.
  a.path = "/gone/a/b.vlm";
  EXPECT_EQ(a.tab_with_file("/gone//a/b.vlm"), std::make_pair(true, std::size_t{1}));
  // On a miss the position equals the number of open tabs, here 2, so it must not be used as an
  // index.
  EXPECT_EQ(a.tab_with_file("/gone/a/c.vlm"), std::make_pair(false, std::size_t{2}));
}

}  // namespace
