/*
 * Checks how thread charts are named, read and corrected, and how the library dialog edits the
 * user's own styles, charts, patches and hoops. The chart rules are called directly, without a
 * window. The dialog tests prepare the app's library or form fields, open a section by its index,
 * press controls by their accessible names and then read the app's state back. Where a file is to
 * be picked, a runner installed beforehand answers with a path in the harness's data folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "production/palettes.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
namespace fs = std::filesystem;
using apptest::Harness;
using app::Dialog;

// Just the last extension goes, so "my.spools.csv" keeps its inner dot. A name that starts with
// its sole dot is kept whole, and a path without a file name gives an empty stem.
TEST(LibraryParts, StemRule) {
  struct Case {
    const char* path;
    const char* stem;
  };
  const Case cases[] = {{"/a/spools.txt", "spools"}, {"/a/my.spools.csv", "my.spools"}, {"/a/.hidden", ".hidden"},
                        {"/a/plain", "plain"},       {"/", ""}};
  for (const Case& c : cases) EXPECT_EQ(dlg::chart_stem(c.path), c.stem) << c.path;
}

// Matching ignores case and outer spaces, but the result is the chart's own spelling, which the
// correction must use. A name that matches no built-in chart gives nothing.
TEST(LibraryParts, AChartNameInOtherCaseCorrectsTheBuiltInChart) {
  const std::vector<production::Palette> builtins = production::builtin_palettes();
  ASSERT_FALSE(builtins.empty());
  const std::string own = builtins[0].name;
  std::string shouted = "  ";
  // std::toupper is undefined for negative values, which a plain char can hold for non-ASCII
  // letters, hence the cast to unsigned char first.
  for (char c : own) shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  shouted += " ";
  EXPECT_EQ(dlg::chart_to_correct(shouted, builtins), own);
  EXPECT_EQ(dlg::chart_to_correct("My spools", builtins), std::nullopt);
}

// Just a count of 1 takes the singular, so 0 reads "0 colours". Text made of spaces, tabs and line
// ends counts as having no lines.
TEST(LibraryParts, CaptionsAndBlankText) {
  EXPECT_EQ(dlg::corrected_toast(1, "X", 4), "Corrected 1 colour of X (4 already matched)");
  EXPECT_EQ(dlg::corrected_toast(2, "X", 0), "Corrected 2 colours of X (0 already matched)");
  EXPECT_EQ(dlg::corrected_toast(0, "X", 3), "Corrected 0 colours of X (3 already matched)");
  EXPECT_FALSE(dlg::has_lines("  \n \r\n\t"));
  EXPECT_TRUE(dlg::has_lines(" 1,a,#ffffff"));
}

TEST(LibraryParts, AChartFileOver4MBIsNotRead) {
  test_support::TempDir dir{"velmora-chart"};
  const fs::path big = dir.path / "big.csv";
  {
    // The stream lives in its own block so that it is flushed and closed before the file is read
    // back.
    std::ofstream out(big);
    // One byte past 4 * 1024 * 1024, the smallest size that must be refused.
    out << std::string(4 * 1024 * 1024 + 1, 'x');
  }
  const auto r = dlg::read_chart_csv(big);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Couldn't read big.csv: it is larger than 4 MB");
  const auto missing = dlg::read_chart_csv(dir.path / "gone.csv");
  ASSERT_FALSE(missing);
  // The reason after the colon is left open, so the test does not depend on its wording.
  EXPECT_TRUE(missing.error().starts_with("Couldn't read gone.csv: "));
}

// The section is set before the dialog is raised, so the first frame already draws the wanted one;
// the second frame lets it settle.
void open(Harness& h, std::size_t section) {
  h.app->forms.library_section = section;
  h.app->forms.dialog = Dialog::Library;
  h.frame();
  h.frame();
}

const ui::access::Node* find(std::string_view name) { return ui::access::find(name); }

// The press on the first "Remove this style" must take out entry 0 of the user's own list, leaving
// "Also mine". Loading the library afresh shows the removal reached the disk without a separate
// save.
TEST(LibraryDialog, OwnEntriesStartAtRowBAndRemoveTheirOwnIndex) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.library.styles.push_back({"Mine", design::params::Style::Satin, {}});
  a.library.styles.push_back({"Also mine", design::params::Style::Run, {}});
  open(h, 2);
  h.click("Remove this style", 2);
  ASSERT_EQ(a.library.styles.size(), 1u);
  EXPECT_EQ(a.library.styles[0].name, "Also mine");
  // Saved with the change.
  EXPECT_EQ(production::Library::load().library.styles.size(), 1u);
}

// The button is absent until a correction exists for the chart on show, and pressing it clears
// that correction.
TEST(LibraryDialog, DropMyCorrectionsOnlyOnACorrectedChart) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  open(h, 1);
  EXPECT_EQ(find("Drop my corrections"), nullptr);
  const production::Palette chart = production::builtin_palettes().at(0);
  // A correction is tied to a chart by name and to a thread by code; the name and colour after
  // them are the replacements.
  a.library.fix_palette({{chart.name, chart.threads.at(0).code, "My name", {1, 2, 3}}});
  h.frame();
  h.click("Drop my corrections", 2);
  EXPECT_TRUE(a.library.palette_fixes.empty());
  EXPECT_EQ(a.toasts.back().text, chart.name + " is back to the chart's own names and colours");
}

TEST(LibraryDialog, ACsvOfBlanksDisablesTheButton) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->forms.chart_csv = "   \n  \n";
  open(h, 1);
  const ui::access::Node* b = find("Add chart");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->enabled);
}

// "My threads" gives way to the file's stem just as an empty field does, while another typed name
// such as "Workshop" stays. The name in the field when the chart is added becomes both its name
// and its brand.
TEST(LibraryDialog, AChosenFileNamesTheChartUnlessANameWasTyped) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {{"My threads", "spools"}, {"", "spools"}, {"Workshop", "Workshop"}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    const fs::path file = h.data.path / "spools.txt";
    std::ofstream(file) << "1001,Snow White,#ffffff\n1002,Coal,#101010\n";
    // Answers the file picker with a fixed path. The path is captured by value, so the runner
    // holds its own copy after this pass of the loop has ended.
    app::platform::set_dialog_runner([file](const app::platform::FileDialog&) {
      return std::expected<std::optional<fs::path>, std::string>(file);
    });
    app::App& a = *h.app;
    a.forms.chart_name = c.typed;
    open(h, 1);
    h.click("\ue256  Choose a CSV file\u2026", 2);
    EXPECT_EQ(a.forms.chart_name, c.name);
    h.click("Add chart", 2);
    ASSERT_FALSE(a.library.palettes.empty()) << c.typed;
    EXPECT_EQ(a.library.palettes.back().name, c.name);
    EXPECT_EQ(a.library.palettes.back().brand, c.name);
    EXPECT_EQ(a.library.all_palettes().back().name, c.name);
    EXPECT_EQ(a.toasts.back().text, std::string("Added ") + c.name + " (2 threads)");
    EXPECT_TRUE(a.forms.chart_csv.empty());
  }
}

// A failed import keeps the typed text so that it can be mended, sets the error and adds no chart.
TEST(LibraryDialog, ABadCsvKeepsItsTextAndSaysWhy) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->forms.chart_csv = "not a thread line";
  open(h, 1);
  h.click("Add chart", 2);
  ASSERT_TRUE(h.app->forms.chart_error);
  EXPECT_EQ(h.app->forms.chart_csv, "not a thread line");
  EXPECT_TRUE(h.app->library.palettes.empty());
}

// Patches are stored in millimetres and converted just for display: 76.2 / 25.4 is 3.00 in.
TEST(LibraryDialog, PatchSizesFollowTheUnits) {
  struct Case {
    production::Units units;
    const char* width;
  };
  const Case cases[] = {{production::Units::Inches, "3.00 in"}, {production::Units::Millimetres, "76.2 mm"}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    h.app->library.units = c.units;
    h.app->library.patches.push_back({"Mine", {}, 76.2, 50.8, 2, false});
    open(h, 3);
    bool found = false;
    for (const ui::access::Node& n : ui::access::nodes()) found |= n.name.starts_with(std::string("Rectangle, ") + c.width);
    EXPECT_TRUE(found) << c.width;
  }
}

// A weight of 0 means none was set, yet a row must still be marked as in use, with its button
// disabled.
TEST(LibraryDialog, Weight40IsInUseForADesignWithoutAWeight) {
  Harness h(1600, 1000, apptest::setup_done);
  h.app->design.info.thread_weight = 0;
  h.app->design.info.stabilizer = "";
  open(h, 0);
  const ui::access::Node* in_use = find("In use");
  ASSERT_NE(in_use, nullptr);
  EXPECT_FALSE(in_use->enabled);
}

// The comparison has no tolerance: 0.01 mm more width makes it another hoop. Exactly one of the
// two captions must show in either case.
TEST(LibraryDialog, AHoopCountsAsSavedOnlyWhenEqual) {
  struct Case {
    double extra_width;
    bool saved;
  };
  const Case cases[] = {{0, true}, {0.01, false}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    design::Hoop hoop = h.app->design.hoop;
    hoop.width += c.extra_width;
    h.app->library.hoops.push_back(hoop);
    open(h, 4);
    EXPECT_EQ(find("The current hoop is saved") != nullptr, c.saved);
    EXPECT_EQ(find("Save the current hoop to the library") != nullptr, !c.saved);
  }
}

// An empty list must not hide the save. After the press the entry equals the design's hoop, so the
// caption changes to the saved one.
TEST(LibraryDialog, NoHoopsYetStillOffersTheSave) {
  Harness h(1600, 1000, apptest::setup_done);
  open(h, 4);
  EXPECT_NE(find("None saved yet."), nullptr);
  h.click("Save the current hoop to the library", 2);
  ASSERT_EQ(h.app->library.hoops.size(), 1u);
  EXPECT_EQ(h.app->library.hoops[0], h.app->design.hoop);
  EXPECT_NE(find("The current hoop is saved"), nullptr);
}

TEST(LibraryDialog, AnExportedChartIsWrittenThroughASibling) {
  Harness h(1600, 1000, apptest::setup_done);
  const fs::path out = h.data.path / "chart.csv";
  app::platform::set_dialog_runner([out](const app::platform::FileDialog&) {
    return std::expected<std::optional<fs::path>, std::string>(out);
  });
  open(h, 1);
  h.click("Save this chart as CSV, to edit and bring back", 2);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(h.app->toasts.back().text, "Saved chart.csv");
  std::size_t files = 0;
  // Adds one for a file ending in .tmp, so a leftover temporary file beside the chart makes the
  // count non-zero.
  for (const auto& e : fs::directory_iterator(h.data.path)) files += e.path().extension() == ".tmp";
  EXPECT_EQ(files, 0u);
}

}  // namespace
