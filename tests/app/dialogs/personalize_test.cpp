/*
 * Checks the dialog that makes one copy of a design per name by filling a field such as {name} in
 * its lettering. The helper tests cover splitting the names, building the token from the field
 * name and finding it in a design. The dialog tests then run a harness through opening, typing and
 * clicking. Laying out copies needs both a lettering that contains the token and at least one
 * name, so the order is field first, then names, then the button.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "app/io.hpp"
#include "ui/access.hpp"
#include "ui/icons.hpp"

namespace {

namespace dlg = app::dialogs;
using apptest::Harness;
using app::Dialog;

// Makes a design whose single object is a lettering with this text, which is what has_field()
// searches.
design::Design with_lettering(std::string text) {
  design::Design d;
  d.name = "Tag";
  design::Lettering l;
  l.text = std::move(text);
  d.add(design::Shape{design::Text{l}}, design::params::Style::SatinFill, 0);
  return d;
}

TEST(PersonalizeParts, NamesCountAndHints) {
  struct Case {
    const char* text;
    const char* caption;
  };
  // Lines are trimmed and blank ones dropped, so the third text, with four line breaks, still
  // gives two names. Only a count of one takes the singular.
  const Case cases[] = {{"", "0 names."}, {"Ava", "1 name."}, {"  Ava \n\n   \nBen\n", "2 names."}, {"  \n\t\n", "0 names."}};
  for (const Case& c : cases) {
    EXPECT_EQ(dlg::names_caption(app::io::names_of(c.text).size()), c.caption) << c.text;
  }
  EXPECT_EQ(app::io::names_of("  Ava \n\n   \nBen\n"), (std::vector<std::string>{"Ava", "Ben"}));
  // A missing field is reported before the names are considered, so three names make no difference
  // here. An empty hint means nothing is lacking.
  EXPECT_EQ(dlg::personalize_hint(false, 3), "Add lettering with the field first.");
  EXPECT_EQ(dlg::personalize_hint(true, 0), "Add some names first.");
  EXPECT_EQ(dlg::personalize_hint(true, 1), "");
}

TEST(PersonalizeParts, TheTokenAndTheFieldAreCaseSensitive) {
  EXPECT_EQ(dlg::field_token("name"), "{name}");
  // Braces are added without looking for existing ones, so a field name typed with braces gets a
  // doubled pair.
  EXPECT_EQ(dlg::field_token("{name}"), "{{name}}");
  const design::Design d = with_lettering("Hello {name}!");
  EXPECT_TRUE(dlg::has_field(d, "{name}"));
  EXPECT_FALSE(dlg::has_field(d, "{Name}"));
  EXPECT_FALSE(dlg::has_field(d, "{{name}}"));
  EXPECT_FALSE(dlg::has_field(apptest::named("Plain"), "{name}"));
}

void open(Harness& h) {
  h.app->forms.dialog = Dialog::Personalize;
  h.frame();
  h.frame();
}

const ui::access::Node* node(std::string_view name) { return ui::access::find(name); }

// The button's accessible name includes its icon glyph, so a lookup by the words alone would not
// match.
std::string grid_caption() { return ui::icons::label(ui::icons::glyph(0xE296), "Lay out as a grid"); }

TEST(PersonalizeDialog, TheNamesTakeTheKeyboardWhenItOpens) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  // The list is not empty by default, so the typed letter is checked against the earlier text.
  const std::string before = a.forms.names_text;
  open(h);
  EXPECT_FALSE(a.forms.just_opened);
  h.frame();  // the field is active once the card has been laid out
  // Typing goes straight into the list.
  app::platform::RawInput typed;
  app::platform::Event e;
  e.kind = app::platform::Event::Kind::Text;
  e.text.codepoint = 'Z';
  typed.events = {e};
  h.frame(typed);
  h.frame();
  EXPECT_NE(a.forms.names_text, before);
  EXPECT_NE(a.forms.names_text.find('Z'), std::string::npos);
  EXPECT_EQ(a.forms.field_name, "name");
}

TEST(PersonalizeDialog, WithoutTheFieldBothButtonsWaitAndReturnDoesNothing) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  // The lettering holds "{name}", which does not contain the doubled token, so the dialog must
  // treat the field as missing.
  a.set_design(with_lettering("{name}"));
  a.forms.field_name = "{name}";  // braces typed in: the token is "{{name}}"
  open(h);
  EXPECT_NE(node("No lettering contains {{name}} yet."), nullptr);
  EXPECT_NE(node("Add lettering with the field first."), nullptr);
  for (const std::string& b : {grid_caption(), std::string("One DST file per name\u2026")}) {
    ASSERT_NE(node(b), nullptr) << b;
    EXPECT_FALSE(node(b)->enabled) << b;
  }
  app::platform::RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  h.frame();
  EXPECT_EQ(a.forms.dialog, Dialog::Personalize);
  // One object and no toast show that Return neither laid out copies nor reported an error.
  EXPECT_EQ(a.design.objects.size(), 1u);
  EXPECT_TRUE(a.toasts.empty());
}

TEST(PersonalizeDialog, AddedLetteringThenTheDefaultFormLaysOutFourCopies) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  open(h);
  ASSERT_NE(node("Add a {name} lettering"), nullptr);
  h.click("Add a {name} lettering", 2);
  ASSERT_EQ(a.design.objects.size(), 1u);
  // This reference points into the object list, so it must not be used after the grid click below
  // changes that list.
  const design::EmbObject& o = a.design.objects[0];
  EXPECT_EQ(o.style, design::params::Style::SatinFill);
  EXPECT_EQ(o.shape.get_if<design::Text>()->lettering.text, "{name}");
  EXPECT_DOUBLE_EQ(o.shape.get_if<design::Text>()->lettering.height, 10.0);
  EXPECT_EQ(a.selection, std::vector<std::uint64_t>{o.id});
  EXPECT_EQ(a.forms.dialog, Dialog::Personalize);
  // Once the field exists there is nothing to add, so the button goes away.
  EXPECT_EQ(node("Add a {name} lettering"), nullptr);
  EXPECT_NE(node("4 names."), nullptr);
  // The names field holds the keyboard: Return there is a new line, so the
  // grid is asked for by its button.
  h.click(grid_caption(), 2);
  ASSERT_FALSE(a.toasts.empty());
  EXPECT_EQ(a.toasts.back().text, "Laid out 4 copies");
  // One lettering times four names gives four objects, so the original does not stay as a fifth.
  EXPECT_EQ(a.design.objects.size(), 4u);
  EXPECT_EQ(a.forms.dialog, Dialog::None);
}

}  // namespace
