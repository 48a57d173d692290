/*
 * Checks palettes written to CSV, read from it, and compared with a machine chart to give
 * corrections. Export and import are tested against exact text and then against each other, since
 * a round trip has to undo the quoting and the guard added on export. Import yields either rows or
 * one message naming the first bad line. The chart tests feed the same CSV form to
 * palette_fixes_from_csv, which matches rows by code.
 */
#include "production/csv.hpp"

#include <gtest/gtest.h>

namespace production {
namespace {

Palette palette_of(std::vector<PaletteThread> rows) { return {"P", "B", std::move(rows), ""}; }

// Series and note have no column and are dropped. Codes are text, so 002 keeps its zeros, and each
// colour channel is padded to two lower-case digits, as in 0a.
TEST(PaletteCsv, ExportsOneLinePerRow) {
  EXPECT_EQ(palette_to_csv(palette_of({{"002", "Black", {0, 0, 0}, "s", "n"}, {"10", "Sky", {0x0a, 0xbc, 0xff}, "", ""}})),
            "code,name,hex\n002,Black,#000000\n10,Sky,#0abcff\n");
}

// Cells a spreadsheet would split or run as a formula are quoted and guarded.
TEST(PaletteCsv, ExportQuotesAndGuardsCells) {
  // The first three rows need quotes for a comma, a quote mark and a line break. The other three
  // start a cell with =, +, @ or -, which a spreadsheet may take as a formula, so an apostrophe is
  // put in front.
  const Palette p = palette_of({{"1", "Red, dark", {1, 2, 3}, "", ""},
                                {"2", "5\" ribbon", {1, 2, 3}, "", ""},
                                {"3", "two\nlines", {1, 2, 3}, "", ""},
                                {"4", "=HYPERLINK(\"x\")", {1, 2, 3}, "", ""},
                                {"+5", "@SUM", {1, 2, 3}, "", ""},
                                {"6", "-lime", {1, 2, 3}, "", ""}});
  EXPECT_EQ(palette_to_csv(p),
            "code,name,hex\n"
            "1,\"Red, dark\",#010203\n"
            "2,\"5\"\" ribbon\",#010203\n"
            "3,\"two\nlines\",#010203\n"
            "4,\"'=HYPERLINK(\"\"x\"\")\",#010203\n"
            "\"'+5\",\"'@SUM\",#010203\n"
            "6,\"'-lime\",#010203\n");
  // Import must take the added apostrophe off again: '+5 comes back as +5. Only code and name are
  // compared, because the import sets its own note.
  auto back = palette_from_csv("P", "B", palette_to_csv(p));
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->threads.size(), p.threads.size());
  for (std::size_t i = 0; i < p.threads.size(); ++i) {
    EXPECT_EQ(back->threads[i].code, p.threads[i].code);
    EXPECT_EQ(back->threads[i].name, p.threads[i].name);
  }
}

TEST(PaletteCsv, ExportThenImportKeepsCodesNamesAndColours) {
  const Palette p = palette_of({{"0402", "Black", {54, 57, 59}, "Classic", "x"}, {"7", "Sun", {250, 200, 10}, "", ""}});
  auto back = palette_from_csv("Mine", "Acme", palette_to_csv(p));
  ASSERT_TRUE(back) << back.error();
  // Name and brand come from the arguments, not from the CSV. The series Classic is lost, and the
  // note x is replaced by the fixed import note.
  EXPECT_EQ(*back, (Palette{"Mine", "Acme",
                            {{"0402", "Black", {54, 57, 59}, "", "user supplied"}, {"7", "Sun", {250, 200, 10}, "", "user supplied"}},
                            "Imported from CSV."}));
}

// One import. The rows decide which outcome is checked, so a case expecting an error must leave
// them empty.
struct ImportCase {
  const char* name;
  const char* text;
  std::vector<PaletteThread> rows;  // empty: `error` is expected
  const char* error = "";
};

class PaletteImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(PaletteImport, ReadsRowsOrNamesTheBadLine) {
  const ImportCase& c = GetParam();
  auto got = palette_from_csv("N", "N", c.text);
  if (c.rows.empty()) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.error);
  } else {
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->threads, c.rows);
  }
}

