// Export for machine: the machine family and file type, the joining settings
// that matter to the machine, the extra files, and the needle plan; and the
// sewing-order proposal, now and optimised side by side.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "app/io.hpp"
#include "app/panels/status_bar.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// Draws the machine export dialog and the sewing-order proposal, and builds the short texts both
// show. The export body runs its left column first and the needle plan second, so a machine picked
// on the left already decides the plan drawn in the same frame. Both sides work on the App's
// shared state: machine, export_format, export_options, design and library. The text helpers in
// dialogs take plain values and touch no interface state. Footer buttons set local flags that are
// acted on after the row is laid out.
constexpr char32_t GLYPH_WORKSHEET = 0xE3DC, GLYPH_FAILING = 0xE4F8;
// The left column, its machine rows and their spacing; the gap to the needle plan.
// The left column is never narrower than LEFT_W.
constexpr float LEFT_W = 330, MACHINE_ROW_H = 26, MACHINE_SPACING = 2, COLUMN_GAP = 18;
// The needle plan's grid: gaps between cells, the thread cell's least width, the colour dot.
constexpr float PLAN_GAP_X = 10, PLAN_GAP_Y = 6, THREAD_CELL_W = 250, DOT = 16;
// The EOX takes at most this many colour steps.
constexpr std::size_t MAX_STEPS = 200;
// The optimisation grid's gaps, and the gap above its notes.
constexpr float OPT_COLUMN_GAP = 28, OPT_ROW_GAP = 8, OPT_NOTE_GAP = 6;
// Size of the figures in the Optimized column, which are drawn semibold to stand out from those
// under Now.
constexpr float PROPOSED_PT = 13;
// A wrap width no label of the grid reaches.
constexpr float NO_WRAP = 1e6f;
constexpr double MM_PER_INCH = 25.4;

const w::Param TRIM_MOVES{3.0,
                          {1, 12},
                          {0.5, 30},
                          "Trim moves over",
                          "Moves longer than this tie off, trim and tie back in. The EOX also trims after 3 jumps in "
                          "a row.",
                          0.1,
                          std::nullopt,
                          w::Unit::Length};

// Text in one colour, wrapping at the column's edge.
void coloured(ui::theme::Rgba colour, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  ImGui::PushTextWrapPos(0);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The left column: wide enough for the file type box to show its longest caption whole.
float left_width() {
  // Measures the same captions the file type box draws, so a change to format_caption carries over
  // to the width.
  float widest = 0;
  for (const formats::Format f : formats::ALL_FORMATS) {
    widest = std::max(widest, ImGui::CalcTextSize(dialogs::format_caption(f).c_str()).x);
  }
  // The box needs its text, the padding on both sides and a square arrow button as high as the
  // frame. With a widest caption of 300, padding of 8 and a frame height of 24 that gives 340,
  // which beats LEFT_W; a caption of 250 gives 290, and the column stays at 330.
  const float box = widest + 2 * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
  return std::max(LEFT_W, std::ceil(box));
}

// Sets or clears one bit and leaves the others alone: flags 0b101 with flag 0b100 turned off
// becomes 0b001. The bit operators work in int, hence the cast back to eight bits.
void set_flag(std::uint8_t& flags, std::uint8_t flag, bool on) {
  flags = static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag);
}

}  // namespace

namespace dialogs {

// The caption is also the row's ImGui ID in export_machine_list, so two presets need to differ in
// name or format to stay separate rows.
std::string machine_caption(const production::MachinePreset& m) { return m.name + "   " + m.format.ext_caps(); }

std::string format_caption(formats::Format f) { return f.ext_caps() + "  " + std::string(f.label()); }

// Compares the plan with what the machine can hold and returns the notes to show above it, or an
// empty list when nothing stands out. The flag in each note picks the colour: false is drawn as a
// warning, true as an error.
std::vector<PlanNote> plan_notes(const std::vector<production::NeedleStop>& plan, std::size_t needles) {
  std::vector<std::size_t> threads;
  for (const production::NeedleStop& s : plan) {
    // Steps without a thread don't count towards the number of threads.
    if (s.thread) threads.push_back(*s.thread);
  }
  std::ranges::sort(threads);
  // unique only drops neighbours that are equal, so the list has to be sorted first. It returns
  // the leftover tail, whose start marks the count: threads 0, 2, 0, 1 sort to 0, 0, 1, 2, shrink
  // to 0, 1, 2, and the tail begins at 3. On a two-needle machine that gives the rethreading note.
  const auto distinct = static_cast<std::size_t>(std::ranges::unique(threads).begin() - threads.begin());
  std::vector<PlanNote> notes;
  if (distinct > needles) {
    notes.push_back({std::to_string(distinct) + " threads but " + std::to_string(needles) +
                         " needles: some needles need rethreading mid-design.",
                     false});
  }
  // Counts every step, pauses and repeated threads included. Exactly 200 steps pass and 201 give
  // the error. The number in the message is written out by hand, so it has to change along with
  // MAX_STEPS.
  if (plan.size() > MAX_STEPS) {
    notes.push_back({std::to_string(plan.size()) + " colour steps: the EOX takes at most 200.", true});
  }
  return notes;
}

// Gives "1 check failing" and "3 checks failing"; the footer asks for it only when the count is
// above zero.
std::string failing_caption(std::size_t failing) {
  return std::to_string(failing) + " check" + plural(failing) + " failing";
}

// The order counts as unchanged when each position holds its own index. For 0, 2, 1 the loop stops
// at position 1, which holds 2, and returns true; an empty order returns false.
bool order_changed(const std::vector<std::size_t>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != i) return true;
  }
  return false;
}

