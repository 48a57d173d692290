// The menu model: enabled rules, marks, labels and key hints, and the
// automation queries that walk it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/harness.hpp"
#include "app/menu.hpp"

namespace {

using apptest::Harness;
using apptest::setup_done;
namespace menu = app::menu;

// The first item titled so in the bar, as automation sees it.
menu::Found found(const app::App& a, std::string_view title, bool text_focus = false) {
  // Returns a copy of the entry, so the result outlives the list walked here. Menu titles and
  // notes are in that list too, so they can be found the same way as items.
  for (menu::Found& f : menu::all_items(a.menu_model(text_focus))) {
    if (f.title == title) return f;
  }
  // ADD_FAILURE does not stop the test. It is what keeps a misspelt title from passing as a
  // disabled item, since the value returned next is only a default one.
  ADD_FAILURE() << "no item " << title;
  return {};
}
// Builds the model afresh on each call, so a test can change the app between two calls and see the
// new rule. It asks without text focus; tests that need focus call found directly.
bool enabled(const app::App& a, std::string_view title) { return found(a, title).enabled; }

// The entries of a submenu found anywhere in the model.
const menu::Entries* submenu(const menu::Entries& entries, std::string_view title) {
  // Depth first: a submenu's own title is compared before its entries are searched, and a whole
  // branch is searched before the next sibling. The pointer returned points into the entries
  // passed in, so these must outlive it.
  for (const menu::Entry& e : entries) {
    if (const auto* s = std::get_if<menu::Submenu>(&e.v)) {
      if (s->title == title) return &s->entries;
      if (const auto* inner = submenu(s->entries, title)) return inner;
    }
  }
  return nullptr;
}
// Searches inside each menu and does not compare the menus' own titles. Callers that keep the
// pointer hold the model in a local variable, because the result dies with it.
const menu::Entries* submenu(const menu::Model& model, std::string_view title) {
  for (const menu::Menu& m : model) {
    if (const auto* s = submenu(m.entries, title)) return s;
  }
  return nullptr;
}

// Item labels and note texts in order, notes in brackets.
std::vector<std::string> texts(const menu::Entries& entries) {
  // Does not go down into submenus, and leaves them and the separators out, so a test can compare
  // one level of a menu as a plain list.
  std::vector<std::string> out;
  for (const menu::Entry& e : entries) {
    if (const auto* i = std::get_if<menu::Item>(&e.v)) out.push_back(i->label);
    if (const auto* n = std::get_if<menu::Note>(&e.v)) out.push_back("[" + n->text + "]");
  }
  return out;
}

// Adds tabs beside the one a harness starts with, hence the callers' count minus one. Each takes
// the next tab id so that no two share one; the front tab stays as it was.
void add_tabs(app::App& a, std::size_t others) {
  for (std::size_t i = 0; i < others; ++i) a.docs.push_back(app::Doc::fresh(a.next_tab_id++));
}

// The paths have no nodes, which is enough for rules that count the selection. The ids come back
// in the order of adding, ready to be used as the selection.
std::vector<std::uint64_t> add_runs(app::App& a, std::size_t n) {
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(a.design.add({design::Shape::Path{}}, design::params::Style::Run, 0));
  return ids;
}

// Next and Previous need a second tab but stay enabled at both ends of the row, while the Move
// commands stop there. With three tabs and the last in front (index 2), Next design is enabled and
// Move tab right is not.
TEST(MenuModel, TabCommandsFollowTheTabsAndTheFront) {
  const struct {
    std::size_t tabs, front;
    bool next, previous, left, right;
  } cases[] = {
      {1, 0, false, false, false, false},
      {3, 2, true, true, true, false},
      {3, 0, true, true, false, true},
      {3, 1, true, true, true, true},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    add_tabs(a, c.tabs - 1);
    // Set after the tabs are added, so that the index names a tab that exists.
    a.front = c.front;
    EXPECT_EQ(enabled(a, "Next design"), c.next) << c.tabs << " " << c.front;
    EXPECT_EQ(enabled(a, "Previous design"), c.previous) << c.tabs << " " << c.front;
    EXPECT_EQ(enabled(a, "Move tab left"), c.left) << c.tabs << " " << c.front;
    EXPECT_EQ(enabled(a, "Move tab right"), c.right) << c.tabs << " " << c.front;
  }
}

// The rows sit on either side of each threshold: Offset needs one object, Group and Union two,
// Space evenly three. Break apart wants exactly one, and is disabled again at two.
TEST(MenuModel, SelectionCountsEnableTheObjectCommands) {
  const struct {
    std::size_t selected;
    bool group, union_, break_apart, space, offset;
    const char* align_note;
  } cases[] = {
      {0, false, false, false, false, false, "To each other"},
      {1, false, false, true, false, true, "To the hoop centre"},
      {2, true, true, false, false, true, "To each other"},
      {3, true, true, false, true, true, "To each other"},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    a.selection = add_runs(a, c.selected);
    EXPECT_EQ(enabled(a, "Group"), c.group) << c.selected;
    EXPECT_EQ(enabled(a, "Union"), c.union_) << c.selected;
    EXPECT_EQ(enabled(a, "Break apart"), c.break_apart) << c.selected;
    EXPECT_EQ(enabled(a, "Space evenly across"), c.space) << c.selected;
    EXPECT_EQ(enabled(a, "Offset (grow or shrink)\u2026"), c.offset) << c.selected;
    // Held in a variable because align points into it.
    const auto model = a.menu_model(false);
    const auto* align = submenu(model, "Align");
    ASSERT_NE(align, nullptr);
    // The note comes first in the submenu and names what the objects line up with. A single object
    // has no other to align to, so the hoop centre takes over.
    EXPECT_EQ(texts(*align).front(), std::string("[") + c.align_note + "]");
  }
}

// Checks the list twice, straight from convert_entries and through the Convert submenu, so the two
// cannot drift apart.
TEST(MenuModel, ConvertEntriesFollowTheSelectedShape) {
  // Only the closed flag differs between the two path cases, and it alone decides whether a filled
  // shape or a satin column is offered.
  auto path = [](bool closed) {
    design::Shape::Path p;
    p.closed = closed;
    return design::Shape{p};
  };
  const std::vector<std::string> select_one{"[Select one object]"};
  const struct {
    const char* what;
    std::optional<design::Shape> shape;
    bool hand_edits;
    std::vector<std::string> want;
  } cases[] = {
      {"nothing", std::nullopt, false, select_one},
      {"closed path", path(true), false, {"To a filled shape", "To plain stitches"}},
      {"open path", path(false), false, {"To a satin column with editable edges", "To plain stitches"}},
      {"fill", design::Shape{design::Shape::Area{}}, false, {"To run outlines", "To satin borders", "To plain stitches"}},
      {"column", design::Shape{design::Shape::Column{}}, false, {"To a filled shape", "To plain stitches"}},
      {"lettering", design::Shape{design::Shape::Text{}}, false, {"To separate letter shapes", "To plain stitches"}},
      {"stitches", design::Shape{design::Shape::Stitches{}}, false, {"[Already plain stitches]"}},
      {"hand edits", path(true), true, {"To a filled shape", "To plain stitches (keeps hand edits)"}},
  };
  for (const auto& c : cases) {
    Harness h(1600, 1000, setup_done);
    app::App& a = *h.app;
    if (c.shape) {
      const auto id = a.design.add(*c.shape, design::params::Style::Run, 0);
      // An empty list is enough: the label changes because hand edits are present, whatever they
      // hold.
      if (c.hand_edits) a.design.find(id)->manual = std::vector<design::ManualStitch>{};
      a.selection = {id};
    }
    EXPECT_EQ(texts(a.convert_entries()), c.want) << c.what;
    const auto model = a.menu_model(false);
    const auto* convert = submenu(model, "Convert");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(texts(*convert), c.want) << c.what;
  }
  // Two objects, or an id that names no object, offer nothing to convert.
  Harness h(1600, 1000, setup_done);
  h.app->selection = add_runs(*h.app, 2);
  EXPECT_EQ(texts(h.app->convert_entries()), select_one);
  h.app->selection = {999};
  EXPECT_EQ(texts(h.app->convert_entries()), select_one);
}

TEST(MenuModel, AnOpenDialogBlocksAllButTheTextEditingItems) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // Three objects and a recent file enable commands that would otherwise be disabled for want of
  // them, so that it is the dialog that greys them out below.
  a.selection = add_runs(a, 3);
  a.library.recent = {"/tmp/a.vlm"};
  const menu::Tag text_editing[] = {menu::Tag::Undo, menu::Tag::Redo,  menu::Tag::Cut,
                                    menu::Tag::Copy, menu::Tag::Paste, menu::Tag::SelectAll};
  a.forms.dialog = app::Dialog::Export;
  for (bool focus : {false, true}) {
    std::size_t kept = 0, items = 0;
    for (const menu::Found& f : menu::all_items(a.menu_model(focus))) {
      // Entries that carry no command are passed over, as the rule concerns commands.
      if (!f.cmd) continue;
      ++items;
      const bool editing = std::ranges::find(text_editing, f.cmd.tag) != std::end(text_editing);
      // Even the text editing items need a focused text field while a dialog is open; without
      // focus they are disabled like the rest.
      EXPECT_EQ(f.enabled, editing && focus) << f.title << " focus " << focus;
      kept += f.enabled;
    }
    // A floor on the number of commands seen, so that the loop cannot pass by walking an empty or
    // much shortened model.
    EXPECT_GT(items, 80u);
    // With focus, as many items stay enabled as text_editing has tags.
    EXPECT_EQ(kept, focus ? 6u : 0u);
  }
  // Notes and separators are left as they are.
  const auto model = a.menu_model(false);
  EXPECT_EQ(texts(*submenu(model, "Align")).front(), "[To each other]");
  a.forms.dialog = app::Dialog::None;
  // The first model was built with the dialog open and the second with it closed: a dialog
  // disables items but does not add or drop menus.
  EXPECT_EQ(model.size(), a.menu_model(false).size());
  EXPECT_TRUE(enabled(a, "Duplicate"));
}

