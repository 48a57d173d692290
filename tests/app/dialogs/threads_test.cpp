/*
 * Checks the rules behind the threads dialog as plain functions, then the dialog itself: counting
 * a thread's uses, finding its nearest neighbour, searching a chart and giving codes to needles.
 * The dialog tests start from a harness with the setup already done, put what they need into the
 * app, call open to draw, and mostly click controls by name. What they check is largely the state
 * left behind: the design's threads and objects, the pending removal in forms, the library's
 * needles, and whether the design became unsaved.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
using apptest::Harness;
using app::Dialog;

design::Thread thread(std::string name, design::Rgb rgb, std::string code = "") {
  return design::Thread{std::move(name), rgb, std::move(code), "", 0};
}

TEST(ThreadsParts, UsesCountAnObjectOnceAndBlendsToo) {
  design::Design d;
  d.objects.clear();
  const auto add = [&](std::size_t colour, std::optional<std::size_t> blend) {
    d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, colour);
    d.objects.back().params.blend = blend;
  };
  add(1, 1);             // colour and blend: once
  add(0, 1);             // blend only
  add(2, std::nullopt);  // another thread
  // Thread 1 is used by the first object, as both colour and blend, and by the second as a blend:
  // 2 objects, not 3 mentions.
  EXPECT_EQ(dlg::thread_uses(d, 1), 2u);
  EXPECT_EQ(dlg::thread_uses(d, 0), 1u);
  EXPECT_EQ(dlg::thread_uses(d, 3), 0u);
}

TEST(ThreadsParts, NearestThreadIsTheEarlierOfEqualOnes) {
  const std::vector<design::Thread> threads = {
      thread("Red", {200, 0, 0}), thread("Grey A", {120, 120, 120}), thread("Pink", {230, 100, 110}),
      thread("Grey B", {120, 120, 120})};
  EXPECT_EQ(dlg::nearest_thread(threads, 0), 2u);
  // Pink goes to Red although Grey A is closer in plain RGB, with a squared distance of 12600
  // against 23000. The measure is therefore not plain RGB distance, and swapping that in would
  // return 1 here.
  EXPECT_EQ(dlg::nearest_thread(threads, 2), 0u);
  // Two threads of equal colour: each other's nearest, ties to the earlier.
  EXPECT_EQ(dlg::nearest_thread({thread("A", {1, 2, 3}), thread("B", {9, 9, 9}), thread("C", {9, 9, 9})}, 0), 1u);
  // With no other thread to offer, the result is 0, the thread's own index, so a caller can't take
  // the answer for a different thread.
  EXPECT_EQ(dlg::nearest_thread({thread("Only", {1, 2, 3})}, 0), 0u);
}

TEST(ThreadsParts, SearchIgnoresCaseInCodesAndNames) {
  const production::PaletteThread rows[] = {
      {"1012", "Sunflower", {}, "", ""}, {"A120", "Sky", {}, "", ""}, {"300", "Rose 12", {}, "", ""},
      {"400", "Moss", {}, "", ""}};
  struct Case {
    const char* search;
    std::vector<bool> pass;
  };
  // The text may sit anywhere in the code or the name: "12" is found in 1012, in A120 and in Rose
  // 12. An empty search lets every row pass.
  const Case cases[] = {
      {"", {true, true, true, true}},        {"12", {true, true, true, false}},
      {"a12", {false, true, false, false}},  {"A12", {false, true, false, false}},
      {"SUN", {true, false, false, false}},  {"zzz", {false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(dlg::search_passes(c.search, rows[i]), c.pass[i]) << c.search << i;
  }
}

TEST(ThreadsParts, NeedlesTakeEachCodeOnceInSewingOrder) {
  struct Case {
    std::vector<std::string> codes;
    std::size_t needles;
    std::vector<std::string> loaded;
  };
  // The result has one entry per needle, filled from the front and padded with empty strings. A
  // repeated or empty code takes no needle, and of two spellings the first is kept.
  const Case cases[] = {
      {{"A", "B", "A", "C"}, 5, {"A", "B", "C", "", ""}},
      {{"a", "A"}, 3, {"a", "", ""}},  // equal but for case: one needle
      {{"", "B"}, 2, {"B", ""}},
      {{"A", "B", "C"}, 2, {"A", "B"}},  // beyond the needles: dropped
  };
  for (const Case& c : cases) EXPECT_EQ(dlg::needles_in_order(c.codes, c.needles), c.loaded);
}

TEST(ThreadsParts, CaptionsOfTheRemoval) {
  EXPECT_EQ(dlg::removal_caption(1), "1 object uses this thread. Move it to");
  EXPECT_EQ(dlg::removal_caption(2), "2 objects use this thread. Move them to");
  EXPECT_EQ(dlg::remove_hover(1, 0), "A design keeps at least one thread");
  EXPECT_EQ(dlg::remove_hover(3, 0), "Remove this thread");
  EXPECT_EQ(dlg::remove_hover(3, 2), "Remove this thread and move what's sewn in it to another");
}

void open(Harness& h) {
  h.app->forms.dialog = Dialog::Threads;
  h.frame();
  h.frame();
}

TEST(ThreadsDialog, OneThreadCannotBeRemoved) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->design.threads = {thread("Black", {0, 0, 0})};
  open(h);
  const ui::access::Node* b = ui::access::find("Remove thread 1");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->enabled);
  h.click("Remove thread 1", 2);
  EXPECT_EQ(h.app->design.threads.size(), 1u);
}

TEST(ThreadsDialog, AnUnusedThreadGoesAtOnceAUsedOneAsksWithTheNearest) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.design.objects.clear();
  a.design.threads = {thread("Red", {200, 0, 0}), thread("Blue", {0, 0, 200}), thread("Pink", {230, 100, 110})};
  for (int i = 0; i < 2; ++i) a.design.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  open(h);
  h.click("Remove thread 2", 2);
  EXPECT_EQ(a.design.threads.size(), 2u);
  EXPECT_EQ(a.design.threads[1].name, "Pink");
  EXPECT_TRUE(a.unsaved);
  h.click("Remove thread 1", 2);
  ASSERT_TRUE(a.forms.thread_removal);
  // With Blue gone, Pink has moved up to index 1, and that is the target offered for Red.
  EXPECT_EQ(a.forms.thread_removal->second, 1u);
  EXPECT_NE(ui::access::find("2 objects use this thread. Move them to"), nullptr);
  h.click("Remove thread", 2);
  ASSERT_EQ(a.design.threads.size(), 1u);
  EXPECT_EQ(a.design.threads[0].name, "Pink");
  // Objects refer to threads by index, so they go to Pink, which drops from 1 to 0 once Red is
  // removed.
  EXPECT_EQ(a.design.objects[0].color, 0u);
  EXPECT_FALSE(a.forms.thread_removal);
}

TEST(ThreadsDialog, ASwatchReplacesTheHighlightedThreadKeepingItsNeedleOrAddsOne) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.design.threads = {thread("Red", {200, 0, 0})};
  a.design.threads[0].needle = 7;
  open(h);
  const production::Palette chart = a.library.all_palettes().at(a.forms.setup_chart);
  const production::PaletteThread& row = chart.threads.at(0);
  h.click(row.code + " " + row.name, 2);
  ASSERT_EQ(a.design.threads.size(), 2u);
  EXPECT_EQ(a.design.threads[1].code, row.code);
  EXPECT_EQ(a.design.threads[1].needle, 0);
  // Nothing was highlighted for the first click, so the swatch was added. Once Thread 1 is
  // highlighted, the same swatch replaces its code and colour but not its needle 7.
  h.click("Thread 1", 2);
  h.click(row.code + " " + row.name, 2);
  ASSERT_EQ(a.design.threads.size(), 2u);
  EXPECT_EQ(a.design.threads[0].code, row.code);
  EXPECT_EQ(a.design.threads[0].rgb, row.rgb);
  EXPECT_EQ(a.design.threads[0].needle, 7);
}

TEST(ThreadsDialog, ASearchMatchingNothingSaysSo) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->forms.chart_search = "no such thread here";
  open(h);
  EXPECT_NE(ui::access::find("No thread on this chart matches that."), nullptr);
}

TEST(ThreadsDialog, TheNeedleGridFillsTheMachineAndLoadsTheDesign) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.library.needles = {"1", "2", "3"};
  ASSERT_EQ(a.machine.needles, 15);
  open(h);
  EXPECT_EQ(a.library.needles.size(), 15u);
  EXPECT_NE(ui::access::find("Needle 15"), nullptr);
  h.click("Clear", 2);
  // Clear empties the slots but keeps their number, so the list still matches the machine.
  EXPECT_EQ(a.library.needles, std::vector<std::string>(15));
  EXPECT_TRUE(a.unsaved);
}

TEST(ThreadsDialog, MatchAllMarksNothingWhenNothingChanges) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  const production::Palette chart = a.library.all_palettes().at(0);
  // The thread is made from the chart's own row, so matching it gives back the same thread.
  a.design.threads = {chart.thread(chart.threads.at(0))};
  open(h);
  h.click("Match all to this chart", 2);
  EXPECT_FALSE(a.unsaved);
  EXPECT_TRUE(a.history.undo_stack.empty());
}

}  // namespace
