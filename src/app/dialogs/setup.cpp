// The first-run setup wizard: machine, thread chart, units and starting hoop,
// then a few tips.
#include <imgui.h>

#include <algorithm>
#include <array>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "production/presets.hpp"
#include "ui/cards.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app {

namespace dialogs {

namespace {

// Runs the first-run wizard one page at a time: setup_dialog picks the page from forms.setup_page,
// draws its body and a footer, and the footer's buttons move that index or end the wizard. Choices
// of machine, units, hoop and update checks take effect as they are clicked, while the thread
// chart is held as an index in forms.setup_chart until finish_setup writes its name to the
// library. The helpers in dialogs build captions and look up entries without touching the app's
// state. The titles here must stay in the same order as the page switch in setup_dialog.
constexpr std::array<std::string_view, SETUP_PAGES> PAGE_TITLES = {"Your machine", "Your threads", "Units and hoop",
                                                                   "Ready"};

}  // namespace

// Clamps rather than rejects, so an index past the end lands on the last page and can be used to
// index PAGE_TITLES.
std::size_t setup_page(std::size_t page) { return std::min(page, SETUP_PAGES - 1); }

std::string setup_subtitle(std::size_t page) {
  const std::size_t p = setup_page(page);
  // Pages count from 0 but are shown from 1: with four pages, page 1 reads "Step 2 of 4: Your
  // threads".
  return "Step " + std::to_string(p + 1) + " of " + std::to_string(SETUP_PAGES) + ": " + std::string(PAGE_TITLES[p]);
}

std::string needles_text(std::size_t needles) { return std::to_string(needles) + " needle" + plural(needles); }

std::string machine_entry(const production::MachinePreset& m) {
  return m.name + "   " + needles_text(m.needles) + ", " + m.format.ext_caps();
}

std::string chart_entry(const production::Palette& p) {
  return p.name + " (" + std::to_string(p.threads.size()) + " colours)";
}

// Matches on the whole hoop, not its name alone, and returns nothing when the design's hoop equals
// no preset, so the combo then marks no entry as current.
std::optional<std::size_t> hoop_entry(const std::vector<design::Hoop>& presets, const design::Hoop& hoop) {
  const auto it = std::ranges::find(presets, hoop);
  if (it == presets.end()) return std::nullopt;
  return static_cast<std::size_t>(it - presets.begin());
}

}  // namespace dialogs

namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

constexpr float ENTRY_H = 26, LIST_SPACING = 2, HOOP_W = 280, TIP_GAP = 4, CHECK_GAP = 6;
constexpr std::string_view TIPS[] = {
    "Drop a logo on the window to auto-digitize it.",
    "Open a sample from Help, Tutorials and samples, to see a finished design.",
    "Check the design in the Checks tab before exporting.",
    "Print the worksheet with the export: it lists the needle for every step.",
};

void wrapped(std::string_view text) {
  // A wrap position of 0 wraps at the right edge of the window's content area.
  ImGui::PushTextWrapPos(0);
  w::text(text);
  ImGui::PopTextWrapPos();
}

// A full-width entry of a list, at least one entry high.
bool entry(const std::string& caption, bool selected, float width) {
  // The caption doubles as the ImGui id, so a list whose captions may repeat needs a PushID around
  // each entry, as the chart list has.
  const bool clicked = ImGui::Selectable(caption.c_str(), selected, 0, ImVec2(width, ENTRY_H));
  // Registration stands before the "or" so that it runs on every frame; the other way round, a
  // mouse click would skip it.
  return w::register_item(w::Role::Button, caption, selected) || clicked;
}

}  // namespace

