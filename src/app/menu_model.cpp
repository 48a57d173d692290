// The menu model: every menu, entry, enabled rule, mark, label and key hint of
// the menu bar, built from the application state; and the automation queries
// that walk it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/app.hpp"
#include "app/layout.hpp"
#include "app/rules.hpp"
#include "app/workflow/controls.hpp"
#include "text/utf8.hpp"

namespace app {
namespace menu {
namespace {

// Picks waiting for the raw input hook, in pick order.
thread_local std::vector<Cmd> g_picked;

}  // namespace

// The modifier text is fixed here and the key is appended as it stands: the kind ShiftCmd with "S"
// gives "Shift+Ctrl+S".
std::string key_text(const Keys& keys) {
  switch (keys.kind) {
    case Keys::Kind::None: return {};
    case Keys::Kind::Cmd: return "Ctrl+" + std::string(keys.key);
    case Keys::Kind::ShiftCmd: return "Shift+Ctrl+" + std::string(keys.key);
    case Keys::Kind::Text: return std::string(keys.key);
  }
  // Reached only if the kind holds a value outside the enum; without it such a value would run off
  // the end of the function.
  return {};
}

// "/d/rose.dst" gives "rose.dst", while "/", "." and "a/.." name no file and are shown whole.
std::string recent_label(std::string_view path) {
  // The last component that names something; "." components say nothing.
  const std::filesystem::path p{std::string(path)};
  std::filesystem::path last;
  for (const auto& part : p) {
    // A trailing slash yields an empty last component, so "/d/rose/" still ends at "rose". A "."
    // is skipped only after something else was found, which makes "a/." give "a" but leaves "."
    // itself to be rejected below.
    if (part.empty() || (part == "." && !last.empty())) continue;
    last = part;
  }
  // The root directory is a component of its own, so for "/" the last one found is the root and
  // not a name.
  const bool named = !last.empty() && last != "." && last != ".." && !last.has_root_directory();
  return text::utf8::lossy(named ? last.string() : std::string(path));
}

// Runs over a finished model and replaces the enabled flags the menu rules have set, so it has to
// come after them.
void block(Entries& entries, bool keep) {
  for (Entry& e : entries) {
    if (auto* item = std::get_if<Item>(&e.v)) {
      switch (item->cmd.tag) {
        case Tag::Undo:
        case Tag::Redo:
        case Tag::Cut:
        case Tag::Copy:
        case Tag::Paste:
        // The flag is assigned, not combined with the old one. That agrees with the edit menu,
        // where text focus, passed here as keep, already enables these six.
        case Tag::SelectAll: item->enabled = keep; break;
        default: item->enabled = false;
      }
    } else if (auto* sub = std::get_if<Submenu>(&e.v)) {
      // A submenu has no enabled flag of its own; it can still be opened, and only its items turn
      // grey.
      block(sub->entries, keep);
    }
  }
}

namespace {

// Flattens the tree depth first. For "Open recent" the recent files and "Clear menu" come out
// first and the submenu's title after them, so in a search by title an inner entry wins over an
// equal title around it.
void walk(const Entries& entries, std::vector<Found>& out) {
  for (const Entry& e : entries) {
    if (const auto* item = std::get_if<Item>(&e.v)) {
      // The on flag counts only together with a mark kind; an item without a mark is reported as
      // not ticked.
      out.push_back({item->label, item->enabled, item->mark.kind != Mark::Kind::None && item->mark.on, item->cmd});
    } else if (const auto* sub = std::get_if<Submenu>(&e.v)) {
      walk(sub->entries, out);
      out.push_back({sub->title, true, false, {}});
    } else if (const auto* note = std::get_if<Note>(&e.v)) {
      // A note is an item that cannot be chosen.
      out.push_back({note->text, false, false, {}});
    }
  }
}

// The list is a temporary that lives until the loop ends, so the match can be moved out of it
// instead of copied.
std::optional<Found> first_titled(const Model& model, std::string_view title) {
  for (Found& f : all_items(model)) {
    if (f.title == title) return std::move(f);
  }
  return std::nullopt;
}

}  // namespace

std::vector<Found> all_items(const Model& model) {
  std::vector<Found> out;
  for (const Menu& m : model) {
    walk(m.entries, out);
    out.push_back({std::string(m.title), true, false, {}});
  }
  return out;
}

// The first entry with the title decides. If it is greyed out the pick fails, even when a later
// entry with the same title is enabled.
std::expected<void, std::string> pick_menu_item(const Model& model, std::string_view title) {
  const std::vector<Found> all = all_items(model);
  for (const Found& f : all) {
    if (f.title != title) continue;
    if (!f.enabled) return std::unexpected("the menu item " + workflow::quoted(title) + " is greyed out");
    // A menu or submenu title carries no command: picking it succeeds but puts nothing on the
    // list.
    if (f.cmd) g_picked.push_back(f.cmd);
    return {};
  }
  // The error lists the titles in walk order, greyed ones included, so the caller can see what the
  // menus held at that moment.
  std::string titles;
  for (const Found& f : all) {
    if (f.title.empty()) continue;
    titles += (titles.empty() ? "" : ", ") + workflow::quoted(f.title);
  }
  return std::unexpected("no menu item " + workflow::quoted(title) + " (the menus have [" + titles + "])");
}

// Menu and submenu titles answer true here and notes answer false; an empty result means that no
// entry has the title.
std::optional<bool> menu_item_enabled(const Model& model, std::string_view title) {
  if (auto f = first_titled(model, title)) return f->enabled;
  return std::nullopt;
}

// False covers both an unticked entry and one that can have no tick at all.
std::optional<bool> menu_item(const Model& model, std::string_view title) {
  if (auto f = first_titled(model, title)) return f->ticked;
  return std::nullopt;
}

// The exchange leaves the list empty, so each pick is delivered once. The list is per thread:
// picks have to be taken on the thread that made them.
std::vector<Cmd> take_picks() { return std::exchange(g_picked, {}); }

}  // namespace menu

namespace {

using menu::Cmd;
using menu::Entries;
using menu::Entry;
using menu::Item;
using menu::Keys;
using menu::Mark;
using menu::Tag;

// Within this of 1 the interface is at its actual size.
constexpr float ACTUAL_SIZE_TOLERANCE = 0.001f;

// Keys keeps only a view of the text, so these three helpers need strings that outlive the model,
// such as literals.
constexpr Keys ctrl(std::string_view key) { return {Keys::Kind::Cmd, key}; }
constexpr Keys shift_ctrl(std::string_view key) { return {Keys::Kind::ShiftCmd, key}; }
constexpr Keys hint(std::string_view text) { return {Keys::Kind::Text, text}; }

// The list index stays empty; a command that needs one, such as OpenRecent, is built directly.
Cmd cmd(Tag tag, std::uint8_t sub = 0) { return {tag, sub, std::nullopt}; }

Entry item(std::string label, Cmd c, bool enabled = true, Keys keys = {}) {
  return {Item{keys, std::move(label), c, {}, enabled}};
}
// The view setting travels as the sub-kind of one shared command, ToggleView. The tick shows the
// state at the time of building; clicking does not change it here.
Entry check(std::string label, menu::View k, bool ticked) {
  return {Item{{}, std::move(label), cmd(Tag::ToggleView, static_cast<std::uint8_t>(k)), {Mark::Kind::Check, ticked}, true}};
}
// The caller decides which entry is chosen; nothing here makes sure that a group has just one.
Entry radio(std::string label, Cmd c, bool chosen) { return {Item{{}, std::move(label), c, {Mark::Kind::Radio, chosen}, true}}; }
Entry submenu(std::string title, Entries entries) { return {menu::Submenu{std::move(title), std::move(entries)}}; }
Entry separator() { return {menu::Separator{}}; }
Entry note(std::string text) { return {menu::Note{std::move(text)}}; }

// What the rules read of the application.
struct Facts {
  // Built by position in menu_model, where three neighbouring members have the same type: a
  // changed order would compile and give wrong enabled rules.
  std::size_t selected = 0;
  std::size_t tabs = 1;
  std::size_t front = 0;
  bool text_focus = false;
};

// An empty list still shows "Clear menu", greyed out, below a note, so the submenu is never blank.
Entries recent_entries(const production::Library& library) {
  Entries out;
  if (library.recent.empty()) {
    out.push_back(note("No recent designs"));
    out.push_back(separator());
    out.push_back(item("Clear menu", cmd(Tag::ClearRecent), false));
    return out;
  }
  // Two more for the separator and "Clear menu".
  out.reserve(library.recent.size() + 2);
  for (std::size_t i = 0; i < library.recent.size(); ++i) {
    // The command carries the position in library.recent, not the path, so it means the right file
    // only as long as that list keeps its order.
    out.push_back(item(menu::recent_label(library.recent[i]), {Tag::OpenRecent, 0, i}));
  }
  out.push_back(separator());
  out.push_back(item("Clear menu", cmd(Tag::ClearRecent)));
  return out;
}

// Moving a tab depends on its zero-based position: with 3 tabs and the first in front, left is off
// and right is on (0 + 1 < 3); with the last in front, right is off (2 + 1 < 3 fails). Adding to
// front instead of subtracting from the count avoids unsigned wraparound.
Entries file_menu(const App& app, const Facts& f) {
  const bool several = f.tabs > 1;
  return {
      item("New design", cmd(Tag::NewDesign), true, ctrl("N")),
      item("Open design\u2026", cmd(Tag::OpenDesign), true, ctrl("O")),
      submenu("Open recent", recent_entries(app.library)),
      item("Open a sample\u2026", cmd(Tag::OpenSample)),
      item("Close design", cmd(Tag::CloseDesign), true, ctrl("W")),
      submenu("Tabs",
              {
                  item("Next design", cmd(Tag::NextDesign), several, hint("Ctrl+Tab")),
                  item("Previous design", cmd(Tag::PreviousDesign), several, hint("Ctrl+Shift+Tab")),
                  separator(),
                  item("Move tab left", cmd(Tag::MoveTabLeft), f.front > 0),
                  item("Move tab right", cmd(Tag::MoveTabRight), f.front + 1 < f.tabs),
              }),
      item("Save", cmd(Tag::Save), true, ctrl("S")),
      item("Save as\u2026", cmd(Tag::SaveAs), true, shift_ctrl("S")),
      separator(),
      item("Import artwork (image or SVG)\u2026", cmd(Tag::ImportArtwork), true, ctrl("I")),
      item("Import stitch file to edit\u2026", cmd(Tag::ImportStitchFile)),
      separator(),
      item("Export for machine\u2026", cmd(Tag::ExportForMachine), true, ctrl("E")),
      item("Print worksheet\u2026", cmd(Tag::PrintWorksheet), true, ctrl("P")),
      item("Export cutting lines (SVG)\u2026", cmd(Tag::ExportCutLines)),
      item("Export preview image\u2026", cmd(Tag::ExportPreview)),
      // The in-window bar is the only bar here, so Quit lives in File.
      separator(),
      item("Quit", cmd(Tag::Quit), true, ctrl("Q")),
  };
}

// The copied objects, when there are any to paste.
bool clip_holds_objects(const App&) {
  // The clipboard of objects is not part of this build yet: nothing to paste.
  return false;
}

Entries edit_menu(const App& app, const Facts& f) {
  // A dirty history offers Undo even with an empty undo stack, and withholds Redo even when the
  // redo stack has entries.
  const history::History& h = app.history;
  // Text focus enables Undo, Redo, Cut, Copy and Paste whatever the selection or history says.
  // Duplicate, Delete, Group and Ungroup look at the selection alone.
  const bool any = f.selected >= 1;
  return {
      item("Undo", cmd(Tag::Undo), h.dirty || !h.undo_stack.empty() || f.text_focus, ctrl("Z")),
      item("Redo", cmd(Tag::Redo), (!h.dirty && !h.redo_stack.empty()) || f.text_focus, shift_ctrl("Z")),
      separator(),
      item("Cut", cmd(Tag::Cut), any || f.text_focus, ctrl("X")),
      item("Copy", cmd(Tag::Copy), any || f.text_focus, ctrl("C")),
      item("Paste", cmd(Tag::Paste), clip_holds_objects(app) || f.text_focus, ctrl("V")),
      item("Duplicate", cmd(Tag::Duplicate), any, ctrl("D")),
      item("Delete", cmd(Tag::Delete), any, hint("Delete")),
      item("Select all", cmd(Tag::SelectAll), true, ctrl("A")),
      separator(),
      item("Group", cmd(Tag::Group), f.selected >= 2, ctrl("G")),
      item("Ungroup", cmd(Tag::Ungroup), any, shift_ctrl("G")),
  };
}

// Align, boolean and branch need this many objects at least.
constexpr std::size_t ALIGN_MIN = 1, COMBINE_MIN = 2, SPACE_MIN = 3;

Entries object_menu(const App& app, const Facts& f) {
  // The position of a label is the sub-kind sent with the command: "Right edges" sends Align with
  // 2. Reordering the labels would change what the entries do; the same holds for the boolean
  // labels below.
  constexpr const char* ALIGN_LABELS[] = {"Left edges", "Centres across", "Right edges",
                                          "Top edges",  "Centres down",   "Bottom edges"};
  constexpr const char* BOOLEAN_LABELS[] = {"Union", "Subtract front from back", "Intersect", "Exclude overlap"};
  // One object is enough to align, because it then goes by the hoop; the note tells the user which
  // reference applies.
  Entries align{note(f.selected == 1 ? "To the hoop centre" : "To each other")};
  for (std::uint8_t k = 0; k < std::size(ALIGN_LABELS); ++k) {
    align.push_back(item(ALIGN_LABELS[k], cmd(Tag::Align, k), f.selected >= ALIGN_MIN));
  }
  align.push_back(separator());
  // Even spacing needs three objects: two have a single gap between them and nothing to compare it
  // with.
  align.push_back(item("Space evenly across", cmd(Tag::SpaceAcross), f.selected >= SPACE_MIN));
  align.push_back(item("Space evenly down", cmd(Tag::SpaceDown), f.selected >= SPACE_MIN));

  // Also decides the Branch entry further down, which needs two objects as well.
  const bool two = f.selected >= COMBINE_MIN;
  Entries combine;
  for (std::uint8_t k = 0; k < std::size(BOOLEAN_LABELS); ++k) {
    combine.push_back(item(BOOLEAN_LABELS[k], cmd(Tag::Boolean, k), two));
  }
  combine.push_back(separator());
  combine.push_back(item("Combine with holes", cmd(Tag::CombineWithHoles), two));
  combine.push_back(item("Break apart", cmd(Tag::BreakApart), f.selected == 1));
  combine.push_back(item("Remove overlaps\u2026", cmd(Tag::RemoveOverlaps), two));

  return {
      submenu("Align", std::move(align)),
      submenu("Combine shapes", std::move(combine)),
      item("Offset (grow or shrink)\u2026", cmd(Tag::Offset), f.selected >= 1),
      separator(),
      submenu("Paths",
              {
                  item("Split at the selected point", cmd(Tag::SplitAtPoint),
                       f.selected == 1 && app.selected_node.has_value()),
                  item("Join two lines", cmd(Tag::JoinLines), f.selected == 2),
                  item("Reverse sewing direction", cmd(Tag::ReverseDirection), f.selected == 1),
              }),
      submenu("Convert", app.convert_entries()),
      separator(),
      item("Branch: one thread, no trims between", cmd(Tag::Branch), two),
      item("Stop branching", cmd(Tag::StopBranching), f.selected >= 1),
      separator(),
      item("New patch or applique\u2026", cmd(Tag::NewPatch)),
  };
}

// Takes no state: these entries are enabled whatever is selected, and only an open dialog turns
// them off, through block.
Entries design_menu() {
  return {
      item("Centre in hoop", cmd(Tag::CentreInHoop)),
      item("Optimize sewing order\u2026", cmd(Tag::OptimizeOrder)),
      item("Check the design", cmd(Tag::CheckDesign)),
      separator(),
      item("Threads and needles\u2026", cmd(Tag::ThreadsAndNeedles)),
      item("Personalize (names)\u2026", cmd(Tag::Personalize)),
      item("Library: fabrics, styles, palettes\u2026", cmd(Tag::Library)),
      separator(),
      item("Regenerate all stitches", cmd(Tag::RegenerateStitches)),
  };
}

// A zoom of 1.25 gives "Interface size (125%)". As the title changes with the zoom, a query by
// title has to use the current percentage.
std::string interface_size_title(float zoom) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Interface size (%.0f%%)", static_cast<double>(zoom) * 100.0);
  return buf;
}

Entries view_menu(const App& app, const Facts& f) {
  using V = menu::View;
  // Kept in a variable instead of written inline because one of its entries is conditional; the
  // later ones are appended to keep the order.
  Entries workspace{
      check("Shape outlines", V::Outlines, app.show_outlines),
      check("Grid and weave", V::GridAndWeave, app.grid_and_weave),
      check("Rulers", V::Rulers, app.show_rulers),
      check("Snap to grid and points", V::Snap, app.snap),
  };
  // Without a backdrop the entry is left out, not greyed, so a query for "Artwork" finds nothing.
  // The test also guards the access to its visible flag.
  if (app.design.backdrop) workspace.push_back(check("Artwork", V::Artwork, app.design.backdrop->visible));
  workspace.push_back(check("Wooden hoop", V::WoodenHoop, app.wooden_hoop));
  workspace.push_back(check("Actions next to the selection", V::SelectionActions, app.selection_actions));
  workspace.push_back(item("Reset panel sizes", cmd(Tag::ResetPanelSize)));

  // Larger and Smaller turn grey at the ends of the zoom range. Actual size is grey within the
  // tolerance: 1.0005 counts as 1, while 1.1 can be reset.
  const float zoom = app.tk.zoom;
  using production::Appearance;
  const Appearance a = app.library.appearance;
  // The current choice is part of the submenu's title, so the title to query changes with it. A
  // value that is neither light nor dark reads as following the system.
  const char* appearance_title = a == Appearance::Light  ? "Appearance (light)"
                                 : a == Appearance::Dark ? "Appearance (dark)"
                                                         : "Appearance (like the system)";
  // The same value is sent as the sub-kind and compared with the current setting, so the dot and
  // the command cannot disagree.
  auto appearance = [&](const char* label, Appearance value) {
    return radio(label, cmd(Tag::Appearance, static_cast<std::uint8_t>(value)), a == value);
  };
  return {
      item("Fit the hoop", cmd(Tag::FitHoop), true, ctrl("0")),
      item("Fit the design", cmd(Tag::FitDesign), true, hint("Shift+1")),
      item("Fit the selection", cmd(Tag::FitSelection), f.selected >= 1, hint("Shift+2")),
      item("Previous view", cmd(Tag::PreviousView), !app.view_history.empty(), ctrl("[")),
      separator(),
      submenu("Stitches and sewing",
              {
                  check("Stitches", V::Stitches, app.show_stitches),
                  check("Thread shading", V::ThreadShading, app.thread_shading),
                  check("Colour by sewing stage", V::StageColours, app.stage_colours),
                  check("Needle penetrations", V::Needles, app.show_needles),
                  check("Jumps between objects", V::Jumps, app.show_jumps),
                  check("Trims, stops and colour changes", V::Markers, app.show_markers),
                  check("Density map", V::Density, app.show_density),
              }),
      submenu("Workspace", std::move(workspace)),
      submenu(interface_size_title(zoom),
              {
                  item("Larger", cmd(Tag::UiLarger), zoom < ZOOM_MAX, ctrl("=")),
                  item("Smaller", cmd(Tag::UiSmaller), zoom > ZOOM_MIN, ctrl("\u2212")),
                  item("Actual size", cmd(Tag::UiActualSize), std::abs(zoom - 1.0f) > ACTUAL_SIZE_TOLERANCE),
              }),
      submenu(appearance_title,
              {
                  appearance("Like the system", Appearance::System),
                  appearance("Light", Appearance::Light),
                  appearance("Dark", Appearance::Dark),
              }),
  };
}

Entries help_menu() {
  return {
      item("Setup guide\u2026", cmd(Tag::SetupGuide)),
      item("Tutorials and samples\u2026", cmd(Tag::Tutorials)),
      item("DST and Poolin EOX limits\u2026", cmd(Tag::MachineLimits)),
      separator(),
      item("Check for updates\u2026", cmd(Tag::CheckForUpdates)),
  };
}

}  // namespace