TEST(MenuModel, TitlesAndLabelsNameTheState) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  a.tk.zoom = 1.2f;
  a.library.appearance = production::Appearance::Dark;
  // A snapshot at zoom 1.2. The changes of zoom below do not reach it, while found and enabled
  // build a new model on each call and do see them.
  const auto model = a.menu_model(false);
  EXPECT_NE(submenu(model, "Interface size (120%)"), nullptr);
  const auto* appearance = submenu(model, "Appearance (dark)");
  ASSERT_NE(appearance, nullptr);
  EXPECT_TRUE(found(a, "Dark").ticked);
  EXPECT_FALSE(found(a, "Light").ticked);
  EXPECT_TRUE(enabled(a, "Actual size"));
  a.tk.zoom = 1.0f;
  // Actual size has nothing to do at a zoom of 1, and Larger is disabled at 1.6.
  EXPECT_FALSE(enabled(a, "Actual size"));
  a.tk.zoom = 1.6f;
  EXPECT_FALSE(enabled(a, "Larger"));
  // Every label that opens a dialog or asks for a file ends in one ellipsis character.
  for (const menu::Found& f : menu::all_items(model)) {
    EXPECT_EQ(f.title.find("..."), std::string::npos) << f.title;
  }
  // Pins the number of labels with an ellipsis, so adding or removing such a label means changing
  // this count.
  EXPECT_EQ(std::ranges::count_if(menu::all_items(model), [](const menu::Found& f) { return f.title.ends_with("\u2026"); }),
            20);
}

