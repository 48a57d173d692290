/*
 * Checks the tutorial table and the dialog that shows it, along with the samples it opens. The
 * table test makes sure that tutorials name known samples and that those samples build. The dialog
 * tests set the forms, and then follow a click, Return or a direct call through to the app's tabs,
 * open dialog and toasts.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "fixtures/samples.hpp"
#include "ui/access.hpp"

namespace {

namespace dlg = app::dialogs;
using apptest::Harness;
using app::Dialog;

// A control of the dialog's card (the tool rail names one tool like a tutorial).
const ui::access::Node* node(std::string_view name) {
  // The second search starts at the node with the card's title, so a control of the same name
  // listed earlier is passed over. Without the title the first search ends at all.end(), the
  // second has nothing to scan, and the result is null.
  const auto& all = ui::access::nodes();
  auto it = std::ranges::find_if(all, [](const ui::access::Node& n) { return n.name == "Tutorials and samples"; });
  it = std::find_if(it, all.end(), [&](const ui::access::Node& n) { return n.name == name; });
  return it == all.end() ? nullptr : &*it;
}

void open(Harness& h, std::size_t tutorial) {
  h.app->forms.tutorial_index = tutorial;
  h.app->forms.dialog = Dialog::Tutorials;
  h.frame();
  h.frame();
}

TEST(TutorialsParts, EightTutorialsEachWithAKnownSample) {
  const auto& table = dlg::tutorials();
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[0].sample, "routed-logo");
  EXPECT_EQ(table[6].sample, "routed-logo");
  lettering::FontCache fonts;
  for (const dlg::Tutorial& t : table) {
    EXPECT_GE(t.steps.size(), 4u) << t.title;
    EXPECT_NE(std::ranges::find(dlg::sample_names(), t.sample), dlg::sample_names().end()) << t.title;
    for (const char* step : t.steps) EXPECT_EQ(std::string_view(step).find("Option/"), std::string_view::npos);
  }
  ASSERT_EQ(dlg::sample_names().size(), 8u);
  for (const std::string_view s : dlg::sample_names()) EXPECT_TRUE(fixtures::build(s, fonts)) << s;
  EXPECT_EQ(dlg::tutorial_shown(3), 3u);
  // Indices past the end are held at the last of the eight, so 8 and 1000 both give 7.
  EXPECT_EQ(dlg::tutorial_shown(8), 7u);
  EXPECT_EQ(dlg::tutorial_shown(1000), 7u);
}

TEST(TutorialsDialog, ASampleOpensUntitledInTheEmptyTabElseANewOne) {
  struct Case {
    bool edited_first;
    std::size_t tabs;
  };
  const Case cases[] = {{false, 1}, {true, 2}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    app::App& a = *h.app;
    // A design in the first tab means it's no longer free, so the sample must come up in a second
    // tab, at front index 1.
    if (c.edited_first) a.set_design(apptest::named("Mine"));
    open(h, 6);
    const std::string title(fixtures::title("routed-logo"));
    EXPECT_NE(node("Sequence, trims and stops"), nullptr);
    h.click("Open the sample: " + title, 2);
    EXPECT_EQ(a.forms.dialog, Dialog::None);
    EXPECT_EQ(a.tab_count(), c.tabs);
    EXPECT_EQ(a.front, c.tabs - 1);
    EXPECT_FALSE(a.path);
    EXPECT_FALSE(a.design.objects.empty());
    ASSERT_FALSE(a.toasts.empty());
    EXPECT_EQ(a.toasts.back().text, "Opened the sample \u201c" + title + "\u201d");
  }
}

TEST(TutorialsDialog, AnIndexPastTheEndShowsTheLastAndReturnCloses) {
  Harness h(1600, 1000, apptest::setup_done);
  open(h, 12);
  const dlg::Tutorial& last = dlg::tutorials().back();
  EXPECT_TRUE(node(last.title)->selected.value_or(false));
  EXPECT_NE(node(last.steps[0]), nullptr);
  EXPECT_NE(node("All samples"), nullptr);
  // Clicking by id goes to the row found inside the card, where a lookup by name alone could meet
  // a control outside it first.
  ui::access::request(node(dlg::tutorials()[0].title)->id, ui::access::Action::Click);
  h.frame();
  h.frame();
  EXPECT_EQ(h.app->forms.tutorial_index, 0u);
  EXPECT_NE(node(dlg::tutorials()[0].steps[0]), nullptr);
  app::platform::RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  EXPECT_EQ(h.app->forms.dialog, Dialog::None);
  EXPECT_EQ(h.app->forms.tutorial_index, 0u);
}

TEST(TutorialsDialog, AnUnknownSampleSaysItIsMissing) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.forms.dialog = Dialog::Tutorials;
  a.open_sample("no-such-sample");
  // The dialog closes even when the sample can't be found, and no tab is added; the toast carries
  // the failure.
  EXPECT_EQ(a.forms.dialog, Dialog::None);
  EXPECT_EQ(a.tab_count(), 1u);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "That sample is missing");
  EXPECT_TRUE(a.toasts.back().error);
}

}  // namespace
