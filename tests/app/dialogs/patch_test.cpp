/*
 * Checks the patch dialog at two levels: its helper functions called directly, and the dialog
 * driven through a harness by frames, clicks and the Return key. The template list puts the
 * built-in patches before the library's own, and an index into that joined list marks the chosen
 * entry. An edit is held apart as an optional template that takes precedence over the index until
 * an entry is clicked. Dialog tests set the form and library state first, then call open(), then
 * look widgets up by name among the laid-out nodes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/dialogs/parts.hpp"
#include "app/harness.hpp"
#include "production/presets.hpp"
#include "ui/access.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"

namespace {

namespace dlg = app::dialogs;
namespace fs = std::filesystem;
using apptest::Harness;
using app::Dialog;

const ui::access::Node* node(std::string_view name) { return ui::access::find(name); }

// Leaves everything but the dialog choice alone, so edits, names and template indexes set
// beforehand survive. Two frames are run because the first lays out nothing.
void open(Harness& h) {
  h.app->forms.dialog = Dialog::Patch;
  h.frame();
  h.frame();
}

// Only the name and the width vary, which is what the tests tell templates apart by. The closing
// false means not precut.
production::PatchTemplate own(std::string name, double width) {
  return {std::move(name), {}, width, 50, 3, false};
}

TEST(PatchParts, TheWorkingTemplateAndItsSaving) {
  production::Library lib;
  lib.patches = {own("Mine", 60)};
  const auto list = dlg::patch_list(lib);
  const std::size_t builtins = production::builtin_patches().size();
  ASSERT_EQ(list.size(), builtins + 1);
  EXPECT_EQ(list.back().name, "Mine");
  EXPECT_EQ(dlg::working_template(list, 99, std::nullopt).name, "Mine");  // clamped to the last
  // An edit in progress wins over the index, even a valid one such as 0.
  EXPECT_EQ(dlg::working_template(list, 0, own("Edited", 70)).name, "Edited");
  for (const char* name : {"", "   ", "\t \n"}) EXPECT_FALSE(dlg::template_name_ok(name)) << name;
  EXPECT_TRUE(dlg::template_name_ok(" a "));
  // A built-in name becomes an own template beside it; saving again replaces only the own one.
  const std::string round = production::builtin_patches()[0].name;
  // The name passed in is trimmed and replaces the template's own "x". The library then holds
  // "Mine" and this one at width 80, and the next call only changes that width to 90.
  dlg::keep_template(lib, own("x", 80), "  " + round + " ");
  dlg::keep_template(lib, own("y", 90), round);
  ASSERT_EQ(lib.patches.size(), 2u);
  EXPECT_EQ(lib.patches[1].name, round);
  EXPECT_DOUBLE_EQ(lib.patches[1].width, 90);
  EXPECT_EQ(dlg::patch_list(lib)[0], production::builtin_patches()[0]);
}

TEST(PatchParts, TheAppliqueIsOfferedForOneFilledShapeOnly) {
  design::Design d;
  const auto area = d.add(design::Shape{design::Area{}}, design::params::Style::Tatami, 0);
  const auto path = d.add(design::Shape{design::Shape::Path{}}, design::params::Style::Run, 0);
  const auto column = d.add(design::Shape{design::Shape::Column{}}, design::params::Style::Satin, 0);
  const auto text = d.add(design::Shape{design::Text{}}, design::params::Style::SatinFill, 0);
  const auto stitches = d.add(design::Shape{design::Shape::Stitches{}}, design::params::Style::Run, 0);
  struct Case {
    std::vector<std::uint64_t> selection;
    bool offered;
  };
  // One area alone qualifies. Adding a path to it is enough to withdraw the offer, and so is an
  // empty selection.
  const Case cases[] = {{{}, false},     {{area}, true},    {{area, path}, false}, {{path}, false},
                        {{column}, false}, {{text}, false}, {{stitches}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(dlg::applique_offered(d, c.selection), c.offered) << c.selection.size();
  }
}

TEST(PatchDialog, AnEditDeselectsTheEntryAndAClickBringsItBack) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  const production::PatchTemplate round = production::builtin_patches()[0];
  open(h);
  ASSERT_NE(node(round.name), nullptr);
  // The selected state is optional, so a node that reports none counts as not selected.
  EXPECT_TRUE(node(round.name)->selected.value_or(false));
  // Picking another shape starts an edit based on the chosen template, and from then on no longer
  // matches the entry in the list.
  h.click("Star", 2);
  ASSERT_TRUE(a.forms.patch_edit);
  EXPECT_EQ(a.forms.patch_edit->spec.kind, shapes::ShapeKind::Star);
  EXPECT_FALSE(node(round.name)->selected.value_or(false));
  // Choosing an entry drops the edit, so the index alone decides the template again.
  h.click(round.name, 2);
  EXPECT_FALSE(a.forms.patch_edit);
  EXPECT_TRUE(node(round.name)->selected.value_or(false));
  EXPECT_EQ(a.forms.patch_template, 0u);
}

TEST(PatchDialog, SaveAsTemplateWaitsForANameAndSaysWhenTheLibraryFails) {
  struct Case {
    bool writable;
    const char* toast;
  };
  const Case cases[] = {{true, "Template saved"}, {false, "Couldn't save the library: "}};
  for (const Case& c : cases) {
    Harness h(1600, 1000, apptest::setup_done);
    app::App& a = *h.app;
    // Spaces alone are no name, so the button must be present but disabled.
    a.style_name = "   ";
    open(h);
    ASSERT_NE(node("Save as template"), nullptr);
    EXPECT_FALSE(node("Save as template")->enabled);
    a.style_name = " Badge ";
    if (!c.writable) {
      // A folder where the file goes: the library cannot be written.
      fs::remove(h.data.path / "library.json");
      // Opening a directory as a file for writing fails, which forces the error path without
      // touching permissions.
      fs::create_directory(h.data.path / "library.json");
    }
    h.frame();
    h.click("Save as template", 2);
    // The template is kept in memory in both cases. A failed write changes the toast, not the
    // list, and the name field is emptied either way.
    ASSERT_EQ(a.library.patches.size(), 1u);
    EXPECT_EQ(a.library.patches[0].name, "Badge");
    EXPECT_TRUE(a.style_name.empty());
    ASSERT_FALSE(a.toasts.empty());
    // Only the start is compared, since the failure text goes on after the colon.
    EXPECT_TRUE(a.toasts.back().text.starts_with(c.toast)) << a.toasts.back().text;
    EXPECT_EQ(a.toasts.back().error, !c.writable);
    EXPECT_EQ(a.forms.dialog, Dialog::Patch);
    EXPECT_NE(node("Badge"), nullptr);
  }
}

TEST(PatchDialog, ReturnAddsThePatchBaseFirstInOneUndoStep) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  // Starts from an empty design, so the two objects counted below are the patch's own.
  a.design.objects.clear();
  open(h);
  a.fit_pending = false;
  app::platform::RawInput ret;
  ret.press(app::platform::KEY_ENTER);
  h.frame(ret);
  h.frame();
  EXPECT_EQ(a.forms.dialog, Dialog::None);
  ASSERT_EQ(a.design.objects.size(), 2u);
  // The selection follows the sewing order: the applique base first, then the object after it.
  EXPECT_EQ(a.selection, (std::vector<std::uint64_t>{a.design.objects[0].id, a.design.objects[1].id}));
  EXPECT_EQ(a.design.objects[0].style, design::params::Style::Applique);
  EXPECT_TRUE(a.unsaved);
  EXPECT_EQ(a.toasts.back().text, "Patch added. Put decoration between the base and the border in the sequence.");
  // A single undo must take both objects away. If they were added as separate steps, one would
  // remain.
  ASSERT_TRUE(a.history.undo(a.design));
  EXPECT_TRUE(a.design.objects.empty());
}

TEST(PatchDialog, TheSelectedShapeBecomesAnApplique) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.design.objects.clear();
  const auto id = a.design.add(design::Shape{design::Area{}}, design::params::Style::Tatami, 0);
  a.selection = {id};
  a.forms.patch_edit = own("Loose", 60);  // not precut
  // The shape starts as precut and the template is not, so the false checked below can only come
  // from the template.
  a.design.find(id)->params.applique.precut = true;
  open(h);
  h.click("Make the selected shape an applique", 2);
  EXPECT_EQ(a.forms.dialog, Dialog::None);
  EXPECT_EQ(a.design.objects.size(), 1u);
  EXPECT_EQ(a.design.objects[0].style, design::params::Style::Applique);
  EXPECT_FALSE(a.design.objects[0].params.applique.precut);
  EXPECT_TRUE(a.unsaved);
}

TEST(PatchDialog, InchesAndARemovedLastTemplate) {
  Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.library.units = production::Units::Inches;
  // 76.2 mm is exactly 3 inches (3 × 25.4), so the text has no rounding to hide a wrong
  // conversion.
  a.library.patches = {own("First", 40), own("Wide", 76.2)};
  const std::size_t builtins = production::builtin_patches().size();
  // Own templates follow the built-in ones: "First" is at index builtins and "Wide" at builtins +
  // 1.
  a.forms.patch_template = builtins + 1;
  open(h);
  // The width field holds the template's millimetres and shows them in inches.
  const auto width = std::ranges::find_if(ui::access::nodes(), [](const ui::access::Node& n) {
    return n.name == "Width" && n.numeric.has_value();
  });
  ASSERT_NE(width, ui::access::nodes().end());
  EXPECT_DOUBLE_EQ(*width->numeric, 76.2);
  const ui::widgets::Param length{std::nullopt, {30, 200}, {10, 500}, "Width", "", 0.5, std::nullopt,
                                  ui::widgets::Unit::Length};
  EXPECT_EQ(ui::widgets::field_text(76.2, length, true, false), "3.000 in");
  // The library drops the chosen last template: the new last entry is chosen.
  a.library.patches.pop_back();
  h.frame();
  // With "Wide" gone the index is one past the end, and the next frame moves it back to "First".
  EXPECT_EQ(a.forms.patch_template, builtins);
  EXPECT_TRUE(node("First")->selected.value_or(false));
}

}  // namespace
