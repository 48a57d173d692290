/*
 * Checks how a thread's brand and number are matched against the charts in the library, and what
 * the thread card shows and changes for one object, several objects or an object with a colour
 * outside the palette. TwoThreads supplies a fixed design and library. The card tests then set the
 * selection, let the interface settle, and read or click nodes found by name and role. A change to
 * the selection or design needs a new settle() or frame() before the panel is queried, while
 * thread_summary() reads the app directly and needs neither.
 */
#include <gtest/gtest.h>

#include "app/canvas_harness.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/harness.hpp"

namespace {

namespace pr = app::properties;
using apptest::Panel;
using design::params::Style;
using ui::access::Role;

design::Thread thread(std::string name, design::Rgb rgb, std::string code = "", std::string brand = "") {
  return design::Thread{std::move(name), rgb, std::move(code), std::move(brand), 0};
}

// One number is stored plain ("180") and one with leading zeros ("0042"), so a match has to strip
// zeros on both sides: a thread "0180" finds the first and "42" finds the second.
production::Library library_with_chart() {
  production::Library lib;
  production::Palette chart{"Studio reds", "Velvetex", {}, ""};
  chart.threads.push_back({"180", "Poppy", {200, 30, 30}, "", ""});
  chart.threads.push_back({"0042", "Rust", {150, 60, 20}, "", ""});
  lib.palettes.push_back(chart);
  return lib;
}

// Brand and number are compared without regard to case, outer spaces or leading zeros. A blank
// number is reported before any chart is considered, even for a brand that has one. The brand must
// match as a whole, so "Velvetexx" does not pass for "Velvetex".
TEST(ThreadStatus, ComparesBrandAndNumberAsTheChartsPrintThem) {
  const production::Library lib = library_with_chart();
  struct Case {
    const char* code;
    const char* brand;
    pr::ThreadStatus want;
  } cases[] = {
      {"0180", "VELVETEX", {"On your Studio reds chart", pr::Tone::Text}},
      {" 180 ", "velvetex", {"On your Studio reds chart", pr::Tone::Text}},
      {"42", "Velvetex", {"On your Studio reds chart", pr::Tone::Text}},
      {"  ", "Velvetex", {"No thread number yet: pick it from a chart", pr::Tone::Warning}},
      {"", "", {"No thread number yet: pick it from a chart", pr::Tone::Warning}},
      {"180", "Velvetexx", {"Not on your thread charts", pr::Tone::Faint}},
      {"181", "Velvetex", {"Not on your thread charts", pr::Tone::Faint}},
      {"180", "Nobody's", {"Not on your thread charts", pr::Tone::Faint}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pr::thread_status(lib, thread("Red", {200, 30, 30}, c.code, c.brand)), c.want)
        << "'" << c.code << "' of '" << c.brand << "'";
  }
  // Spaces go first, then leading zeros, and letters become small: " 00A7 " gives "a7". A number
  // made of zeros alone is left empty.
  EXPECT_EQ(pr::chart_number(" 00A7 "), "a7");
  EXPECT_EQ(pr::chart_number("000"), "");
}

// Two squares of different threads in a palette of three; the first selected.
struct TwoThreads : Panel {
  static design::Design make() {
    design::Design d;
    // The middle thread has no brand or number, so its label is the bare name "Leaf". The others
    // read brand, number, two spaces, name, and the tests look nodes up by exactly that text.
    d.threads = {thread("Poppy", {200, 30, 30}, "0180", "Velvetex"), thread("Leaf", {30, 140, 40}),
                 thread("Sky", {40, 110, 220}, "77", "Velvetex")};
    d.add(apptest::square(0, 0, 20, 20), Style::Tatami, 0);
    d.add(apptest::square(30, 0, 50, 20), Style::Tatami, 1);
    return d;
  }
  TwoThreads() : Panel(make(), 1) {
    // The library is swapped after the base has been built, so setup_done is set on the new one
    // and settle() redraws the panel with its chart.
    app->library = library_with_chart();
    app->library.setup_done = true;
    settle();
  }
  // A selection holds object ids, while an object's colour is an index into the threads; the tests
  // below use both kinds of number.
  std::uint64_t first() const { return app->design.objects[0].id; }
  std::uint64_t second() const { return app->design.objects[1].id; }
};

TEST(ThreadCard, ShowsTheThreadItsStatusAndTheMarkedSwatch) {
  TwoThreads p;
  p.app->selection = {p.first()};
  p.settle();
  EXPECT_TRUE(p.shown("Velvetex 0180  Poppy", Role::Label));
  EXPECT_TRUE(p.shown("On your Studio reds chart", Role::Label));
  // The heading and the swatch carry the same name, and only the role tells them apart.
  EXPECT_EQ(p.node("Velvetex 0180  Poppy", Role::Button).selected, true);
  EXPECT_EQ(p.node("Leaf", Role::Button).selected, false);
  EXPECT_TRUE(p.shown("Add threads from a chart, or edit them", Role::Button));

  // Sky is palette index 2. The pick recolours the object and also becomes the current thread. Its
  // status changes because the Velvetex chart has no number 77.
  p.click("Velvetex 77  Sky");
  EXPECT_EQ(p.app->design.find(p.first())->color, 2u);
  EXPECT_EQ(p.app->current_thread, 2u);
  EXPECT_TRUE(p.app->unsaved);
  EXPECT_TRUE(p.shown("Not on your thread charts", Role::Label));

  p.click("Add threads from a chart, or edit them");
  EXPECT_EQ(p.app->forms.dialog, app::Dialog::Threads);
}

TEST(ThreadCard, MixedThreadsMarkNoSwatchAndOnePickGivesBoth) {
  TwoThreads p;
  p.app->selection = {p.second(), p.first()};
  p.settle();
  EXPECT_TRUE(p.shown("The selected objects use different threads. Pick one to give them all the same.", Role::Label));
  EXPECT_FALSE(p.shown("On your Studio reds chart", Role::Label));
  for (const char* s : {"Velvetex 0180  Poppy", "Leaf", "Velvetex 77  Sky"}) {
    EXPECT_EQ(p.node(s, Role::Button).selected, false) << s;
  }
  // One pick writes index 1 to both objects. They then agree, so the mixed message goes and the
  // Leaf swatch is marked.
  p.click("Leaf");
  EXPECT_EQ(p.app->design.find(p.first())->color, 1u);
  EXPECT_EQ(p.app->design.find(p.second())->color, 1u);
  EXPECT_FALSE(p.shown("The selected objects use different threads. Pick one to give them all the same.", Role::Label));
  EXPECT_EQ(p.node("Leaf", Role::Button).selected, true);
}

TEST(ThreadCard, SummaryIsMixedTheLabelOrNothing) {
  TwoThreads p;
  p.app->selection = {p.second(), p.first()};
  EXPECT_EQ(pr::thread_summary(*p.app), "Mixed");
  p.app->selection = {p.second()};
  EXPECT_EQ(pr::thread_summary(*p.app), "Leaf");
  // An id that belongs to no object counts as nothing selected and gives an empty summary.
  p.app->selection = {999};
  EXPECT_EQ(pr::thread_summary(*p.app), "");
}

TEST(ThreadCard, NeedleChipNeedsTwoNeedlesAndAPlanEntry) {
  TwoThreads p;
  p.app->selection = {p.second()};
  struct Case {
    std::uint8_t needles;
    bool planned;
    bool chip;
  } cases[] = {{6, true, true}, {1, true, false}, {6, false, false}};
  for (const Case& c : cases) {
    p.app->machine.needles = c.needles;
    // The plan has to be made again for the new needle count before the card is read.
    p.app->needs_rebuild = true;
    p.settle();
    // Emptied only after settle(), because the rebuild asked for above would fill the plan again.
    if (!c.planned) p.app->pattern = {};
    p.frame();
    const bool chip = std::ranges::any_of(ui::access::nodes(), [&](const auto& n) {
      return n.name.starts_with("Needle ") && n.role == Role::Label && p.in_panel(n);
    });
    EXPECT_EQ(chip, c.chip) << int(c.needles) << " needles, planned " << c.planned;
  }
}

TEST(ThreadCard, UnknownColourAndEmptyPalette) {
  TwoThreads p;
  // Index 9 lies past the palette of three. The card must cope without a thread: the name becomes
  // "Unknown", the number counts as blank and no swatch is marked.
  p.app->design.find(p.second())->color = 9;
  p.app->selection = {p.second()};
  p.settle();
  EXPECT_TRUE(p.shown("Unknown", Role::Label));
  EXPECT_TRUE(p.shown("No thread number yet: pick it from a chart", Role::Label));
  for (const char* s : {"Velvetex 0180  Poppy", "Leaf", "Velvetex 77  Sky"}) {
    EXPECT_EQ(p.node(s, Role::Button).selected, false) << s;
  }

  // Without threads the swatches go, but the button that leads to the thread dialog stays, so the
  // palette can be filled again.
  p.app->design.threads.clear();
  p.settle();
  EXPECT_FALSE(p.shown("Leaf", Role::Button));
  EXPECT_TRUE(p.shown("Add threads from a chart, or edit them", Role::Button));
}

}  // namespace