// Takes millimetres whatever the display unit is and converts only for the text: 100 mm reads
// "100.0 mm" or "3.94 in". Inches get a second decimal because a tenth of an inch is much coarser
// than a tenth of a millimetre.
std::string jump_length(double mm, bool inches) {
  char buf[48];
  if (inches) {
    std::snprintf(buf, sizeof buf, "%.2f in", mm / MM_PER_INCH);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f mm", mm);
  }
  return buf;
}

}  // namespace dialogs

void App::export_machine_list() {
  dlg::heading("Machine");
  // Only the vertical spacing is tightened; the horizontal value is passed through as it was.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, MACHINE_SPACING));
  for (const production::MachinePreset& m : production::machines()) {
    const std::string caption = dlg::machine_caption(m);
    // Presets are matched by name, so the name is what marks a row as the current machine.
    const bool chosen = m.name == machine.name;
    ImGui::PushID(caption.c_str());
    const bool picked = ImGui::Selectable(caption.c_str(), chosen, 0, ImVec2(left_width(), MACHINE_ROW_H));
    // register_item stands first because || skips its right side once the left is true. The other
    // way round, a clicked row would not be registered in that frame.
    if (w::register_item(ui::access::Role::Button, caption, chosen) || picked) {
      machine = m;
      // Picking a machine also resets the file type to that machine's own format, replacing an
      // earlier choice in the box below. The user can still change it there afterwards.
      export_format = m.format;
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void App::export_file_type() {
  if (export_format == formats::Format::Dst) {
    dlg::heading_with_note("File type",
                           "DST stores stitches, jumps and colour changes in 0.1 mm steps, up to 12.1 mm per step. "
                           "Trims are written as three jumps, which the EOX trims on by default.");
  } else if (export_format == formats::Format::Dsb) {
    dlg::heading_with_note("File type",
                           "DSB hasn't been sewn on a machine yet, so it's untested on the EOX. DST is the safe choice.");
  } else {
    dlg::heading("File type");
  }
  const std::string current = dlg::format_caption(export_format);
  ImGui::SetNextItemWidth(left_width());
  const bool open = ImGui::BeginCombo("##fmt", current.c_str());
  // Has to come before the popup's rows are drawn, as last_item refers to whatever widget came
  // last.
  w::name_choice(dlg::last_item(), "File type", current);
  if (open) {
    for (const formats::Format f : formats::ALL_FORMATS) {
      if (w::selectable(dlg::format_caption(f).c_str(), f == export_format)) export_format = f;
    }
    // EndCombo may only be called when BeginCombo returned true.
    ImGui::EndCombo();
  }
  // Reads export_format again after the box, so the option or note below fits a format picked in
  // this very frame. The heading's note above was chosen earlier and follows one frame later.
  if (export_format == formats::Format::Dst) {
    // The checkbox needs a bool, so the bit is unpacked into one and written back by set_flag each
    // frame, changed or not. The bit keeps its value while another format is chosen, because this
    // branch runs for DST alone.
    bool tc = (export_options.flags & formats::FLAG_TC_LINES) != 0;
    const w::Response r = w::checkbox(tc, "Thread colours in the header (TC lines)");
    w::hover_text(r, "Some software reads these. Leave off for the EOX unless tested.");
    set_flag(export_options.flags, formats::FLAG_TC_LINES, tc);
  } else if (export_format == formats::Format::Dsb) {
    dlg::note(dlg::GLYPH_WARNING, palette().warning, "Untested on a machine; DST is safer.");
  } else if (export_format == formats::Format::Svg) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + left_width());
    dlg::faint("An SVG drawing of the stitches, for proofs. Machines can't sew it.");
    ImGui::PopTextWrapPos();
  }
}

void App::export_joining() {
  dlg::heading("Joining objects");
  // A copy taken before the widgets run. Comparing it with the settings afterwards marks the
  // design as edited only when a value really changed, not each time the dialog is drawn.
  const design::params::Sewing before = design.sewing;
  w::param(design.sewing.trim_len, TRIM_MOVES, library.units == production::Units::Inches, false);
  const w::Response ties = w::checkbox(design.sewing.ties, "Lock stitches at starts and ends");
  w::hover_text(ties, "The EOX also adds its own lock stitches at trims (Trim Lock Stitch on its panel).");
  w::checkbox(design.sewing.hidden_travel, "Travel under stitching where it's hidden");
  if (design.sewing != before) mark_edited();
}

void App::export_left_column() {
  export_machine_list();
  export_file_type();
  export_joining();
  dlg::heading("Also save");
  w::checkbox(with_worksheet, "Worksheet (HTML to print) next to the file");
  // Shown only when the design has applique pieces.
  if (!io::applique_ids(design).empty()) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + left_width());
    dlg::faint("Cutting lines (SVG) for the applique pieces are saved next to it too.");
    ImGui::PopTextWrapPos();
  }
}

