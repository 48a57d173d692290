// Patches and applique: a template's shape, size and border, its own saved
// copies, and the patch added at the hoop centre.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "production/patch.hpp"
#include "production/presets.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app {

namespace dialogs {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\f\v";

// Returns a view into the caller's text, valid only as long as that text is. "  Crest " has its
// first letter at 2 and its last at 6, so 6 - 2 + 1 = 5 characters are kept. All-blank text
// returns early, because substr would throw on npos.
std::string_view trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(BLANKS);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(BLANKS) - a + 1);
}

}  // namespace

// Built-in templates come first, so saving or replacing an own template never shifts their
// indexes.
std::vector<production::PatchTemplate> patch_list(const production::Library& library) {
  std::vector<production::PatchTemplate> list = production::builtin_patches();
  list.insert(list.end(), library.patches.begin(), library.patches.end());
  return list;
}

// A pending edit wins over the chosen entry. With five entries a choice of 9 reads entry 4. The
// list must not be empty: size() - 1 would wrap round and at() would throw. The result is a copy,
// so callers can change it without touching the list.
production::PatchTemplate working_template(const std::vector<production::PatchTemplate>& list, std::size_t chosen,
                                           const std::optional<production::PatchTemplate>& edit) {
  if (edit) return *edit;
  return list.at(std::min(chosen, list.size() - 1));
}

// Uses the same trim as keep_template, so a name accepted here is not stored empty.
bool template_name_ok(std::string_view name) { return !trim(name).empty(); }

void keep_template(production::Library& library, production::PatchTemplate t, std::string_view name) {
  // The trimmed name is set first because the erase below compares against it. The comparison is
  // exact: "Crest" and "crest" stay two templates.
  t.name = std::string(trim(name));
  std::erase_if(library.patches, [&](const production::PatchTemplate& own) { return own.name == t.name; });
  // A replaced template moves to the end of the own ones instead of keeping its old place.
  library.patches.push_back(std::move(t));
}

// An id that is no longer in the design gives false, as does an object whose shape is not an area.
bool applique_offered(const design::Design& design, const std::vector<std::uint64_t>& selection) {
  if (selection.size() != 1) return false;
  const auto it = std::ranges::find_if(design.objects, [&](const design::EmbObject& o) { return o.id == selection[0]; });
  return it != design.objects.end() && it->shape.get_if<design::Shape::Area>() != nullptr;
}

}  // namespace dialogs

namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;

constexpr char32_t GLYPH_SEAL = 0xE604;
struct ShapeButton {
  char32_t glyph;
  const char* hover;
  shapes::ShapeKind kind;
};
// shape_row draws one button per entry in this order, so a new shape needs only a new entry here.
constexpr ShapeButton SHAPES[] = {{0xE3F0, "Rectangle", shapes::ShapeKind::Rect},
                                  {0xE18A, "Ellipse", shapes::ShapeKind::Ellipse},
                                  {0xE2AE, "Polygon", shapes::ShapeKind::Polygon},
                                  {0xE46A, "Star", shapes::ShapeKind::Star}};
const w::Param WIDTH{std::nullopt, {30, 200}, {10, 500}, "Width", "", 0.5, std::nullopt, w::Unit::Length};
const w::Param HEIGHT{std::nullopt, {30, 200}, {10, 500}, "Height", "", 0.5, std::nullopt, w::Unit::Length};
const w::Param BORDER{std::nullopt,
                      {2, 8},
                      {1, 12},
                      "Border width",
                      "The satin edge that covers the blank's raw edge.",
                      0.1,
                      std::nullopt,
                      w::Unit::Length};
constexpr float LIST_W = 230, ENTRY_H = 26, COLUMN_GAP = 16, SHAPE_BUTTON = 32, NAME_W = 170, SAVE_GAP = 6;

// The template list: one entry per template, the chosen one marked while unedited.
void template_list(const std::vector<production::PatchTemplate>& list, Forms& forms,
                   production::PatchTemplate& working) {
  dlg::heading_with_note("Template",
                         "Sewing order: placement line, stop to lay the blank or fabric, tack-down, a trimming stop "
                         "unless precut, your decoration, then the border.");
  // The index serves as the ImGui id because names can repeat: an own template may bear a built-in
  // one's name.
  for (std::size_t i = 0; i < list.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // While an edit is pending no entry is marked, since the values shown may match none of them.
    const bool chosen = i == forms.patch_template && !forms.patch_edit;
    const bool clicked = ImGui::Selectable(list[i].name.c_str(), chosen, 0, ImVec2(LIST_W, ENTRY_H));
    // register_item stands first so that it runs every frame; after clicked, the short circuit
    // would skip it on a click.
    if (w::register_item(w::Role::Button, list[i].name, chosen) || clicked) {
      forms.patch_template = i;
      // Picking an entry, even the current one, drops the pending edit. The working copy is
      // replaced as well, so the fields drawn after the list show the new template in the same
      // frame.
      forms.patch_edit.reset();
      working = list[i];
    }
    ImGui::PopID();
  }
}