// The odd paths are the point. The root has no last component and is shown whole, a trailing slash
// or "." is dropped, and a path ending in ".." is kept whole. The byte e9 is not valid UTF-8 there
// and becomes the replacement character, ef bf bd.
TEST(MenuModel, RecentLabelsAreTheLastComponent) {
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/tmp/designs/cap.vlm", "cap.vlm"},
      {"/", "/"},
      {"/tmp/designs/", "designs"},
      {"designs/..", "designs/.."},
      {"designs/.", "designs"},
      {"/tmp/caf\xe9.vlm", "caf\xef\xbf\xbd.vlm"},
  };
  for (const auto& c : cases) EXPECT_EQ(menu::recent_label(c.path), c.label) << c.path;
}

// Clear menu is listed in both states and is only disabled when there is nothing to clear; the
// note stands in for the missing files.
TEST(MenuModel, RecentFilesAndTheirEmptyState) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto empty = a.menu_model(false);
  EXPECT_EQ(texts(*submenu(empty, "Open recent")), (std::vector<std::string>{"[No recent designs]", "Clear menu"}));
  EXPECT_FALSE(enabled(a, "Clear menu"));
  a.library.recent = {"/tmp/designs/cap.vlm", "/"};
  const auto model = a.menu_model(false);
  EXPECT_EQ(texts(*submenu(model, "Open recent")), (std::vector<std::string>{"cap.vlm", "/", "Clear menu"}));
  // The label "/" belongs to the second recent file, index 1, and the command carries that index
  // in its last field.
  const menu::Cmd second{menu::Tag::OpenRecent, 0, 1};
  EXPECT_EQ(found(a, "/").cmd, second);
  EXPECT_TRUE(enabled(a, "Clear menu"));
}