void App::export_plan_row(std::size_t step, const production::NeedleStop& s) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  char number[24];
  // Pads to two places so that single digits line up with double ones: 7 becomes " 7". A 64-bit
  // count has at most 20 digits, so it fits the buffer with its terminator.
  std::snprintf(number, sizeof number, "%2zu", step);
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
  w::text(number);
  ImGui::PopStyleColor();
  ImGui::TableNextColumn();
  // The colour dot depends on the thread alone, so a pause step that has a thread shows its dot
  // next to the pause text.
  if (s.thread) {
    w::swatch_mark(ui::theme::opaque(design.thread(*s.thread).rgb), DOT);
    ImGui::SameLine();
  }
  // A pause text wins over the thread's label, and a step with neither falls back to the plain
  // word "Thread".
  if (s.pause) {
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().strong_text));
    w::text(ui::icons::glyph(dlg::GLYPH_PAUSE) + " " + *s.pause);
    ImGui::PopStyleColor();
  } else if (s.thread) {
    w::text(canvas::thread_label(design.thread(*s.thread)));
  } else {
    w::text("Thread");
  }
  ImGui::TableNextColumn();
  w::needle_chip(s.needle);
  ImGui::TableNextColumn();
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
  w::text(panels::format_thousands(s.stitches));
  ImGui::PopStyleColor();
}