// The shape buttons in a labelled row.
void shape_row(shapes::ShapeKind& kind) {
  w::row_label("Shape", w::label_column(ImGui::GetContentRegionAvail().x));
  for (const ShapeButton& b : SHAPES) {
    ImGui::SameLine();
    if (w::icon_button_sized(ui::icons::glyph(b.glyph), b.hover, kind == b.kind, SHAPE_BUTTON).clicked) kind = b.kind;
  }
}

}  // namespace

void App::patch_dialog() {
  // A copy for this frame, which a save in the body does not alter. The footer builds its own
  // list, as that save may have added or moved templates.
  const std::vector<production::PatchTemplate> list = dlg::patch_list(library);
  // Brings a stored index past the end back to the last entry, before the body or the footer uses
  // it.
  forms.patch_template = std::min(forms.patch_template, list.size() - 1);
  const bool inches = library.units == production::Units::Inches;
  const auto body = [&](float width) {
    // Rebuilt each frame; changes to it last only through forms.patch_edit.
    production::PatchTemplate working = dlg::working_template(list, forms.patch_template, forms.patch_edit);
    ImGui::BeginGroup();
    template_list(list, forms, working);
    ImGui::EndGroup();
    ImGui::SameLine(0, COLUMN_GAP);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width - LIST_W - COLUMN_GAP);
    // Taken after the template list has run, so that picking another template does not count as an
    // edit.
    const production::PatchTemplate before = working;
    dlg::heading("Size and border");
    shape_row(working.spec.kind);
    w::param(working.width, WIDTH, inches, false);
    w::param(working.height, HEIGHT, inches, false);
    w::param(working.border, BORDER, inches, false);
    w::checkbox(working.precut, "Precut blank (no trimming stop)");
    // The whole template is stored, not just the changed field. Setting a value back by hand keeps
    // the edit pending; only picking an entry clears it in this dialog.
    if (working != before) forms.patch_edit = working;
    ImGui::Dummy(ImVec2(0, SAVE_GAP));
    dlg::hinted_field("##template_name", "Template name", style_name, NAME_W, "Template name");
    ImGui::SameLine();
    // Held in a constant so that BeginDisabled and EndDisabled are called as a pair.
    const bool can_save = dlg::template_name_ok(style_name);
    if (!can_save) ImGui::BeginDisabled();
    const bool save = dlg::plain_button("Save as template");
    if (!can_save) ImGui::EndDisabled();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    if (save && can_save) {
      dlg::keep_template(library, working, style_name);
      // Clearing the field is fine at this point, because keep_template has made its own copy of
      // the name.
      style_name.clear();
      // The template stays in memory either way; the next save writes it.
      if (auto saved = library.save(); !saved) {
        toast_err("Couldn't save the library: " + saved.error());
      } else {
        toast("Template saved");
      }
    }
  };
  const auto footer = [&](float) {
    bool applique = false, add = false, cancel = false;
    // This condition also guards selection[0] below: the applique flag can only be set when
    // exactly one object is selected.
    if (dlg::applique_offered(design, selection)) {
      applique = dlg::plain_button("Make the selected shape an applique");
      ImGui::SameLine();
    }
    const std::string caption = ui::icons::label(ui::icons::glyph(GLYPH_SEAL), "Add patch");
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(caption), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      add = primary(true, caption);
    });
    // The footer acts on what the body showed this frame.
    const production::PatchTemplate working =
        dlg::working_template(dlg::patch_list(library), forms.patch_template, forms.patch_edit);
    if (add) {
      const production::PatchIds ids = production::make_patch(design, working, current_thread, 0, 0);
      // Selects both parts of the new patch, the base and the border, in place of the earlier
      // selection.
      selection = {ids.base, ids.border};
      mark_edited();
      fit_pending = true;
      forms.dialog = Dialog::None;
      toast("Patch added. Put decoration between the base and the border in the sequence.");
    } else if (applique) {
      // Only the precut choice is taken from the template; its shape, size and border width are
      // not applied to the object.
      if (design::EmbObject* o = design.find(selection[0])) {
        o->set_style(design::params::Style::Applique);
        o->params.applique.precut = working.precut;
        mark_edited();
      }
      forms.dialog = Dialog::None;
    } else if (cancel) {
      forms.dialog = Dialog::None;
    }
  };
  shell(Dialog::Patch, body, footer);
}

}  // namespace app
