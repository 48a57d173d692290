/*
 * Checks how a Library builds its palette list: the built-in palettes come first and the user's
 * own follow. Corrections in palette_fixes show up only in what all_palettes returns, so the tests
 * compare returned rows and notes. Further cases cover how fix_palette merges new corrections into
 * the stored ones, how preferred_chart resolves a name, and how a palette row becomes a design
 * thread.
 */
#include "production/palettes.hpp"

#include <gtest/gtest.h>

#include <set>

namespace production {
namespace {

TEST(BuiltinPalettes, AreTheBrandPaletteAndTheTwoMachineCharts) {
  const auto all = Library{}.all_palettes();
  // Asserted rather than expected, because the checks below index up to all[2].
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all, builtin_palettes());
  EXPECT_EQ(all[0].name, "Richword Selected 2024");
  EXPECT_EQ(all[0].brand, "Richword");
  EXPECT_EQ(all[1].name, "Brother (PES/PEC chart)");
  EXPECT_EQ(all[1].threads.size(), 65u);
  EXPECT_EQ(all[1].notes, "Machine palette used by the file format.");
  EXPECT_EQ(all[2].name, "Janome (JEF chart)");
  EXPECT_EQ(all[2].brand, "Janome");
  EXPECT_EQ(all[2].threads.size(), 79u);
  EXPECT_EQ(all[2].threads[1], (PaletteThread{"002", "Black", {0, 0, 0}, "", ""}));
}

TEST(BuiltinPalettes, RichwordRowsCarryTheirCrossReferences) {
  const Palette p = richword();
  ASSERT_EQ(p.threads.size(), 100u);
  EXPECT_EQ(p.threads[0], (PaletteThread{"0883", "Burgundy", {193, 54, 76}, "Red Series", "Madeira 1781; colour approximate"}));
  EXPECT_EQ(p.threads[78], (PaletteThread{"0186", "Richword 0186", {133, 72, 65}, "Brown Series",
                                          "Madeira 1659; colour approximate"}));
  EXPECT_EQ(p.threads[99], (PaletteThread{"0403", "Pure White", {226, 225, 224}, "Classic Color",
                                          "Madeira 1803; colour approximate"}));
  // A set drops duplicates, so 100 entries from 100 rows prove that no code repeats.
  std::set<std::string> codes;
  for (const auto& t : p.threads) codes.insert(t.code);
  EXPECT_EQ(codes.size(), 100u);
  // Searching backwards from position 0 can match only at the start, so a result of 0 is a prefix
  // test.
  EXPECT_EQ(p.notes.rfind("Codes, series and Madeira cross-references for all 100 colours", 0), 0u);
  EXPECT_NE(p.notes.find("(S2). Names are Amazon/Poolin display names"), std::string::npos);
  EXPECT_TRUE(p.notes.ends_with("(0360 is labelled 360)."));
}

TEST(AllPalettes, ACorrectionChangesTheFirstMatchingRowAndCountsIt) {
  Library lib;
  // Only the first fix may count: "05" and "5" differ as text, and the third names a user palette.
  // The notes therefore say 1 colour.
  lib.palette_fixes = {{"Brother (PES/PEC chart)", "5", "My red", {200, 0, 0}},
                       {"Brother (PES/PEC chart)", "05", "Not matched", {1, 1, 1}},
                       {"Own", "5", "Never applied to user palettes", {2, 2, 2}}};
  lib.palettes = {{"Own", "B", {{"5", "Red", {255, 0, 0}, "", ""}}, ""}};
  const auto all = lib.all_palettes();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].threads[5], (PaletteThread{"5", "My red", {200, 0, 0}, "", "corrected by you"}));
  EXPECT_EQ(all[1].notes, "1 colour corrected by you. Machine palette used by the file format.");
  EXPECT_EQ(all[0], richword());
  EXPECT_EQ(all[3], lib.palettes[0]);
}

TEST(AllPalettes, SeveralCorrectionsAreCountedInThePlural) {
  Library lib;
  lib.palette_fixes = {{"Janome (JEF chart)", "002", "Jet", {5, 5, 5}}, {"Janome (JEF chart)", "001", "Snow", {250, 250, 250}}};
  EXPECT_EQ(lib.all_palettes()[2].notes.rfind("2 colours corrected by you. ", 0), 0u);
}

TEST(FixPalette, KeepsOneCorrectionPerPaletteAndCode) {
  Library lib;
  lib.fix_palette({{"P", "1", "A", {1, 1, 1}}, {"P", "2", "B", {2, 2, 2}}});
  // P/1 replaces the stored P/1 and moves to the end, while Q/1 is a separate key because its
  // palette differs. That gives the order P/2, P/1, Q/1.
  lib.fix_palette({{"P", "1", "C", {3, 3, 3}}, {"Q", "1", "D", {4, 4, 4}}});
  EXPECT_EQ(lib.palette_fixes, (std::vector<PaletteFix>{{"P", "2", "B", {2, 2, 2}},
                                                        {"P", "1", "C", {3, 3, 3}},
                                                        {"Q", "1", "D", {4, 4, 4}}}));
}

TEST(PreferredChart, FollowsTheChartNameOrFallsBackToTheBrandPalette) {
  Library lib;
  lib.palettes = {{"Mine", "B", {}, ""}};
  lib.chart = "Mine";
  EXPECT_EQ(lib.preferred_chart()->name, "Mine");
  // A name that matches no palette falls back just as an empty name does, so the result can be
  // dereferenced in both cases.
  lib.chart = "Deleted palette";
  EXPECT_EQ(lib.preferred_chart()->name, "Richword Selected 2024");
  lib.chart = "";
  EXPECT_EQ(lib.preferred_chart()->name, "Richword Selected 2024");
}

TEST(PaletteThread, RowsBecomeThreadsWithoutANeedle) {
  const Palette p = chart("Janome (JEF chart)", "Janome", formats::charts::JEF);
  // The row's code and the palette's brand both go into the thread; the final 0 stands for no
  // needle.
  EXPECT_EQ(p.thread(p.threads[3]), (design::Thread{"Yellow", {255, 255, 23}, "204", "Janome", 0}));
}

}  // namespace
}  // namespace production
