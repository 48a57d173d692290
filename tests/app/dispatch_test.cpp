// The command dispatcher: each command's effect, its preconditions, and the
// commands that must not mark an unchanged design edited.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "ops/arrange.hpp"
#include "ops/ops_fixtures.hpp"
#include "ops/region.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
namespace menu = app::menu;
using menu::Tag;

// Commands that pick a variant carry it in sub, and those that pick from a list carry an index.
// cmd leaves the index empty, which the list commands must treat as nothing chosen.
menu::Cmd cmd(Tag t, std::uint8_t sub = 0) { return {t, sub, std::nullopt}; }
menu::Cmd at(Tag t, std::size_t i) { return {t, 0, i}; }

// Tabs named A, B, C, ... with the front one given.
void tabs(app::App& a, std::size_t n, std::size_t front) {
  // The harness already has one tab, which becomes A, so the loop adds n - 1 more: i = 2 gives C.
  // Tab ids come from the app's own counter, so they don't clash with ids it hands out later.
  a.design.name = "A";
  for (std::size_t i = 1; i < n; ++i) {
    design::Design d;
    d.name = std::string(1, static_cast<char>('A' + i));
    a.docs.push_back(app::Doc::with_design(d, a.next_tab_id++));
  }
  a.switch_tab(front);
}
// Joins the one-letter names by tab position, so a moved tab shows as a changed string: B moved
// left turns ABC into BAC.
std::string order(const app::App& a) {
  std::string s;
  for (std::size_t p = 0; p < a.tab_count(); ++p) s += a.tab_at(p).design.name;
  return s;
}
// Either mark counts as an edit, so a command that should change nothing has to leave both unset.
bool edited(const app::App& a) { return a.history.dirty || a.unsaved; }

// Stepping wraps round, with three tabs from index 2 on to 0 and from 0 back to 2, but moving
// doesn't: a tab at either end stays there. A moved tab remains the front one, so front follows
// it. ShowTab with index 3 of three tabs, or with no index, leaves things alone.
TEST(Dispatch, TabCommands) {
  const struct {
    std::size_t n, front;
    menu::Cmd c;
    std::string want_order;
    std::size_t want_front;
  } cases[] = {
      {3, 2, cmd(Tag::NextDesign), "ABC", 0},
      {3, 0, cmd(Tag::PreviousDesign), "ABC", 2},
      {3, 1, cmd(Tag::NextDesign), "ABC", 2},
      {1, 0, cmd(Tag::NextDesign), "A", 0},
      {3, 0, cmd(Tag::MoveTabLeft), "ABC", 0},
      {3, 2, cmd(Tag::MoveTabRight), "ABC", 2},
      {3, 1, cmd(Tag::MoveTabLeft), "BAC", 0},
      {3, 1, cmd(Tag::MoveTabRight), "ACB", 2},
      {3, 0, at(Tag::ShowTab, 2), "ABC", 2},
      {3, 0, at(Tag::ShowTab, 3), "ABC", 0},
      {3, 1, cmd(Tag::ShowTab), "ABC", 1},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    tabs(a, c.n, c.front);
    a.run(c.c);
    EXPECT_EQ(order(a), c.want_order) << static_cast<int>(c.c.tag) << " from " << c.front;
    EXPECT_EQ(a.front, c.want_front) << static_cast<int>(c.c.tag) << " from " << c.front;
    EXPECT_TRUE(a.toasts.empty());
  }
}

TEST(Dispatch, JoinWithThreeSelectedDoesAndSaysNothing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  for (int i = 0; i < 3; ++i) a.selection.push_back(ops_test::add_line(a.design, {0, i * 5.0}, {10, i * 5.0}));
  const design::Design before = a.design;
  a.run(cmd(Tag::JoinLines));
  EXPECT_EQ(a.design, before);
  EXPECT_EQ(a.selection.size(), 3u);
  EXPECT_TRUE(a.toasts.empty());
  EXPECT_FALSE(edited(a));
}