TEST(MenuModel, TheArtworkEntryIsAbsentWithoutABackdrop) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  // Rebuilds the model on each call and returns copied strings, so nothing refers to the local
  // model after it is gone.
  auto workspace = [&] {
    const auto model = a.menu_model(false);
    return texts(*submenu(model, "Workspace"));
  };
  EXPECT_EQ(std::ranges::count(workspace(), "Artwork"), 0);
  a.design.backdrop = design::Backdrop{};
  // A hidden backdrop separates two rules: the entry is there because a backdrop exists, and its
  // tick follows visible.
  a.design.backdrop->visible = false;
  EXPECT_EQ(std::ranges::count(workspace(), "Artwork"), 1);
  EXPECT_FALSE(found(a, "Artwork").ticked);
  EXPECT_TRUE(found(a, "Wooden hoop").enabled);
}

// Modifiers are written in a fixed order, Shift before Ctrl, and the minus key shows the real
// minus sign U+2212, not a hyphen.
TEST(MenuModel, KeyTextsNameLinuxKeys) {
  Harness h(1600, 1000, setup_done);
  std::map<std::string, std::string> keys;
  // A std::function because the lambda calls itself by name, which a lambda held in an auto
  // variable cannot do.
  std::function<void(const menu::Entries&)> walk = [&](const menu::Entries& es) {
    for (const menu::Entry& e : es) {
      if (const auto* i = std::get_if<menu::Item>(&e.v)) keys[i->label] = menu::key_text(i->keys);
      if (const auto* s = std::get_if<menu::Submenu>(&e.v)) walk(s->entries);
    }
  };
  for (const menu::Menu& m : h.app->menu_model(false)) walk(m.entries);
  const std::pair<const char*, const char*> cases[] = {
      {"New design", "Ctrl+N"},   {"Save as\u2026", "Shift+Ctrl+S"}, {"Smaller", "Ctrl+\u2212"},
      {"Quit", "Ctrl+Q"},         {"Next design", "Ctrl+Tab"},       {"Delete", "Delete"},
      {"Fit the design", "Shift+1"}, {"Previous view", "Ctrl+["},    {"Open a sample\u2026", ""},
  };
  for (const auto& [label, text] : cases) EXPECT_EQ(keys[label], text) << label;
}

TEST(MenuModel, UndoAndRedoFollowTheHistoryOrTextFocus) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  EXPECT_FALSE(enabled(a, "Undo"));
  EXPECT_FALSE(enabled(a, "Redo"));
  // With a text field focused, Undo and Paste are enabled although the history is empty. Duplicate
  // acts on objects, none of which is selected, so focus does not help it.
  EXPECT_TRUE(found(a, "Undo", true).enabled);
  EXPECT_TRUE(found(a, "Paste", true).enabled);
  EXPECT_FALSE(found(a, "Duplicate", true).enabled);
  // The dirty flag alone, an edit not yet recorded, is enough to enable Undo.
  a.history.dirty = true;
  EXPECT_TRUE(enabled(a, "Undo"));
  a.history.dirty = false;
  a.history.redo_stack.push_back(a.design);
  EXPECT_TRUE(enabled(a, "Redo"));
  a.history.dirty = true;  // a pending edit ends what could be redone
  EXPECT_FALSE(enabled(a, "Redo"));
}

