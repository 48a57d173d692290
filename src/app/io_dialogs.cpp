// Stand-ins of the dialogs that reach the import, export, digitize,
// personalization and sewing-order commands: only the controls those commands
// need, with their captions, until the dialogs proper are built.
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

constexpr char32_t GLYPH_WORKSHEET = 0xE3DC, GLYPH_DIGITIZE = 0xE6B6, GLYPH_GRID = 0xE296, GLYPH_IMAGE = 0xE2CA,
                   GLYPH_FAILING = 0xE4F8;
constexpr float MACHINE_ROW_W = 330, MACHINE_ROW_H = 26;
// The SVG import's width row.
const w::Param SVG_WIDTH{std::nullopt, {20, 250}, {5, 600}, "Width", "", 0.5, std::nullopt, w::Unit::Length};
// The personalization grid's gap row.
const w::Param GRID_GAP{8.0, {0, 30}, {0, 100}, "Gap between names", "", 0.5, std::nullopt, w::Unit::Length};
constexpr std::uint32_t MIN_COLUMNS = 1, MAX_COLUMNS = 12;
constexpr float COLUMNS_SPEED = 0.25f, COLUMNS_W = 120;
constexpr float NAMES_HEIGHT = 180;
constexpr std::size_t PATH_BUDGET = 70;

std::string glyph_caption(char32_t glyph, std::string_view words) {
  return ui::icons::glyph(glyph) + "  " + std::string(words);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

bool button_if(const std::string& caption, bool enabled) {
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = dlg::plain_button(caption.c_str());
  if (!enabled) ImGui::EndDisabled();
  return clicked && enabled;
}

bool radio(const char* caption, bool selected) {
  const bool clicked = ImGui::RadioButton(caption, selected);
  return w::register_item(ui::access::Role::RadioButton, caption, selected) || clicked;
}

bool any_applique(const design::Design& d) {
  return std::ranges::any_of(d.objects, [](const design::EmbObject& o) { return o.style == design::params::Style::Applique; });
}

bool has_field(const design::Design& d, const std::string& token) {
  return std::ranges::any_of(d.objects, [&](const design::EmbObject& o) {
    const auto* t = o.shape.get_if<design::Text>();
    return t != nullptr && t->lettering.text.find(token) != std::string::npos;
  });
}

std::size_t failing_checks(const std::vector<stitch::diagnostics::Warning>& warnings) {
  return static_cast<std::size_t>(std::ranges::count_if(
      warnings, [](const auto& wn) { return wn.severity == stitch::diagnostics::Severity::Error; }));
}

}  // namespace

void App::export_dialog() {
  const auto body = [&](float) {
    dlg::heading("Machine");
    for (const production::MachinePreset& m : production::machines()) {
      const std::string caption = m.name + "   " + upper(m.format.ext());
      ImGui::PushID(caption.c_str());
      if (ImGui::Selectable(caption.c_str(), m.name == machine.name, 0, ImVec2(MACHINE_ROW_W, MACHINE_ROW_H))) {
        machine = m;
        export_format = m.format;
      }
      w::register_item(ui::access::Role::Button, caption, m.name == machine.name);
      ImGui::PopID();
    }
    dlg::heading("File type");
    const std::string current = upper(export_format.ext()) + "  " + std::string(export_format.label());
    ImGui::SetNextItemWidth(MACHINE_ROW_W);
    const bool open = ImGui::BeginCombo("##fmt", current.c_str());
    w::register_item(ui::access::Role::ComboBox, "File type");
    if (open) {
      for (const formats::Format f : formats::ALL_FORMATS) {
        const std::string caption = upper(f.ext()) + "  " + std::string(f.label());
        if (w::selectable(caption.c_str(), f == export_format)) export_format = f;
      }
      ImGui::EndCombo();
    }
    dlg::heading("Also save");
    w::checkbox(with_worksheet, "Worksheet (HTML to print) next to the file");
    if (any_applique(design)) w::faint("Cutting lines (SVG) for the applique pieces are saved next to it too.");
  };
  const auto footer = [&](float) {
    if (const std::size_t failing = failing_checks(warnings); failing > 0) {
      ImGui::SameLine();
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().error));
      w::text(ui::icons::glyph(GLYPH_FAILING) + " " + std::to_string(failing) + " check" + dlg::plural(failing) +
              " failing");
      ImGui::PopStyleColor();
      ImGui::SameLine();
      if (dlg::plain_button("Review")) {
        left_tab = LeftTab::Checks;
        forms.dialog = Dialog::None;
      }
    }
    const std::string preview = "Preview image\u2026";
    const std::string sheet = glyph_caption(GLYPH_WORKSHEET, "Worksheet\u2026");
    const std::string go = glyph_caption(dlg::GLYPH_EXPORT, "Export " + upper(export_format.ext()) + "\u2026");
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    bool do_preview = false, do_sheet = false, do_export = false;
    w::push_right(dlg::plain_width(preview) + dlg::plain_width(sheet) + dlg::primary_width(go) + 2 * gap, [&] {
      do_preview = dlg::plain_button(preview.c_str());
      ImGui::SameLine();
      do_sheet = dlg::plain_button(sheet.c_str());
      ImGui::SameLine();
      do_export = primary(true, go);
    });
    if (do_export) export_machine_file();
    if (do_sheet) export_worksheet();
    if (do_preview) export_png();
  };
  shell(Dialog::Export, body, footer);
}

