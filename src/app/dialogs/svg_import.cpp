// The SVG import dialog.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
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

// Draws the SVG import dialog: the chosen file, a choice between its drawn size and a set width,
// and the Cancel and Import buttons. The body writes its choices into forms, and Import then calls
// import_svg, which takes no arguments. One flag, forms.svg_drawn_size, stands behind both size
// choices, so exactly one is selected.
constexpr char32_t GLYPH_IMAGE = 0xE2CA;
// The SVG import's width row.
const w::Param SVG_WIDTH{std::nullopt, {20, 250}, {5, 600}, "Width", "", 0.5, std::nullopt, w::Unit::Length};
constexpr std::size_t PATH_BUDGET = 70;
// Space between the file's rows and the size choice.
constexpr float FILE_GAP = 6;

bool radio(const char* caption, bool selected) {
  const bool clicked = ImGui::RadioButton(caption, selected);
  // Registers first so that a mouse click cannot skip it, and reports a press from either source.
  return w::register_item(ui::access::Role::RadioButton, caption, selected) || clicked;
}

}  // namespace

void App::import_svg_dialog() {
  const auto body = [&](float width) {
    if (forms.svg_path) {
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      w::text(ui::icons::glyph(GLYPH_IMAGE));
      ImGui::PopStyleColor();
      ImGui::SameLine();
      dlg::semibold(text::utf8::lossy(forms.svg_path->filename().string()), 13, palette().strong_text,
                    width - ImGui::GetCursorPosX());
      // The full path is kept for the hover text because the row shows only a shortened one.
      const std::string whole = text::utf8::lossy(forms.svg_path->string());
      w::hover_text(dlg::faint(w::short_path(whole, PATH_BUDGET)), whole);
    }
    ImGui::Dummy(ImVec2(0, FILE_GAP));
    if (radio("The size it was drawn at (from its width, height and viewBox)", forms.svg_drawn_size)) {
      forms.svg_drawn_size = true;
    }
    // Reads the flag after the first choice may have set it, so both agree within the same frame.
    if (radio("Scale to a width", !forms.svg_drawn_size)) forms.svg_drawn_size = false;
    // The width row appears only when scaling; its value stays in forms while hidden and returns
    // when the user switches back.
    if (!forms.svg_drawn_size) w::param(forms.svg_width, SVG_WIDTH, library.units == production::Units::Inches, false);
    dlg::faint("Fills keep their holes; lines become runs or satins.");
    ImGui::SameLine();
    dlg::info("Filled shapes become fills with their holes; stroked lines become runs, or satins when thick. Text, "
              "images and gradients are skipped (convert text to outlines first).");
  };
  const auto footer = [&](float) {
    bool cancel = false, go = false;
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width("Import"), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      // Depends on a path being set, as there is nothing to import without one.
      go = primary(forms.svg_path.has_value(), "Import");
    });
    if (go) import_svg();
    if (cancel) forms.dialog = Dialog::None;
  };
  shell(Dialog::ImportSvg, body, footer);
}

}  // namespace app
