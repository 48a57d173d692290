// The command dispatcher: every menu command, performed on the active document
// or the application. Commands whose preconditions do not hold do nothing and
// say nothing; the operations called report their own failures.
#include <algorithm>
#include <filesystem>

#include "app/app.hpp"
#include "ops/arrange.hpp"
#include "ops/convert.hpp"
#include "ops/region.hpp"

namespace app {
namespace {

using menu::Tag;
using Ids = std::vector<std::uint64_t>;

// One step of the interface zoom commands.
constexpr float UI_ZOOM_STEP = 0.1f;
// The alignment modes and appearances the sub-kinds name.
constexpr std::uint8_t ALIGN_MODES = 6, APPEARANCES = 3;
// The boolean operations the sub-kinds name.
constexpr std::uint8_t BOOLEAN_OPS = 4;

// Marks the document edited only when something changed: an edit that changed
// nothing must leave no undo step, unsaved mark or recovery copy behind.
void mark_if(App& a, bool changed) {
  if (changed) a.mark_edited();
}

bool contains(const Ids& ids, std::uint64_t id) { return std::ranges::find(ids, id) != ids.end(); }

// Only the selected objects leave their group; members that aren't selected keep theirs. Selected
// objects without a group don't count as a change, so running this on them alone leaves the
// document unmarked.
void ungroup(App& a) {
  bool changed = false;
  for (design::EmbObject& o : a.design.objects) {
    if (o.group && contains(a.selection, o.id)) {
      o.group.reset();
      changed = true;
    }
  }
  mark_if(a, changed);
}

void space_evenly(App& a, bool across) {
  // The call to distribute is not asked for a result, so a copy of the objects is kept and
  // compared afterwards to tell whether anything moved. Objects that were already evenly spaced
  // then leave no edit behind.
  const std::vector<design::EmbObject> before = a.design.objects;
  ops::distribute(a.design, Ids(a.selection), across);
  a.prune_selection();
  mark_if(a, a.design.objects != before);
}

// Clears the flag on selected objects that have it set. A selection with no branching object
// changes nothing and isn't marked as edited.
void stop_branching(App& a) {
  bool changed = false;
  for (design::EmbObject& o : a.design.objects) {
    if (o.seq.branch && contains(a.selection, o.id)) {
      o.seq.branch = false;
      changed = true;
    }
  }
  mark_if(a, changed);
}

// Cached stitches are derived data: dropping them asks for a rebuild but is no edit.
void regenerate(App& a) {
  a.design.invalidate_all();
  a.needs_rebuild = true;
}

void align(App& a, std::uint8_t mode) {
  // The mode comes straight from the command's sub-kind. It is checked before the cast, so only 0
  // to 5 reach ops::align as an AlignMode.
  if (mode >= ALIGN_MODES) return;
  a.op({}, [&](design::Design& d, const Ids& ids) -> std::expected<void, std::string> {
    ops::align(d, ids, static_cast<ops::AlignMode>(mode));
    // The alignment gives nothing back to pass on, so the callback reports success itself.
    return {};
  });
}

// On success the selection becomes the one resulting object. When `op` returns nothing, the old
// selection stays.
void combine(App& a) {
  if (auto id = a.op("Combined: overlaps are now holes", [](design::Design& d, const Ids& ids) {
        return ops::combine(d, ids);
      })) {
    a.selection = {*id};
  }
}

// Works on the first selected object only, whatever else is selected. On success the pieces
// replace the whole selection, so the other objects end up deselected.
void break_apart(App& a) {
  if (a.selection.empty()) return;
  const std::uint64_t first = a.selection.front();
  if (auto ids = a.op("Broken into separate shapes",
                      [&](design::Design& d, const Ids&) { return ops::break_apart(d, first); })) {
    a.selection = std::move(*ids);
  }
}

// Needs both a selected object and a selected point. The point's index is applied to the first
// object of the selection, and both values are copied out before `op` runs. The resulting parts
// become the selection.
void split_at_point(App& a) {
  if (a.selection.empty() || !a.selected_node) return;
  const std::uint64_t first = a.selection.front();
  const std::size_t node = *a.selected_node;
  if (auto ids = a.op("Split", [&](design::Design& d, const Ids&) { return ops::split_path(d, first, node); })) {
    a.selection = std::move(*ids);
  }
}

void join_lines(App& a) {
  // Exactly two objects are needed; with one or three the command does nothing. The order of the
  // selection decides which is passed as first and which as second.
  if (a.selection.size() != 2) return;
  const std::uint64_t first = a.selection[0], second = a.selection[1];
  if (auto id = a.op("Joined", [&](design::Design& d, const Ids&) { return ops::join_paths(d, first, second); })) {
    a.selection = {*id};
  }
}

// Only the first selected object is reversed. The result of `op` isn't used, since there are no
// ids to select afterwards as there are with a split or join.
void reverse_direction(App& a) {
  if (a.selection.empty()) return;
  const std::uint64_t first = a.selection.front();
  a.op("Reversed", [&](design::Design& d, const Ids&) { return ops::reverse(d, first); });
}

void open_dialog(App& a, Dialog d) { a.forms.dialog = d; }

// One dialog serves both Offset and Remove overlaps, and this flag tells it which was asked for.
// It is set on each opening, so the choice from the last time can't carry over.
void open_offset(App& a, bool overlaps) {
  a.forms.offset_overlaps = overlaps;
  open_dialog(a, Dialog::Offset);
}

void open_recent(App& a, std::optional<std::size_t> index) {
  // Either a missing index or one past the end of the list is ignored, so a menu entry that
  // outlived its list does nothing.
  if (!index || *index >= a.library.recent.size()) return;
  // The path is a copy of its own, so it stays valid if the list of recent files changes while the
  // project opens.
  a.open_project(std::filesystem::path(a.library.recent[*index]));
}

// The list is emptied whether or not the library can be written.
void clear_recent(App& a) {
  a.library.recent.clear();
  (void)a.library.save();
}

void show_tab(App& a, std::optional<std::size_t> index) {
  if (index && *index < a.tab_count()) a.switch_tab(*index);
}

void toggle_view(App& a, std::uint8_t kind) {
  using V = menu::View;
  auto flip = [](bool& b) { b = !b; };
  // There is no default case: a sub-kind that matches no view falls through the switch and changes
  // nothing.
  switch (static_cast<V>(kind)) {
    case V::Stitches: flip(a.show_stitches); break;
    case V::ThreadShading: flip(a.thread_shading); break;
    case V::StageColours: flip(a.stage_colours); break;
    case V::Needles: flip(a.show_needles); break;
    case V::Jumps: flip(a.show_jumps); break;
    case V::Markers: flip(a.show_markers); break;
    case V::Density: flip(a.show_density); break;
    case V::Outlines: flip(a.show_outlines); break;
    case V::GridAndWeave: flip(a.grid_and_weave); break;
    case V::Rulers: flip(a.show_rulers); break;
    case V::Snap: flip(a.snap); break;
    case V::Artwork:
      // This flag is kept in the design's backdrop, so without a backdrop there is nothing to
      // flip.
      if (a.design.backdrop) flip(a.design.backdrop->visible);
      break;
    case V::WoodenHoop: flip(a.wooden_hoop); break;
    case V::SelectionActions: flip(a.selection_actions); break;
  }
}

void appearance(App& a, std::uint8_t sub) {
  if (sub >= APPEARANCES) return;
  const auto chosen = static_cast<production::Appearance>(sub);
  // Choosing the appearance already in use stops here, without a call to set_appearance.
  if (chosen != a.library.appearance) a.set_appearance(chosen);
}

// The ids are collected in the order of the design's object list. Commands that act on the first
// selected object, such as break_apart, therefore take the first object in the list after this.
void select_all(App& a) {
  a.selection.clear();
  for (const design::EmbObject& o : a.design.objects) a.selection.push_back(o.id);
}

void file_command(App& a, const menu::Cmd& c) {
  // The active document counts as a tab as well, so this is at least 1 and can be used as a
  // divisor below.
  const std::size_t n = a.tab_count();
  switch (c.tag) {
    case Tag::NewDesign: a.new_design(); break;
    case Tag::OpenDesign: a.open_project_dialog(); break;
    case Tag::OpenRecent: open_recent(a, c.index); break;
    case Tag::ClearRecent: clear_recent(a); break;
    case Tag::OpenSample: open_dialog(a, Dialog::Tutorials); break;
    case Tag::CloseDesign: a.close_tab(a.front); break;
    // Wraps from the last tab to the first: with three tabs and front at 2, (2 + 1) % 3 is 0.
    case Tag::NextDesign: a.switch_tab((a.front + 1) % n); break;
    // Adding n before taking 1 away keeps the unsigned sum from going below zero: with three tabs
    // and front at 0, (0 + 3 - 1) % 3 is 2, the last tab.
    case Tag::PreviousDesign: a.switch_tab((a.front + n - 1) % n); break;
    case Tag::MoveTabLeft:
      // Unlike switching, moving doesn't wrap. Without the test, front - 1 at position 0 would
      // turn into a huge unsigned number.
      if (a.front > 0) a.move_tab(a.front, a.front - 1);
      break;
    case Tag::MoveTabRight:
      if (a.front + 1 < n) a.move_tab(a.front, a.front + 1);
      break;
    case Tag::ShowTab: show_tab(a, c.index); break;
    case Tag::Save: a.save_project(false); break;
    case Tag::SaveAs: a.save_project(true); break;
    case Tag::ImportArtwork: a.pick_artwork(); break;
    case Tag::ImportStitchFile: a.pick_embroidery(); break;
    case Tag::ExportForMachine: open_dialog(a, Dialog::Export); break;
    case Tag::PrintWorksheet: a.export_worksheet(); break;
    case Tag::ExportCutLines: a.export_cut_lines(); break;
    case Tag::ExportPreview: a.export_png(); break;
    // A close request of the window: the close gate asks about unsaved tabs.
    case Tag::Quit: a.tk.close_command = true; break;
    // Tags of other menus do nothing here. A tag that `run` sends to the wrong handler is
    // therefore dropped silently.
    default: break;
  }
}

void edit_command(App& a, const menu::Cmd& c) {
  switch (c.tag) {
    case Tag::Undo: a.undo(); break;
    case Tag::Redo: a.redo(); break;
    case Tag::Cut: a.copy_selected(true); break;
    case Tag::Copy: a.copy_selected(false); break;
    case Tag::Paste: a.paste(); break;
    case Tag::Duplicate: a.duplicate_selected(); break;
    case Tag::Delete: a.delete_selected(); break;
    case Tag::SelectAll: select_all(a); break;
    // The result of ops::group says whether anything was grouped, and that alone decides whether
    // the document is marked. `ungroup` does its own marking.
    case Tag::Group: mark_if(a, ops::group(a.design, Ids(a.selection))); break;
    case Tag::Ungroup: ungroup(a); break;
    default: break;
  }
}

void object_command(App& a, const menu::Cmd& c) {
  switch (c.tag) {
    case Tag::Align: align(a, c.sub); break;
    case Tag::SpaceAcross: space_evenly(a, true); break;
    case Tag::SpaceDown: space_evenly(a, false); break;
    case Tag::Boolean:
      // Sub-kinds 0 to 3 name an operation; anything higher is dropped before the cast.
      if (c.sub < BOOLEAN_OPS) a.boolean(static_cast<polyops::BoolOp>(c.sub));
      break;
    case Tag::CombineWithHoles: combine(a); break;
    case Tag::BreakApart: break_apart(a); break;
    case Tag::RemoveOverlaps: open_offset(a, true); break;
    case Tag::Offset: open_offset(a, false); break;
    case Tag::SplitAtPoint: split_at_point(a); break;
    case Tag::JoinLines: join_lines(a); break;
    case Tag::ReverseDirection: reverse_direction(a); break;
    case Tag::Convert: a.convert(c.sub); break;
    case Tag::Branch: a.branch_selection(); break;
    case Tag::StopBranching: stop_branching(a); break;
    case Tag::NewPatch: open_dialog(a, Dialog::Patch); break;
    default: break;
  }
}

void design_command(App& a, const menu::Cmd& c) {
  switch (c.tag) {
    case Tag::CentreInHoop: a.center_design(); break;
    case Tag::OptimizeOrder: a.sort_by_color(); break;
    case Tag::CheckDesign: a.left_tab = LeftTab::Checks; break;
    case Tag::ThreadsAndNeedles: open_dialog(a, Dialog::Threads); break;
    case Tag::Personalize: open_dialog(a, Dialog::Personalize); break;
    case Tag::Library: open_dialog(a, Dialog::Library); break;
    case Tag::RegenerateStitches: regenerate(a); break;
    default: break;
  }
}

void view_command(App& a, const menu::Cmd& c) {
  switch (c.tag) {
    case Tag::FitHoop: a.fit_hoop(); break;
    case Tag::FitDesign: a.fit_design(); break;
    case Tag::FitSelection: a.fit_selection(); break;
    case Tag::PreviousView: a.previous_view(); break;
    case Tag::ToggleView: toggle_view(a, c.sub); break;
    case Tag::ResetPanelSize: a.reset_panels = true; break;
    case Tag::UiLarger: a.interface_zoom(UI_ZOOM_STEP); break;
    case Tag::UiSmaller: a.interface_zoom(-UI_ZOOM_STEP); break;
    case Tag::UiActualSize: a.interface_zoom(0); break;
    case Tag::Appearance: appearance(a, c.sub); break;
    default: break;
  }
}

void help_command(App& a, const menu::Cmd& c) {
  switch (c.tag) {
    case Tag::SetupGuide:
      // Makes the guide start at its first page instead of the one it was last left on.
      a.forms.setup_page = 0;
      open_dialog(a, Dialog::Setup);
      break;
    case Tag::Tutorials: open_dialog(a, Dialog::Tutorials); break;
    case Tag::MachineLimits: open_dialog(a, Dialog::Limits); break;
    case Tag::CheckForUpdates: a.check_for_updates_now(); break;
    default: break;
  }
}

}  // namespace

void App::run(const menu::Cmd& cmd) {
  // The tags run in menu order: File, Edit, Object, Design, View, Help.
  const auto t = static_cast<std::uint8_t>(cmd.tag);
  // Each test names the last tag of its menu and relies on the earlier tests having failed. Copy,
  // for example, lies after Quit and not after Ungroup, so it goes to edit_command. A new tag must
  // be placed inside its menu's range in the enum; if it becomes the last of its menu, the bound
  // here must change too, or the next handler gets it and ignores it.
  if (t <= static_cast<std::uint8_t>(Tag::Quit)) return file_command(*this, cmd);
  if (t <= static_cast<std::uint8_t>(Tag::Ungroup)) return edit_command(*this, cmd);
  if (t <= static_cast<std::uint8_t>(Tag::NewPatch)) return object_command(*this, cmd);
  if (t <= static_cast<std::uint8_t>(Tag::RegenerateStitches)) return design_command(*this, cmd);
  if (t <= static_cast<std::uint8_t>(Tag::Appearance)) return view_command(*this, cmd);
  // Whatever comes after Appearance ends up here, so tags added at the end of the enum are treated
  // as Help commands.
  help_command(*this, cmd);
}

}  // namespace app