TEST(MenuQueries, WalkEntriesBeforeTheirTitleAndNotesAsItems) {
  Harness h(1600, 1000, setup_done);
  const auto all = menu::all_items(h.app->menu_model(false));
  // The position of a title in walk order; a title that is not there gives the size of the list.
  auto at = [&](std::string_view t) {
    return std::ranges::find(all, t, &menu::Found::title) - all.begin();
  };
  EXPECT_EQ(all.front().title, "New design");
  // Help is last because a menu's title follows its entries, and for the same reason the first
  // entry is an item of the File menu and not "File".
  EXPECT_EQ(all.back().title, "Help");
  EXPECT_LT(at("No recent designs"), at("Clear menu"));
  EXPECT_LT(at("Clear menu"), at("Open recent"));
  EXPECT_LT(at("Quit"), at("File"));
  EXPECT_LT(at("File"), at("Undo"));
  EXPECT_FALSE(all[static_cast<std::size_t>(at("No recent designs"))].enabled);
  EXPECT_TRUE(std::ranges::none_of(all, [](const menu::Found& f) { return f.title.empty(); }));
}

TEST(MenuQueries, PickingPutsTheCommandOnThePickListOrSaysWhyNot) {
  Harness h(1600, 1000, setup_done);
  app::App& a = *h.app;
  const auto model = a.menu_model(false);
  // The pick list is reached without an App, so picks may be left from an earlier test; this
  // empties it before anything is counted.
  menu::take_picks();
  const auto undo = menu::pick_menu_item(model, "Undo");
  ASSERT_FALSE(undo);
  EXPECT_EQ(undo.error(), "the menu item \"Undo\" is greyed out");
  const auto nothing = menu::pick_menu_item(model, "Nothing");
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().starts_with(
      "no menu item \"Nothing\" (the menus have [\"New design\", \"Open design\u2026\", \"No recent designs\", \"Clear menu\", "
      "\"Open recent\", \"Open a sample\u2026\","))
      << nothing.error();
  // The message lists the titles in walk order, so it ends with the title of the last menu.
  EXPECT_TRUE(nothing.error().ends_with("\"Check for updates\u2026\", \"Help\"])")) << nothing.error();
  EXPECT_FALSE(menu::pick_menu_item(model, "No recent designs"));
  // The three refused picks left nothing on the list.
  EXPECT_TRUE(menu::take_picks().empty());
  // Titles of menus pick nothing; items queue their command in pick order.
  EXPECT_TRUE(menu::pick_menu_item(model, "View"));
  EXPECT_TRUE(menu::pick_menu_item(model, "Dark"));
  EXPECT_TRUE(menu::pick_menu_item(model, "Thread shading"));
  const std::vector<menu::Cmd> want{{menu::Tag::Appearance, 2, std::nullopt}, {menu::Tag::ToggleView, 1, std::nullopt}};
  // Taking the picks also empties the list, as the next line shows.
  EXPECT_EQ(menu::take_picks(), want);
  EXPECT_TRUE(menu::take_picks().empty());
  // Picking only queues the command, and the model is a snapshot, so the tick is still as it was
  // when the model was built. An unknown title gives no value, which is distinct from false.
  EXPECT_EQ(menu::menu_item(model, "Thread shading"), true);
  EXPECT_EQ(menu::menu_item(model, "Density map"), false);
  EXPECT_EQ(menu::menu_item(model, "Nothing"), std::nullopt);
  EXPECT_EQ(menu::menu_item_enabled(model, "Undo"), false);
  EXPECT_EQ(menu::menu_item_enabled(model, "Nothing"), std::nullopt);
}

}  // namespace