void App::setup_dialog() {
  // Read once per frame, so body and footer agree on the page even when a footer button changes
  // forms.setup_page during the frame.
  const std::size_t page = dlg::setup_page(forms.setup_page);
  const auto machine_page = [&](float width) {
    wrapped("Which machine will sew these designs? You can change it any time.");
    // Only the vertical gap shrinks; the horizontal spacing is passed through as it was.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, LIST_SPACING));
    for (const production::MachinePreset& m : production::machines()) {
      if (entry(dlg::machine_entry(m), m.name == machine.name, width)) {
        // The export format follows the machine, so picking a machine replaces a format chosen
        // earlier.
        machine = m;
        export_format = m.format;
      }
    }
    ImGui::PopStyleVar();
    dlg::faint("The EOX reads DST and DSB; Velmora writes DST, as DSB is untested on it.");
  };
  const auto threads_page = [&](float width) {
    wrapped("Thread charts give each colour its spool number for worksheets and needle setup.");
    const std::vector<production::Palette> charts = library.all_palettes();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, LIST_SPACING));
    for (std::size_t k = 0; k < charts.size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      // Only the index changes here; library.chart gets the chart's name in finish_setup. The
      // chart section of the threads dialog uses the same index.
      if (entry(dlg::chart_entry(charts[k]), k == forms.setup_chart, width)) forms.setup_chart = k;
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    dlg::faint("Add your own chart from a CSV file in the Library.");
    // The index may lie past the end of the list, so it is checked before use; a chart without
    // notes gets no info mark.
    if (forms.setup_chart < charts.size() && !charts[forms.setup_chart].notes.empty()) {
      ImGui::SameLine();
      dlg::info(charts[forms.setup_chart].notes);
    }
  };
  const auto hoop_page = [&](float) {
    w::choice("Units", library.units,
              {{production::Units::Millimetres, "Millimetres"}, {production::Units::Inches, "Inches"}});
    w::row_label("Starting hoop", w::label_column(ImGui::GetContentRegionAvail().x));
    ImGui::SameLine();
    const std::vector<design::Hoop> presets = design::hoop_presets();
    const std::optional<std::size_t> current = dlg::hoop_entry(presets, design.hoop);
    ImGui::SetNextItemWidth(HOOP_W);
    ImGui::PushID("setup_hoop");
    // Filled in by the list and applied after it closes. Picking the current hoop again changes
    // nothing, while for a hoop that is no preset, current is empty and every pick counts as a
    // change.
    std::optional<std::size_t> chosen;
    if (ImGui::BeginCombo("##hoop", design.hoop.name.c_str())) {
      for (std::size_t k = 0; k < presets.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        if (w::selectable(presets[k].name.c_str(), current == k)) chosen = k;
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    w::name_choice(dlg::last_item(), "Starting hoop", design.hoop.name);
    ImGui::PopID();
    // A new hoop is an edit of the design like any other.
    if (chosen && chosen != current) {
      design.hoop = presets[*chosen];
      mark_edited();
      fit_pending = true;
    }
    dlg::faint("Designs are kept in millimetres; inches are for display. DST records 0.1 mm steps.");
  };
  const auto ready_page = [&](float) {
    wrapped("You're set. A few places to start:");
    for (const std::string_view tip : TIPS) {
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      w::text(ui::icons::glyph(dlg::GLYPH_CHECK));
      ImGui::PopStyleColor();
      ImGui::SameLine();
      wrapped(tip);
    }
    ImGui::Dummy(ImVec2(0, TIP_GAP));
    dlg::note(dlg::GLYPH_INFO, palette().text,
              "Test every new design on scrap fabric first. Velmora's files are checked by an independent decoder, "
              "but not yet sewn on an EOX.");
    ImGui::Dummy(ImVec2(0, CHECK_GAP));
    // The checkbox writes straight into the library, so the old value is kept to tell whether a
    // save is needed.
    const bool was = library.check_updates;
    const w::Response box = w::checkbox(library.check_updates, "Check for updates automatically");
    w::hover_text(box, "When Velmora opens and once a day; it installs one only when you say so");
    // Saved at once; a failure here waits for the next save of the library.
    if (library.check_updates != was) (void)library.save();
  };
  const auto body = [&](float width) {
    switch (page) {
      case 0: return machine_page(width);
      case 1: return threads_page(width);
      case 2: return hoop_page(width);
      default: return ready_page(width);
    }
  };
  const auto footer = [&](float) {
    bool back = false, next = false, skip = false, tutorials = false;
    if (page > 0) {
      back = dlg::plain_button("Back");
      ImGui::SameLine();
    }
    // True on page 3 of four; there Next gives way to the button that ends the wizard.
    const bool last = page + 1 == dlg::SETUP_PAGES;
    const char* primary_caption = last ? "Start designing" : "Next";
    const char* other = last ? "Open the tutorials" : "Skip";
    // The width must add up exactly what the callback draws, two buttons and one gap, or the pair
    // would not end at the right edge.
    w::push_right(dlg::plain_width(other) + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(primary_caption),
                  [&] {
                    (last ? tutorials : skip) = dlg::plain_button(other);
                    ImGui::SameLine();
                    (last ? skip : next) = primary(true, primary_caption);
                  });
    // Cannot go below 0, as Back is drawn only when page is above 0.
    if (back) forms.setup_page = page - 1;
    if (next) forms.setup_page = page + 1;
    if (skip || tutorials) finish_setup(tutorials);
  };
  shell(Dialog::Setup, body, footer);
}

// Ends the wizard for Skip, "Start designing" and the tutorials alike, so skipping also counts as
// done and also stores the chart selected at that moment.
void App::finish_setup(bool tutorials) {
  library.setup_done = true;
  const std::vector<production::Palette> charts = library.all_palettes();
  // With no chart at that index the library keeps the chart it had.
  if (forms.setup_chart < charts.size()) library.chart = charts[forms.setup_chart].name;
  // A failed save is reported but does not hold the wizard open; the choices stay in memory.
  if (auto saved = library.save(); !saved) toast_err("Couldn't save your setup: " + saved.error());
  forms.dialog = tutorials ? Dialog::Tutorials : Dialog::None;
}

}  // namespace app