TEST(Dispatch, CombineSelectsTheResultOrKeepsTheSelection) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto back = ops_test::add_square(a.design, 0, 0, 10);
  const auto front = ops_test::add_square(a.design, 5, 5, 10);
  // The front square is named first, yet the result must carry the back one's id: stacking order
  // decides, not the order of selection.
  a.selection = {front, back};
  a.run(cmd(Tag::CombineWithHoles));
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{back});
  ASSERT_EQ(a.toasts.size(), 1u);
  EXPECT_EQ(a.toasts[0].text, "Combined: overlaps are now holes");
  EXPECT_FALSE(a.toasts[0].error);
  EXPECT_TRUE(edited(a));

  Harness f(1600, 1000, setup_done);
  app::App& b = *f.app;
  const std::vector<std::uint64_t> lines{ops_test::add_line(b.design, {0, 0}, {10, 0}),
                                         ops_test::add_line(b.design, {0, 5}, {10, 5})};
  b.selection = lines;
  // The refusal is fetched by running the operation on a copy, so b's design is untouched and the
  // toast can be compared with the operation's own words.
  design::Design copy = b.design;
  const auto refusal = ops::combine(copy, lines);
  ASSERT_FALSE(refusal);
  b.run(cmd(Tag::CombineWithHoles));
  EXPECT_EQ(b.selection, lines);
  ASSERT_EQ(b.toasts.size(), 1u);
  EXPECT_EQ(b.toasts[0].text, refusal.error());
  EXPECT_TRUE(b.toasts[0].error);
  EXPECT_FALSE(edited(b));
}

TEST(Dispatch, SubKindsNameTheOperation) {
  // Align 5 lines up bottom edges; Boolean 1 subtracts the front shapes from the back one.
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // The squares are offset by 3 in height, so aligning their bottom edges really moves something.
  const std::vector<std::uint64_t> ids{ops_test::add_square(a.design, 0, 0, 10), ops_test::add_square(a.design, 5, 3, 10)};
  a.selection = ids;
  design::Design want = a.design;
  ops::align(want, ids, ops::AlignMode::BottomEdges);
  a.run(cmd(Tag::Align, 5));
  EXPECT_EQ(a.design, want);
  // Applied to want after the align, just as the app's design has been aligned by then, so both
  // sides start the subtraction from the same shapes.
  const auto back = ops::boolean(want, ids, polyops::BoolOp::Subtract);
  ASSERT_TRUE(back);
  a.run(cmd(Tag::Boolean, 1));
  EXPECT_EQ(a.design, want);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{*back});
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Subtracted");
  // Sub-kinds past the last mode do nothing.
  const design::Design now = a.design;
  a.run(cmd(Tag::Align, 6));
  a.run(cmd(Tag::Boolean, 4));
  EXPECT_EQ(a.design, now);
}

TEST(Dispatch, ViewTogglesFlipTheirSetting) {
  using V = menu::View;
  // Pointers to members let one loop cover the settings that are plain flags on App. Artwork is
  // left out, because its flag sits in the design's backdrop, which may not exist.
  const std::pair<V, bool app::App::*> cases[] = {
      {V::Stitches, &app::App::show_stitches},      {V::ThreadShading, &app::App::thread_shading},
      {V::StageColours, &app::App::stage_colours},  {V::Needles, &app::App::show_needles},
      {V::Jumps, &app::App::show_jumps},            {V::Markers, &app::App::show_markers},
      {V::Density, &app::App::show_density},        {V::Outlines, &app::App::show_outlines},
      {V::GridAndWeave, &app::App::grid_and_weave}, {V::Rulers, &app::App::show_rulers},
      {V::Snap, &app::App::snap},                   {V::WoodenHoop, &app::App::wooden_hoop},
      {V::SelectionActions, &app::App::selection_actions},
  };
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  for (const auto& [kind, setting] : cases) {
    const bool was = a.*setting;
    a.run(cmd(Tag::ToggleView, static_cast<std::uint8_t>(kind)));
    EXPECT_EQ(a.*setting, !was) << static_cast<int>(kind);
  }
  // Artwork: nothing without a backdrop; with one it hides and shows it.
  const design::Design before = a.design;
  a.run(cmd(Tag::ToggleView, static_cast<std::uint8_t>(V::Artwork)));
  EXPECT_EQ(a.design, before);
  a.design.backdrop = design::Backdrop{};
  a.run(cmd(Tag::ToggleView, static_cast<std::uint8_t>(V::Artwork)));
  EXPECT_FALSE(a.design.backdrop->visible);
  a.run(cmd(Tag::ToggleView, static_cast<std::uint8_t>(V::Artwork)));
  EXPECT_TRUE(a.design.backdrop->visible);
}

