// The SVG import dialog, and a stand-in of the dialog that reaches the
// personalization commands: only the controls those commands need, with
// their captions, until the dialogs proper are built.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialog_frame.hpp"
#include "app/io.hpp"
#include "production/presets.hpp"
#include "text/utf8.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

constexpr char32_t GLYPH_GRID = 0xE296, GLYPH_IMAGE = 0xE2CA;
// The SVG import's width row.
const w::Param SVG_WIDTH{std::nullopt, {20, 250}, {5, 600}, "Width", "", 0.5, std::nullopt, w::Unit::Length};
// The personalization grid's gap row.
const w::Param GRID_GAP{8.0, {0, 30}, {0, 100}, "Gap between names", "", 0.5, std::nullopt, w::Unit::Length};
// DragScalar reads both limits through untyped pointers as ImGuiDataType_U32, so they must stay
// 32-bit unsigned like the value they bound.
constexpr std::uint32_t MIN_COLUMNS = 1, MAX_COLUMNS = 12;
constexpr float COLUMNS_SPEED = 0.25f, COLUMNS_W = 120;
constexpr float NAMES_HEIGHT = 180;
constexpr std::size_t PATH_BUDGET = 70;
// Space between the file's rows and the size choice.
constexpr float FILE_GAP = 6;

// The Begin and End calls test the same flag so that they stay paired; an unmatched one would
// upset ImGui's disabled stack for whatever is drawn next.
bool button_if(const std::string& caption, bool enabled) {
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = dlg::plain_button(caption.c_str());
  if (!enabled) ImGui::EndDisabled();
  return clicked && enabled;
}

// register_item stands left of the || so that it runs on each draw. The other way round, a click
// would short-circuit past it and the control would go unregistered for that frame. Its own true
// result counts as choosing the button too.
bool radio(const char* caption, bool selected) {
  const bool clicked = ImGui::RadioButton(caption, selected);
  return w::register_item(ui::access::Role::RadioButton, caption, selected) || clicked;
}

// Searches for the token, braces included, anywhere inside a lettering's text. Objects of another
// shape kind yield a null pointer and are passed over.
bool has_field(const design::Design& d, const std::string& token) {
  return std::ranges::any_of(d.objects, [&](const design::EmbObject& o) {
    const auto* t = o.shape.get_if<design::Text>();
    return t != nullptr && t->lettering.text.find(token) != std::string::npos;
  });
}

}  // namespace

void App::import_svg_dialog() {
  const auto body = [&](float width) {
    if (forms.svg_path) {
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      w::text(ui::icons::glyph(GLYPH_IMAGE));
      ImGui::PopStyleColor();
      ImGui::SameLine();
      // The cursor already stands past the icon, so the file name gets only what is left of the
      // row.
      dlg::semibold(text::utf8::lossy(forms.svg_path->filename().string()), 13, palette().strong_text,
                    width - ImGui::GetCursorPosX());
      const std::string whole = text::utf8::lossy(forms.svg_path->string());
      w::hover_text(dlg::faint(w::short_path(whole, PATH_BUDGET)), whole);
    }
    ImGui::Dummy(ImVec2(0, FILE_GAP));
    // Both buttons are drawn from one flag, so exactly one of them shows as selected. The width
    // row below appears in the same frame the second one is chosen.
    if (radio("The size it was drawn at (from its width, height and viewBox)", forms.svg_drawn_size)) {
      forms.svg_drawn_size = true;
    }
    if (radio("Scale to a width", !forms.svg_drawn_size)) forms.svg_drawn_size = false;
    // forms.svg_width counts only while this row is shown; import_svg passes no width when the
    // drawn size is chosen.
    if (!forms.svg_drawn_size) w::param(forms.svg_width, SVG_WIDTH, library.units == production::Units::Inches, false);
    dlg::faint("Fills keep their holes; lines become runs or satins.");
    ImGui::SameLine();
    dlg::info("Filled shapes become fills with their holes; stroked lines become runs, or satins when thick. Text, "
              "images and gradients are skipped (convert text to outlines first).");
  };
  // Clicks are only noted while the row is drawn and acted on afterwards, so the row is complete
  // before forms.dialog can change. The width handed to push_right has to add up the same captions
  // and spacing as the buttons inside it.
  const auto footer = [&](float) {
    bool cancel = false, go = false;
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width("Import"), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      go = primary(forms.svg_path.has_value(), "Import");
    });
    // A successful import closes the dialog itself; a failed one leaves it open, with the path and
    // size choice kept for another try.
    if (go) import_svg();
    if (cancel) forms.dialog = Dialog::None;
  };
  shell(Dialog::ImportSvg, body, footer);
}

void App::personalize_dialog() {
  // The token is the field name in braces: a field called "first" is looked for as "{first}".
  const std::string token = "{" + forms.field_name + "}";
  // Field and name count are taken once, before anything is drawn, so body and footer agree within
  // a frame. Text typed in this frame counts from the next one.
  const bool field = has_field(design, token);
  const std::size_t names = io::names_of(forms.names_text).size();
  const auto body = [&](float width) {
    w::text_field("##field", "Field name", forms.field_name);
    if (!field) {
      dlg::note(dlg::GLYPH_INFO, palette().text, "No lettering contains " + token + " yet.");
      if (dlg::plain_button(("Add a " + token + " lettering").c_str())) add_name_lettering();
    }
    w::text("Names, one per line");
    w::text_area("##names", "Names, one per line", forms.names_text, ImVec2(width, NAMES_HEIGHT));
    // Applies to the next item only, which is the Columns control.
    ImGui::SetNextItemWidth(COLUMNS_W);
    ImGui::DragScalar("Columns", ImGuiDataType_U32, &forms.grid_columns, COLUMNS_SPEED, &MIN_COLUMNS, &MAX_COLUMNS);
    w::register_item(ui::access::Role::NumericField, "Columns");
    w::param(forms.grid_gap, GRID_GAP, library.units == production::Units::Inches, false);
    w::faint(std::to_string(names) + " name" + dlg::plural(names) + ".");
  };
  const auto footer = [&](float) {
    // Both actions need lettering to fill in and at least one name. When both are missing, the
    // hint asks for the lettering first.
    const bool ready = field && names > 0;
    if (!ready) {
      ImGui::SameLine();
      w::faint(!field ? "Add lettering with the field first." : "Add some names first.");
    }
    const std::string files = "One " + export_format.ext_caps() + " file per name\u2026";
    const std::string grid = ui::icons::label(ui::icons::glyph(GLYPH_GRID), "Lay out as a grid");
    bool do_files = false, do_grid = false;
    w::push_right(dlg::plain_width(files) + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(grid), [&] {
      // Both buttons share the one ready flag, and the clicks are carried out only after the row
      // is finished.
      do_files = button_if(files, ready);
      ImGui::SameLine();
      do_grid = primary(ready, grid);
    });
    if (do_grid) make_name_grid();
    if (do_files) export_per_name();
  };
  shell(Dialog::Personalize, body, footer);
}

}  // namespace app
