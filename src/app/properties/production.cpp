// The production tab of the properties panel with nothing selected: the job
// printed on the worksheet, the machine in use and the ways out.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "app/io.hpp"
#include "app/panels/title_bar.hpp"
#include "app/properties/design.hpp"
#include "app/properties/parts.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// The room kept right of the text fields and the dropdown.
constexpr float FIELD_INSET = 8;
// The notes field is three lines high.
constexpr int NOTES_LINES = 3;
// Machine limits: the needles a head can carry, the speeds machines sew at.
constexpr w::Range NEEDLES{1, 15}, SPEED{100, 1500};
// Drag speeds of the needle and speed fields, and the speed field's width.
constexpr double NEEDLE_DRAG = 0.05, SPEED_DRAG = 5;
constexpr float SPEED_FIELD_W = 150;
constexpr char32_t THREADS_GLYPH = 0xE82E, WORKSHEET_GLYPH = 0xE3DC;

float field_width() { return std::max(ImGui::GetContentRegionAvail().x - FIELD_INSET, 1.0f); }

bool job_body(design::Production& info) {
  bool changed = false;
  row_caption("Customer or job");
  ImGui::SetNextItemWidth(field_width());
  changed |= w::text_field("##customer", "Customer or job", info.customer);
  row_caption("Revision");
  ImGui::AlignTextToFramePadding();
  note(revision_text(info.revision), palette().text, BODY_PT);
  note("Notes for the operator", palette().text, BODY_PT);
  const float height = ImGui::GetTextLineHeight() * NOTES_LINES + 2 * ImGui::GetStyle().FramePadding.y;
  changed |= w::text_area("##notes", "Notes for the operator", info.notes, ImVec2(-FLT_MIN, height),
                          "Printed on the worksheet");
  return changed;
}

// What the machine card asks for once it has been drawn.
struct MachinePicks {
  std::optional<production::MachinePreset> family;
  bool threads = false;
};

MachinePicks machine_body(production::MachinePreset& machine) {
  MachinePicks out;
  row_caption("Model");
  if (begin_menu("##machine", "Model", machine.name, field_width())) {
    for (const production::MachinePreset& m : production::machines()) {
      if (menu_entry(m.name, m == machine)) out.family = m;
    }
    ImGui::EndCombo();
  }
  count_row("Needles", machine.needles, NEEDLES, NEEDLE_DRAG, "");
  count_row("Machine speed", machine.spm, SPEED, SPEED_DRAG,
            "For the sewing-time estimate. The playback speed at the bottom is separate.", " stitches/min",
            SPEED_FIELD_W);
  if (machine.needles >= 2) {
    const std::string caption = ui::icons::label(ui::icons::glyph(THREADS_GLYPH), "Threads on the needles\u2026");
    out.threads = dialogs::plain_button(caption.c_str());
  }
  return out;
}

// What the output card asks for.
enum class Out : std::uint8_t { None, Export, Worksheet };

Out output_body(App& app) {
  if (const auto sentence = failing_sentence(io::failing_checks(app.warnings))) {
    warn(*sentence);
  } else {
    outcome("No failing checks.");
  }
  Out out = Out::None;
  if (w::primary_button(export_button_caption(app.export_format)).clicked) out = Out::Export;
  const std::string sheet = ui::icons::label(ui::icons::glyph(WORKSHEET_GLYPH), "Worksheet\u2026");
  wrap_next(dialogs::plain_width(sheet), false);
  if (dialogs::plain_button(sheet.c_str())) out = Out::Worksheet;
  return out;
}

}  // namespace

std::string job_summary(const design::Production& info) {
  return info.customer.empty() ? fill("Revision {}", {num(info.revision)}) : info.customer;
}

std::string revision_text(std::uint32_t revision) { return fill("{} (goes up on every save)", {num(revision)}); }

std::optional<std::string> failing_sentence(std::size_t errors) {
  if (errors == 0) return std::nullopt;
  return dialogs::failing_caption(errors) + ". See the Checks tab before exporting.";
}

std::string export_button_caption(formats::Format format) { return title::export_caption(format) + "\u2026"; }

void production_cards(App& app) {
  const bool changed = w::card_with("card_production", "Job", true, job_summary(app.design.info), [&] {
                         return job_body(app.design.info);
                       }).value_or(false);
  // The machine belongs to the application: picking one leaves the design unmarked.
  const MachinePicks machine = w::card_with("card_machine", "Machine", true, app.machine.name, [&] {
                                 return machine_body(app.machine);
                               }).value_or(MachinePicks{});
  if (machine.family) {
    app.machine = *machine.family;
    app.export_format = machine.family->format;
  }
  if (machine.threads) app.forms.dialog = Dialog::Threads;
  const Out out = w::card("card_output", "Output", true, [&] { return output_body(app); }).value_or(Out::None);
  if (out == Out::Export) app.forms.dialog = Dialog::Export;
  if (changed) app.mark_edited();
  if (out == Out::Worksheet) app.export_worksheet();
}

}  // namespace app::properties
