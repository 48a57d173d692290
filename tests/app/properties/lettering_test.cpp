/*
 * Tests the lettering card and its font menu in two ways: app::properties helpers are called
 * directly for exact limits and wording, and a Panel window is clicked and typed into by
 * accessible name. The window tests start from a design with one text object, let the card write
 * its change back, then read the lettering from the application's own design. Stitch fonts are
 * small folders written to a temporary directory, and a replaced dialog runner answers the folder
 * picker.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/platform.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/harness.hpp"
#include "lettering/font_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace pr = app::properties;
using apptest::Panel;
using design::params::Style;
using ui::access::Role;

// These must match the panel's wording character for character, because shown() compares whole
// names and the advice is compared by value.
constexpr std::string_view UNDER_4 = "Under 4 mm letters fill in on most fabrics. Use 5 mm or more.";
constexpr std::string_view SMALL =
    "Small text: use a simple sans font, satin fill around 0.42 mm with a centre underlay, and open spacing.";
constexpr std::string_view TATAMI = "Satin strokes this tall get long and loose. A tatami fill wears better.";

// The text is the one object in the design and gets id 1, which the tests hand to Panel as the
// selection.
design::Design lettering(double height, Style style = Style::SatinFill, std::string text = "Ab") {
  design::Text t;
  t.lettering.text = std::move(text);
  t.lettering.height = height;
  design::Design d;
  d.add(t, style, 0);
  return d;
}

// The first object must be text, as the pointer from get_if is used directly. The reference leads
// into the live design.
design::Lettering& letters(Panel& p) {
  return p.app->design.objects.front().shape.get_if<design::Text>()->lettering;
}

// A stitch-font folder named "Test" with one letter A.
void write_font(const fs::path& dir) {
  // The folder has to exist first, since an ofstream creates files but no directories.
  fs::create_directories(dir);
  std::ofstream(dir / "font.json") << lettering_test::meta_json();
  std::ofstream(dir / "U+0041.dst", std::ios::binary) << lettering_test::dst_bytes({{0, 0}, {40, 0}, {40, 60}});
}

// Folder dialogs answer with this path.
void answer_folders(const fs::path& path) {
  // The path is captured by value because the runner is called after this function has returned. A
  // second call replaces the answer midway through a test.
  app::platform::set_dialog_runner([path](const app::platform::FileDialog& d) {
    EXPECT_EQ(d.kind, app::platform::FileDialog::Kind::Folder);
    return std::expected<std::optional<fs::path>, std::string>(path);
  });
}

// The cases sit on the edges of each band: below 4 mm warns without a fix, 4 up to 7 offers the
// small-text settings, 7 to 25 inclusive says nothing, and above 25 satin fill is sent to tatami.
TEST(LetteringAdvice, FollowsTheCapHeightAndTheStyle) {
  struct Case {
    double h;
    Style style;
    std::optional<pr::SizeAdvice> want;
  } cases[] = {
      {3.9, Style::SatinFill, pr::SizeAdvice{std::string(UNDER_4), true, pr::SizeFix::None}},
      {4.0, Style::SatinFill, pr::SizeAdvice{std::string(SMALL), true, pr::SizeFix::SmallText}},
      {6.9, Style::Tatami, pr::SizeAdvice{std::string(SMALL), true, pr::SizeFix::SmallText}},
      {7.0, Style::SatinFill, std::nullopt},
      {25.0, Style::SatinFill, std::nullopt},
      {25.1, Style::SatinFill, pr::SizeAdvice{std::string(TATAMI), true, pr::SizeFix::Tatami}},
      {25.1, Style::Tatami, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pr::size_advice(nullptr, c.h, c.style), c.want) << c.h;

  // With a stitch font the advice is the font's own: a plain note at its 10 mm cap height, a size
  // problem at 3 mm.
  lettering::StitchFont font;
  font.name = "Script";
  font.cap_height_mm = 10;
  EXPECT_FALSE(pr::size_advice(&font, 10, Style::SatinFill)->warning);
  EXPECT_EQ(pr::size_advice(&font, 10, Style::SatinFill)->text, font.size_note());
  EXPECT_EQ(pr::size_advice(&font, 3, Style::SatinFill)->text, *font.size_problem(3));
  EXPECT_EQ(pr::size_advice(&font, 3, Style::SatinFill)->fix, pr::SizeFix::None);
}

TEST(LetteringCard, SizeAdviceRowsAndTheirFixes) {
  {
    Panel p(lettering(3.9), 1);
    EXPECT_TRUE(p.shown(UNDER_4, Role::Label));
    EXPECT_FALSE(p.shown("Use small-text settings", Role::Button));
  }
  {
    Panel p(lettering(5), 1);
    EXPECT_TRUE(p.shown(SMALL, Role::Label));
    p.click("Use small-text settings");
    const auto& o = p.app->design.objects.front();
    const auto builtin = production::builtin_styles();
    const auto small = std::ranges::find_if(builtin, [](const auto& s) { return s.name.starts_with("Small text"); });
    ASSERT_NE(small, builtin.end());
    EXPECT_EQ(o.style, small->style);
    EXPECT_EQ(o.params.spacing, small->params.spacing);
    EXPECT_TRUE(p.app->unsaved);
  }
  {
    Panel p(lettering(30), 1);
    EXPECT_TRUE(p.shown(TATAMI, Role::Label));
    p.click("Use tatami fill");
    EXPECT_EQ(p.app->design.objects.front().style, Style::Tatami);
    // At 30 mm the warning hangs on the satin style, so the switch to tatami must remove it.
    EXPECT_FALSE(p.shown(TATAMI, Role::Label));
  }
}

TEST(LetteringCard, ArcStartsAtFourCapHeightsAndAtLeast20mm) {
  // The radius is four cap heights but no less than 20: a height of 3 gives 12, raised to 20,
  // while 12 gives 48.
  EXPECT_EQ(pr::arc_radius(3), 20);
  EXPECT_EQ(pr::arc_radius(12), 48);
  for (auto [h, radius] : {std::pair{3.0, 20.0}, std::pair{12.0, 48.0}}) {
    Panel p(lettering(h), 1);
    EXPECT_FALSE(p.shown("Arc radius", Role::NumericField));
    p.click("Arc", Role::RadioButton);
    // This pointer is good only while the baseline remains an arc, so everything is read from it
    // before the next click.
    const auto* arc = std::get_if<design::BaselineArc>(&letters(p).baseline);
    ASSERT_NE(arc, nullptr) << h;
    EXPECT_EQ(arc->radius, radius);
    EXPECT_FALSE(arc->inside);
    EXPECT_TRUE(p.shown("Arc radius", Role::NumericField));
    p.click("Along the bottom", Role::RadioButton);
    EXPECT_TRUE(std::get<design::BaselineArc>(letters(p).baseline).inside);
    p.click("Straight", Role::RadioButton);
    EXPECT_TRUE(std::holds_alternative<design::BaselineStraight>(letters(p).baseline));
  }
}

TEST(LetteringCard, AdjustedLettersAndTheNameField) {
  EXPECT_EQ(pr::adjusted_letters(1), "1 letter adjusted by hand.");
  EXPECT_EQ(pr::adjusted_letters(2), "2 letters adjusted by hand.");
  design::Design d = lettering(10, Style::SatinFill, "");
  auto& l = d.objects.front().shape.get_if<design::Text>()->lettering;
  // The card counts stored adjustments, not characters: two are reported although the text is
  // empty. Starting empty also makes the inserted field the whole text below.
  l.glyphs = {{.index = 0, .dx = 1}, {.index = 1, .dy = 2}};
  Panel p(d, 1);
  EXPECT_TRUE(p.shown("2 letters adjusted by hand.", Role::Label));
  p.click("Reset letters");
  EXPECT_TRUE(letters(p).glyphs.empty());
  EXPECT_TRUE(p.shown("Pick single letters with the points tool (A) to move, scale or turn them.", Role::Label));
  p.click("Insert {name} field");
  EXPECT_EQ(letters(p).text, "{name}");
  p.click("\uE4D6  Personalize\u2026");
  EXPECT_EQ(p.app->forms.dialog, app::Dialog::Personalize);
}

TEST(LetteringCard, WritesBackOnlyAChangedCopy) {
  Panel p(lettering(10), 1);
  p.settle();
  EXPECT_FALSE(p.app->unsaved);
  p.type("Cap height", "15");
  EXPECT_EQ(letters(p).height, 15);
  EXPECT_TRUE(p.app->unsaved);
  // Two typed digits and Enter must make one undo step, not one for each keystroke.
  EXPECT_EQ(p.app->history.undo_stack.size(), 1u);
}

TEST(FontMenu, SearchesTheLowerCasedPathAndStopsAt400) {
  const std::vector<std::string> fonts{"/usr/share/fonts/DejaVuSans.ttf", "/home/me/.fonts/Script.OTF",
                                       "/usr/share/fonts/dejavu/Mono.ttf"};
  EXPECT_EQ(pr::font_matches(fonts, ""), (std::vector<std::size_t>{0, 1, 2}));
  // Results are indexes into the list. DEJAVU finds a file name at 0 and a folder name at 2, so
  // the whole path is searched with case ignored on both sides.
  EXPECT_EQ(pr::font_matches(fonts, "DEJAVU"), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(pr::font_matches(fonts, ".otf"), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(pr::font_matches(fonts, "nothing").empty());
  std::vector<std::string> many(2000, "/fonts/Face.ttf");
  EXPECT_EQ(pr::font_matches(many, "face").size(), 400u);
  EXPECT_EQ(pr::outline_name("/home/me/.fonts/Script.OTF"), "Script");
  EXPECT_EQ(pr::folder_name("/fonts/stitched/Block/"), "Block");
}

TEST(FontMenu, ListsStitchFontsAndTheOutlineFontsFound) {
  test_support::TempDir dir{"velmora-fonts"};
  write_font(dir.path / "good");
  Panel p(lettering(10), 1);
  p.app->resource_fonts.clear();
  p.app->library.stitch_fonts = {(dir.path / "good").string(), (dir.path / "missing").string()};
  p.app->system_fonts = {"/fonts/Alpha.ttf", "/fonts/Beta.otf"};
  // The search narrows the outline fonts alone: Alpha drops out, while both stitch fonts stay
  // listed under names without beta. The folder that does not exist is listed by its folder name.
  p.app->font_search = "beta";
  p.settle();
  p.click("Font Built-in Sans", Role::ComboBox);
  EXPECT_TRUE(p.shown("Test (predigitized)", Role::Button));
  EXPECT_TRUE(p.shown("missing (predigitized)", Role::Button));
  EXPECT_TRUE(p.shown("Beta", Role::Button));
  EXPECT_FALSE(p.shown("Alpha", Role::Button));
  EXPECT_EQ(p.node("Built-in Sans", Role::Button).selected, true);
  p.click("Test (predigitized)");
  EXPECT_EQ(letters(p).font, "stitched:" + (dir.path / "good").string());
  EXPECT_TRUE(p.shown("Test: no licence given in font.json", Role::Label));
  EXPECT_TRUE(p.shown("Font Test", Role::ComboBox));
}

TEST(FontMenu, AddingAFolderListsItOnceSelectsItAndSaysSo) {
  test_support::TempDir dir{"velmora-fonts"};
  const fs::path good = dir.path / "good";
  write_font(good);
  Panel p(lettering(10), 1);
  // The folder is already in the library, so adding it again must select it without a second
  // entry.
  p.app->library.stitch_fonts = {good.string()};
  answer_folders(good);
  p.settle();
  p.click("Font Built-in Sans", Role::ComboBox);
  p.click("Add a predigitized font folder\u2026");
  EXPECT_EQ(p.app->library.stitch_fonts, std::vector<std::string>{good.string()});
  EXPECT_EQ(letters(p).font, "stitched:" + good.string());
  ASSERT_FALSE(p.app->toasts.empty());
  EXPECT_EQ(p.app->toasts.back().text, "Added Test (1 letters)");

  // An empty folder has no font.json: the attempt must report an error and leave the font and the
  // library as they were.
  const fs::path bad = dir.path / "bad";
  fs::create_directories(bad);
  answer_folders(bad);
  p.click("Font Test", Role::ComboBox);
  p.click("Add a predigitized font folder\u2026");
  EXPECT_TRUE(p.app->toasts.back().error);
  EXPECT_TRUE(p.app->toasts.back().text.starts_with("That folder isn't a predigitized font: "))
      << p.app->toasts.back().text;
  EXPECT_EQ(letters(p).font, "stitched:" + good.string());
  EXPECT_EQ(p.app->library.stitch_fonts.size(), 1u);
}

}  // namespace