// Offers the conversions that fit the kind of the one selected object. Where none can be offered
// the result is a single note, so the Convert submenu always has a line.
menu::Entries App::convert_entries() const {
  using menu::Conversion;
  // The pointer is null when the selection is not exactly one object, and also when its id is not
  // found in the design; both cases end in the same note.
  const design::EmbObject* o = selection.size() == 1 ? design.find(selection.front()) : nullptr;
  if (!o) return {note("Select one object")};
  auto to = [](const char* label, Conversion k) { return item(label, cmd(Tag::Convert, static_cast<std::uint8_t>(k))); };
  Entries out;
  const auto& v = o->shape.v;
  // Returns before the last entry is added, since that one would turn stitches into stitches.
  if (std::holds_alternative<design::Stitches>(v)) return {note("Already plain stitches")};
  if (const auto* line = std::get_if<design::Path>(&v)) {
    // A line gets one of two conversions: a closed one encloses a region that can be filled, an
    // open one becomes a column.
    out.push_back(line->closed ? to("To a filled shape", Conversion::FilledShape)
                               : to("To a satin column with editable edges", Conversion::SatinColumn));
  } else if (std::holds_alternative<design::Area>(v)) {
    out.push_back(to("To run outlines", Conversion::RunOutlines));
    out.push_back(to("To satin borders", Conversion::SatinBorders));
  } else if (std::holds_alternative<design::Column>(v)) {
    out.push_back(to("To a filled shape", Conversion::FilledShape));
  } else if (std::holds_alternative<design::Text>(v)) {
    out.push_back(to("To separate letter shapes", Conversion::LetterShapes));
  }
  // Added for each kind that gets this far, whatever the branches above offered. Hand edits change
  // only the label; the command is the same.
  out.push_back(to(o->manual ? "To plain stitches (keeps hand edits)" : "To plain stitches", Conversion::PlainStitches));
  return out;
}

// Reads the live keyboard focus; the overload below takes it as an argument, so a model can also
// be built for a given focus state.
menu::Model App::menu_model() const { return menu_model(text_focused()); }

// Builds the whole model anew from the current state. The result is a snapshot: after a change of
// selection, history or settings it has to be built again.
menu::Model App::menu_model(bool text_focus) const {
  const Facts f{selection.size(), tab_count(), front, text_focus};
  menu::Model model{
      {"File", file_menu(*this, f)},   {"Edit", edit_menu(*this, f)}, {"Object", object_menu(*this, f)},
      {"Design", design_menu()},       {"View", view_menu(*this, f)}, {"Help", help_menu()},
  };
  // Comes last because it overrides the rules of the single menus. While a dialog is open, only
  // the text-editing commands can stay enabled, and only if a text field has the focus.
  if (forms.dialog != Dialog::None) {
    for (menu::Menu& m : model) menu::block(m.entries, text_focus);
  }
  return model;
}

}  // namespace app
