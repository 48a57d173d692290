// Personalization: a field in the lettering, a list of names, and either one
// grid of grouped copies or one machine file per name.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "app/io.hpp"
#include "app/layout.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app {

namespace dialogs {

// An empty field name still gives a token, "{}".
std::string field_token(std::string_view field) { return "{" + std::string(field) + "}"; }

// The token may stand anywhere in the text, so "Team {name}" counts for "{name}". Objects that are
// not text are passed over, and the search ends at the first match.
bool has_field(const design::Design& design, std::string_view token) {
  return std::ranges::any_of(design.objects, [&](const design::EmbObject& o) {
    const auto* t = o.shape.get_if<design::Text>();
    return t != nullptr && t->lettering.text.find(token) != std::string::npos;
  });
}

std::string names_caption(std::size_t names) { return std::to_string(names) + " name" + plural(names) + "."; }

// With both missing, only the lettering is asked for; the names come up once the field exists. The
// hint is empty exactly when the footer's ready flag is true, so the two conditions must change
// together.
std::string personalize_hint(bool has_field, std::size_t names) {
  if (!has_field) return "Add lettering with the field first.";
  if (names == 0) return "Add some names first.";
  return "";
}

}  // namespace dialogs

namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

constexpr char32_t GLYPH_GRID = 0xE296;
const w::Param GRID_GAP{8.0, {0, 30}, {0, 100}, "Gap between names", "", 0.5, std::nullopt, w::Unit::Length};
// Named constants because DragScalar takes its limits by address. Their type has to match
// ImGuiDataType_U32, and so does that of forms.grid_columns.
constexpr std::uint32_t MIN_COLUMNS = 1, MAX_COLUMNS = 12;
// A quarter column per point of drag: a short drag is one step.
constexpr float COLUMNS_SPEED = 0.25f;
constexpr float FIELD_W = 140, COLUMNS_W = 120, NAMES_MAX_H = 180, LABEL_GAP = 4;

// A caption in the row's label column, then the control beside it.
void row_label(std::string_view caption) {
  // Ends with SameLine, so the control must be the next thing drawn.
  w::row_label(caption, w::label_column(ImGui::GetContentRegionAvail().x));
  ImGui::SameLine();
}

bool button_if(const std::string& caption, bool enabled) {
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = dlg::plain_button(caption.c_str());
  if (!enabled) ImGui::EndDisabled();
  // A click counts only while the button is enabled, whatever plain_button returns.
  return clicked && enabled;
}

}  // namespace

void App::personalize_dialog() {
  // The token, the field check and the count are taken before anything is drawn, so body and
  // footer agree within a frame. Typing in the body changes them from the next frame on.
  const std::string token = dlg::field_token(forms.field_name);
  const bool field = dlg::has_field(design, token);
  const std::size_t names = io::names_of(forms.names_text).size();
  const auto body = [&](float width) {
    row_label("Field name");
    ImGui::SetNextItemWidth(FIELD_W);
    w::text_field("##field", "Field name", forms.field_name);
    if (!field) {
      dlg::note(dlg::GLYPH_INFO, palette().text, "No lettering contains " + token + " yet.");
      // The note and this button stay for the rest of the frame after a click, as the field check
      // is not repeated until the next one.
      if (dlg::plain_button(("Add a " + token + " lettering").c_str())) add_name_lettering();
    }
    ImGui::Dummy(ImVec2(0, LABEL_GAP));
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
    w::text("Names, one per line");
    ImGui::PopStyleColor();
    // The list takes the keyboard as the dialog opens: once the card is laid
    // out, as the toolkit drops a focus asked in the frame a modal opens.
    if (forms.just_opened && !modal_opened_this_frame()) {
      // Cleared at once so that the focus is asked for a single time; otherwise the list would
      // take the keyboard back from the other fields every frame.
      forms.just_opened = false;
      // Applies to the next widget submitted, so it must stay directly before the text area.
      ImGui::SetKeyboardFocusHere();
    }
    w::text_area("##names", "Names, one per line", forms.names_text, ImVec2(width, NAMES_MAX_H));
    row_label("Columns");
    ImGui::SetNextItemWidth(COLUMNS_W);
    ImGui::DragScalar("##columns", ImGuiDataType_U32, &forms.grid_columns, COLUMNS_SPEED, &MIN_COLUMNS, &MAX_COLUMNS);
    w::name_value(dlg::last_item(), "Columns", forms.grid_columns);
    w::param(forms.grid_gap, GRID_GAP, library.units == production::Units::Inches, false);
    dlg::faint(dlg::names_caption(names));
    ImGui::SameLine();
    dlg::info("A grid replaces the design with one grouped copy per name; files keep the design as it is.");
  };
  const auto footer = [&](float) {
    // Both ways of output need the field and at least one name, so one flag governs both buttons.
    const bool ready = field && names > 0;
    if (const std::string hint = dlg::personalize_hint(field, names); !hint.empty()) {
      ImGui::AlignTextToFramePadding();
      dlg::faint(hint);
      ImGui::SameLine();
    }
    const std::string files = "One " + export_format.ext_caps() + " file per name\u2026";
    const std::string grid = ui::icons::label(ui::icons::glyph(GLYPH_GRID), "Lay out as a grid");
    bool do_files = false, do_grid = false;
    // The same two strings are measured here and drawn below, which keeps the reserved width right
    // when the export format changes.
    w::push_right(dlg::plain_width(files) + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(grid), [&] {
      do_files = button_if(files, ready);
      ImGui::SameLine();
      do_grid = primary(ready, grid);
    });
    // Runs after the row is laid out. The footer does not touch forms.dialog itself, unlike those
    // of the offset and patch dialogs.
    if (do_grid) make_name_grid();
    if (do_files) export_per_name();
  };
  shell(Dialog::Personalize, body, footer);
}

}  // namespace app