// An imported row as palette_from_csv builds it, with an empty series and the fixed note.
PaletteThread row(const char* code, const char* name, Rgb rgb) { return {code, name, rgb, "", "user supplied"}; }

INSTANTIATE_TEST_SUITE_P(
    Csv, PaletteImport,
    ::testing::Values(
        ImportCase{"HeaderSkipped", "code,name,hex\n1,Red,#ff0000\n", {row("1", "Red", {255, 0, 0})}},
        ImportCase{"CapitalHeaderWithFiveFields", "Code,Name,R,G,B\r\n2,Blue,0,0,+255\r\n", {row("2", "Blue", {0, 0, 255})}},
        ImportCase{"SpacesAndQuotesTrimmed", " 12 ,  Red  , #ff0000\n3,\"Green\",##00ff00\n\n   \n",
                   {row("12", "Red", {255, 0, 0}), row("3", "Green", {0, 255, 0})}},
        ImportCase{"HeaderOnLineTwoIsARow", "1,Red,#ff0000\ncode,name,hex\n", {},
                   "line 2: \"hex\" isn't a colour like #A01020"},
        ImportCase{"ThreeHexDigits", "1,Red,#f00\n", {}, "line 1: colours need six hex digits"},
        ImportCase{"NotAHexDigit", "\n1,Red,#ff00zz\n", {}, "line 2: \"#ff00zz\" isn't a colour like #A01020"},
        ImportCase{"TrailingHashIsNotADigit", "1,Red,ff0000#\n", {}, "line 1: \"ff0000#\" isn't a colour like #A01020"},
        ImportCase{"EmptyColour", "1,Red,#\n", {}, "line 1: \"#\" isn't a colour like #A01020"},
        ImportCase{"FourFields", "1,Red,#ff0000\n\n2,Blue,0,0\n", {},
                   "line 3: expected code,name,#rrggbb or code,name,r,g,b"},
        ImportCase{"ChannelTooLarge", "1,Red,255,256,0\n", {}, "line 1: \"256\" isn't 0\u2013255"},
        ImportCase{"NegativeChannel", "1,Red,-1,0,0\n", {}, "line 1: \"-1\" isn't 0\u2013255"},
        ImportCase{"EmptyCode", "  ,Red,#ff0000\n", {}, "line 1: the thread code is empty"},
        ImportCase{"EmptyText", "", {}, "no threads found in the CSV"},
        ImportCase{"OnlyHeaderAndBlanks", "code,name,hex\n\n \n", {}, "no threads found in the CSV"}),
    [](const auto& row) { return std::string(row.param.name); });

Palette chart_with_002() {
  return {"Janome (JEF chart)", "Janome", {{"002", "Black", {0, 0, 0}, "", ""}, {"204", "Yellow", {255, 255, 23}, "", ""}}, ""};
}

// Code 2 finds chart code 002, and the fix carries the chart's spelling so that it can be looked
// up later. Row 0204 equals the chart's 204 in name and colour, so it is counted as matching and
// gives no fix.
TEST(ChartFixesCsv, MatchesCodesIgnoringLeadingZeros) {
  auto got = palette_fixes_from_csv(chart_with_002(), "2,Jet black,#050505\n0204,Yellow,255,255,23\n");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->fixes, (std::vector<PaletteFix>{{"Janome (JEF chart)", "002", "Jet black", {5, 5, 5}}}));
  EXPECT_EQ(got->already_matching, 1u);
}

TEST(ChartFixesCsv, NamesCodesMissingFromTheChart) {
  // Code 2 is on the chart and stays out of the message. The missing codes are listed in row
  // order, spelled as in the CSV, so 0077 keeps its zeros.
  EXPECT_EQ(palette_fixes_from_csv(chart_with_002(), "9,A,#000000\n2,B,#000000\n0077,C,#000000\n").error(),
            "these codes isn't on the Janome (JEF chart) chart: 9, 0077");
  EXPECT_EQ(palette_fixes_from_csv(chart_with_002(), "9,A,#000000\n").error(),
            "this code isn't on the Janome (JEF chart) chart: 9");
  EXPECT_EQ(palette_fixes_from_csv(chart_with_002(), "").error(), "no threads found in the CSV");
}

}  // namespace
}  // namespace production