void App::export_needle_plan() {
  dlg::heading_with_note("Needle plan",
                         "DST files store colour changes, not colours: set each step to this needle on the machine. "
                         "Pin a thread to a needle in Threads.");
  // With one needle there is nothing to assign, so this returns before a plan is worked out.
  if (machine.needles < 2) {
    coloured(palette().text, "Single-needle machine: it pauses at each colour block for a thread change.");
    return;
  }
  const std::vector<production::NeedleStop> plan =
      production::needle_plan(design, pattern, machine.needles, library.needles);
  for (const dlg::PlanNote& n : dlg::plan_notes(plan, machine.needles)) {
    dlg::note(dlg::GLYPH_WARNING, n.error ? palette().error : palette().warning, n.text);
  }
  // Cell padding applies on both sides of a cell, so two neighbours add up to the full gap: 5 and
  // 5 make the 10 of PLAN_GAP_X.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(PLAN_GAP_X / 2, PLAN_GAP_Y / 2));
  if (ImGui::BeginTable("plan_grid", 4, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("step");
    ImGui::TableSetupColumn("thread", ImGuiTableColumnFlags_WidthFixed, THREAD_CELL_W);
    ImGui::TableSetupColumn("needle");
    ImGui::TableSetupColumn("stitches");
    for (std::size_t k = 0; k < plan.size(); ++k) {
      // The same thread can turn up in several steps, so the position, not the thread, keeps the
      // rows' IDs apart.
      ImGui::PushID(static_cast<int>(k));
      export_plan_row(k + 1, plan[k]);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (std::ranges::any_of(plan, [](const production::NeedleStop& s) { return s.pause.has_value(); })) {
    dlg::note(dlg::GLYPH_PAUSE, palette().text,
              "Pauses are steps on the same needle. The EOX runs those on (Same Color Auto Start), so set the "
              "Appliqu\u00e9 flag on each step after a pause, or sew in A/M mode.");
  }
}

void App::export_footer() {
  // Failing checks add a count and a way to the Checks tab, but they don't block the export: the
  // button further down is enabled either way.
  if (const std::size_t failing = io::failing_checks(warnings); failing > 0) {
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().error));
    ImGui::AlignTextToFramePadding();
    w::text(ui::icons::glyph(GLYPH_FAILING));
    ImGui::SameLine();
    w::text(dlg::failing_caption(failing));
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (dlg::plain_button("Review")) {
      // The dialog closes here so that the Checks tab behind it can be reached.
      left_tab = LeftTab::Checks;
      forms.dialog = Dialog::None;
    }
  }
  const std::string preview = "Preview image\u2026";
  const std::string sheet = ui::icons::label(ui::icons::glyph(GLYPH_WORKSHEET), "Worksheet\u2026");
  const std::string go =
      ui::icons::label(ui::icons::glyph(dlg::GLYPH_EXPORT), "Export " + export_format.ext_caps() + "\u2026");
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  bool do_preview = false, do_sheet = false, do_export = false;
  // push_right needs the total width before anything is drawn: three buttons and the two gaps
  // between them. Widths of 120, 110 and 130 with a gap of 8 ask for 376. A button added to the
  // callback has to be added to this sum too.
  w::push_right(dlg::plain_width(preview) + dlg::plain_width(sheet) + dlg::primary_width(go) + 2 * gap, [&] {
    do_preview = dlg::plain_button(preview.c_str());
    ImGui::SameLine();
    do_sheet = dlg::plain_button(sheet.c_str());
    ImGui::SameLine();
    do_export = primary(true, go);
  });
  // The actions run once the row is finished, outside the callback that lays it out.
  if (do_export) export_machine_file();
  if (do_sheet) export_worksheet();
  if (do_preview) export_png();
}

void App::export_dialog() {
  // Two table columns hold the widgets that fill their row to the column's edge.
  const auto body = [&](float) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(COLUMN_GAP / 2, 0));
    // Without outer padding the two columns reach the body's edges, and COLUMN_GAP opens only
    // between them.
    if (ImGui::BeginTable("export_columns", 2, ImGuiTableFlags_NoPadOuterX)) {
      ImGui::TableSetupColumn("settings", ImGuiTableColumnFlags_WidthFixed, left_width());
      ImGui::TableSetupColumn("needles", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      export_left_column();
      ImGui::TableNextColumn();
      export_needle_plan();
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  };
  shell(Dialog::Export, body, [&](float) { export_footer(); });
}

void App::optimize_dialog() {
  // The dialog can't show anything without a proposal, so it closes itself instead of reading an
  // empty optional.
  if (!proposal) {
    forms.dialog = Dialog::None;
    return;
  }
  // A copy, so the figures don't hang on the stored proposal, which the footer may reset.
  const stitch::optimize::Proposal p = *proposal;
  const bool changed = dlg::order_changed(p.order);
  const bool inches = library.units == production::Units::Inches;
  const auto cell = [](const std::string& text) {
    ImGui::TableNextColumn();
    w::text(text);
  };
  const auto body = [&](float) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(OPT_COLUMN_GAP / 2, OPT_ROW_GAP / 2));
    if (ImGui::BeginTable("opt", 3, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableNextRow();
      // Leaves the corner cell empty, above the row names.
      ImGui::TableNextColumn();
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      cell("Now");
      cell("Optimized");
      ImGui::PopStyleColor();
      const auto row = [&](const char* name, const std::string& now, const std::string& then) {
        ImGui::TableNextRow();
        cell(name);
        cell(now);
        // semibold doesn't move to the next cell as the cell helper does, so the step is made
        // here.
        ImGui::TableNextColumn();
        dlg::semibold(then, PROPOSED_PT, palette().strong_text, NO_WRAP);
      };
      row("Colour changes", std::to_string(p.before.color_changes), std::to_string(p.after.color_changes));
      row("Trims", std::to_string(p.before.trims), std::to_string(p.after.trims));
      row("Jumps", dlg::jump_length(p.before.jump_mm, inches), dlg::jump_length(p.after.jump_mm, inches));
      row("Stitches", panels::format_thousands(p.before.stitches), panels::format_thousands(p.after.stitches));
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, OPT_NOTE_GAP));
    dlg::faint("What has to stay put does.");
    ImGui::SameLine();
    dlg::info("Locked objects stay where they are, fills that overlap keep their layering, and patch stages keep "
              "their order.");
    if (!changed) dlg::note(dlg::GLYPH_CHECK, palette().text, "The order is already as good as it gets.");
  };
  const auto footer = [&](float) {
    // With an unchanged order there is nothing to keep or replace, so the button simply reads
    // "Close".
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
      // Dropping the proposal means a later opening needs a fresh one; otherwise the check at the
      // top closes the dialog again.
      proposal.reset();
      forms.dialog = Dialog::None;
    }
  };
  shell(Dialog::Optimize, body, footer);
}

}  // namespace app