TEST(Dispatch, TheCurrentAppearancePickedAgainSavesNothing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto file = h.data.path / "library.json";
  // With the file gone, its presence afterwards tells whether a command saved the library.
  std::filesystem::remove(file);
  a.run(cmd(Tag::Appearance, static_cast<std::uint8_t>(a.library.appearance)));
  EXPECT_FALSE(std::filesystem::exists(file));
  // This shows a save only if Dark isn't already the current appearance, since picking the current
  // one writes nothing.
  a.run(cmd(Tag::Appearance, static_cast<std::uint8_t>(production::Appearance::Dark)));
  EXPECT_EQ(a.library.appearance, production::Appearance::Dark);
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(Dispatch, ClearMenuEmptiesTheListEvenWhenTheLibraryCannotBeWritten) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.library.recent = {"/tmp/a.vlm", "/tmp/b.vlm"};
  // A folder where the library file goes: the save fails.
  const auto file = h.data.path / "library.json";
  std::filesystem::remove(file);
  // The inner folder makes library.json a folder that isn't empty, so a plain remove can't clear
  // it out of the way either.
  std::filesystem::create_directories(file / "in-the-way");
  a.run(cmd(Tag::ClearRecent));
  EXPECT_TRUE(a.library.recent.empty());
  // The failed save stays silent here, and the list is empty in memory all the same.
  EXPECT_TRUE(a.toasts.empty());
}

TEST(Dispatch, RecentAndTabIndicesPastTheEndDoNothing) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto design_file = h.data.path / "rose.vlm";
  // No such file is written, so opening it through index 0 has to fail and leave the one toast
  // counted at the end.
  a.library.recent = {design_file.string()};
  a.run(at(Tag::OpenRecent, 1));
  a.run(cmd(Tag::OpenRecent));
  a.run(at(Tag::ShowTab, 1));
  EXPECT_EQ(a.tab_count(), 1u);
  EXPECT_TRUE(a.toasts.empty());
  // Inside the list the file is opened, here with the failure it reports.
  a.run(at(Tag::OpenRecent, 0));
  EXPECT_EQ(a.toasts.size(), 1u);
}

TEST(Dispatch, EditsThatChangeNothingLeaveTheDesignUnedited) {
  // Mended: these used to mark the design edited whatever happened, leaving an
  // empty undo step, an unsaved mark, a quit question and a recovery copy.
  const struct {
    const char* what;
    std::size_t selected;
    menu::Cmd c;
  } cases[] = {
      {"group nothing", 0, cmd(Tag::Group)},
      {"group one", 1, cmd(Tag::Group)},
      {"ungroup ungrouped", 2, cmd(Tag::Ungroup)},
      {"space nothing", 0, cmd(Tag::SpaceAcross)},
      {"space two", 2, cmd(Tag::SpaceDown)},
      {"space evenly spaced", 3, cmd(Tag::SpaceAcross)},
      {"stop branching unbranched", 2, cmd(Tag::StopBranching)},
      {"regenerate", 3, cmd(Tag::RegenerateStitches)},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    for (std::size_t i = 0; i < 3; ++i) {
      // Squares 10 wide at 0, 20 and 40 leave gaps of 10 and 10, so spacing them evenly has
      // nothing to move.
      const auto id = ops_test::add_square(a.design, static_cast<double>(i) * 20, 0, 10);
      if (i < c.selected) a.selection.push_back(id);
    }
    h.frame();  // the plan is built and the start committed
    a.needs_rebuild = false;
    a.run(c.c);
    EXPECT_FALSE(edited(a)) << c.what;
    EXPECT_TRUE(a.toasts.empty()) << c.what;
    // Another frame gives a wrongly marked edit the chance to become an undo step, which the check
    // below would then find.
    h.frame();
    EXPECT_TRUE(a.history.undo_stack.empty()) << c.what;
  }
}