void App::import_svg_dialog() {
  const auto body = [&](float width) {
    if (forms.svg_path) {
      dlg::semibold(ui::icons::glyph(GLYPH_IMAGE) + "  " + text::utf8::lossy(forms.svg_path->filename().string()), 13,
                    palette().strong_text, width);
      w::faint(w::short_path(text::utf8::lossy(forms.svg_path->string()), PATH_BUDGET));
    }
    if (radio("The size it was drawn at (from its width, height and viewBox)", forms.svg_drawn_size)) {
      forms.svg_drawn_size = true;
    }
    if (radio("Scale to a width", !forms.svg_drawn_size)) forms.svg_drawn_size = false;
    if (!forms.svg_drawn_size) w::param(forms.svg_width, SVG_WIDTH, library.units == production::Units::Inches, false);
    w::faint("Fills keep their holes; lines become runs or satins.");
  };
  const auto footer = [&](float) {
    bool cancel = false, go = false;
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width("Import"), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      go = primary(forms.svg_path.has_value(), "Import");
    });
    if (go) import_svg();
    if (cancel) forms.dialog = Dialog::None;
  };
  shell(Dialog::ImportSvg, body, footer);
}

void App::auto_dialog() {
  const auto body = [&](float) {
    if (artwork) {
      w::text("Artwork: " + std::to_string(artwork->width) + " × " + std::to_string(artwork->height) + " pixels");
    } else if (dlg::plain_button(glyph_caption(GLYPH_IMAGE, "Choose artwork\u2026").c_str())) {
      pick_artwork();
    }
  };
  const auto footer = [&](float) {
    ImGui::SameLine();
    w::checkbox(replace_design, "Replace the current design");
    const std::string go = glyph_caption(GLYPH_DIGITIZE, "Digitize artwork");
    bool cancel = false, start = false;
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(go), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      start = primary(artwork.has_value() && !job, go);
    });
    if (start) start_auto_digitize();
    if (cancel) forms.dialog = Dialog::None;
  };
  shell(Dialog::Auto, body, footer);
}

void App::personalize_dialog() {
  const std::string token = "{" + forms.field_name + "}";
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
    ImGui::SetNextItemWidth(COLUMNS_W);
    ImGui::DragScalar("Columns", ImGuiDataType_U32, &forms.grid_columns, COLUMNS_SPEED, &MIN_COLUMNS, &MAX_COLUMNS);
    w::register_item(ui::access::Role::NumericField, "Columns");
    w::param(forms.grid_gap, GRID_GAP, library.units == production::Units::Inches, false);
    w::faint(std::to_string(names) + " name" + dlg::plural(names) + ".");
  };
  const auto footer = [&](float) {
    const bool ready = field && names > 0;
    if (!ready) {
      ImGui::SameLine();
      w::faint(!field ? "Add lettering with the field first." : "Add some names first.");
    }
    const std::string files = "One " + upper(export_format.ext()) + " file per name\u2026";
    const std::string grid = glyph_caption(GLYPH_GRID, "Lay out as a grid");
    bool do_files = false, do_grid = false;
    w::push_right(dlg::plain_width(files) + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(grid), [&] {
      do_files = button_if(files, ready);
      ImGui::SameLine();
      do_grid = primary(ready, grid);
    });
    if (do_grid) make_name_grid();
    if (do_files) export_per_name();
  };
  shell(Dialog::Personalize, body, footer);
}

void App::optimize_dialog() {
  if (!proposal) {
    forms.dialog = Dialog::None;
    return;
  }
  const stitch::optimize::Proposal p = *proposal;
  bool changed = false;
  for (std::size_t i = 0; i < p.order.size(); ++i) changed = changed || p.order[i] != i;
  const auto body = [&](float) {
    w::text("Colour changes: " + std::to_string(p.before.color_changes) + " now, " +
            std::to_string(p.after.color_changes) + " optimized");
    w::text("Trims: " + std::to_string(p.before.trims) + " now, " + std::to_string(p.after.trims) + " optimized");
    if (!changed) dlg::note(dlg::GLYPH_CHECK, palette().text, "The order is already as good as it gets.");
  };
  const auto footer = [&](float) {
    const std::string keep = changed ? "Keep mine" : "Close";
    bool use = false, close = false;
    w::push_right(dlg::plain_width(keep) + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width("Use the new order"),
                  [&] {
                    close = dlg::plain_button(keep.c_str());
                    ImGui::SameLine();
                    use = primary(changed, "Use the new order");
                  });
    if (use) {
      apply_proposal();
    } else if (close) {
      proposal.reset();
      forms.dialog = Dialog::None;
    }
  };
  shell(Dialog::Optimize, body, footer);
}

}  // namespace app