TEST(Dispatch, EditsThatChangeSomethingMarkTheDesign) {
  const struct {
    const char* what;
    menu::Cmd c;
  } cases[] = {
      {"group", cmd(Tag::Group)},
      {"space", cmd(Tag::SpaceAcross)},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    // Here the gaps are 2 and 18, so even spacing has to move something: with the outer two left
    // in place, the middle square goes to 20 for gaps of 10.
    for (double x : {0.0, 12.0, 40.0}) a.selection.push_back(ops_test::add_square(a.design, x, 0, 10));
    a.run(c.c);
    EXPECT_TRUE(a.history.dirty && a.unsaved && a.needs_rebuild) << c.what;
  }
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.selection = {ops_test::add_square(a.design, 0, 0, 10), ops_test::add_square(a.design, 20, 0, 10)};
  a.run(cmd(Tag::Group));
  // Group has set these marks, so they are cleared to make sure the next ones come from Ungroup.
  a.history.dirty = a.unsaved = false;
  a.run(cmd(Tag::Ungroup));
  EXPECT_TRUE(edited(a));
  EXPECT_FALSE(a.design.objects[0].group);
  a.design.objects[1].seq.branch = true;
  a.history.dirty = a.unsaved = false;
  a.run(cmd(Tag::StopBranching));
  EXPECT_TRUE(edited(a));
  EXPECT_FALSE(a.design.objects[1].seq.branch);
}

TEST(Dispatch, RegenerateDropsEveryCacheAndAsksForARebuild) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  ops_test::add_square(a.design, 0, 0, 10);
  h.frame();
  // The frame above has to have built a cache, or the check after the command would pass without
  // proving anything.
  ASSERT_TRUE(a.design.objects[0].has_cache());
  a.run(cmd(Tag::RegenerateStitches));
  // Looked at before another frame runs, as the rebuild asked for could fill the cache again.
  EXPECT_FALSE(a.design.objects[0].has_cache());
  EXPECT_TRUE(a.needs_rebuild);
  EXPECT_FALSE(edited(a));
}

TEST(Dispatch, SettingsDialogsAndTheWindow) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.run(cmd(Tag::SelectAll));
  EXPECT_TRUE(a.selection.empty());
  const auto one = ops_test::add_square(a.design, 0, 0, 10), two = ops_test::add_square(a.design, 20, 0, 10);
  a.run(cmd(Tag::SelectAll));
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{one, two}));
  // Selecting touches the selection and not the design, so it mustn't count as an edit.
  EXPECT_FALSE(edited(a));
  // Remove overlaps and Offset share one dialog, and offset_overlaps tells them apart. Offset has
  // to reset it, or the dialog would keep the mode of the last use.
  a.run(cmd(Tag::RemoveOverlaps));
  EXPECT_EQ(a.forms.dialog, app::Dialog::Offset);
  EXPECT_TRUE(a.forms.offset_overlaps);
  a.run(cmd(Tag::Offset));
  EXPECT_FALSE(a.forms.offset_overlaps);
  a.run(cmd(Tag::CheckDesign));
  EXPECT_EQ(a.left_tab, app::LeftTab::Checks);
  a.run(cmd(Tag::UiLarger));
  EXPECT_FLOAT_EQ(a.tk.zoom, 1.1f);
  a.run(cmd(Tag::UiActualSize));
  EXPECT_FLOAT_EQ(a.tk.zoom, 1.0f);
  a.run(cmd(Tag::ResetPanelSize));
  EXPECT_TRUE(a.reset_panels);
  EXPECT_FALSE(a.tk.close_command);
  a.run(cmd(Tag::Quit));
  // Quit goes no further than raising this flag on tk, so the test itself sends the close request
  // that follows from it.
  EXPECT_TRUE(a.tk.close_command);
  // The loop turns the command into the window's close request; the close
  // gate lets it through, as nothing needs asking.
  app::platform::RawInput close;
  close.close_requested = true;
  h.frame(close);
  EXPECT_FALSE(a.tk.close_cancelled);
  a.run(cmd(Tag::Nothing));
  EXPECT_TRUE(a.toasts.empty());
}

}  // namespace
