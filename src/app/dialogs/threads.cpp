// Threads and needles: the design's threads, a thread chart to take colours
// from, and the thread on each needle of a multi-needle machine.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "production/needles.hpp"
#include "ui/cards.hpp"
#include "ui/colour.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// Thread rows.
constexpr float ROW_SPACING = 2, ROW_PAD = 2, ROW_RADIUS = 7, NUMBER_W = 28, MIN_NAME_W = 80;
constexpr float BRAND_W = 96, CODE_W = 64, NEEDLE_W = 96, NEEDLE_H = 26, REMOVE_SIZE = 32;
// Room the name field leaves: the rest of the row on either kind of machine.
constexpr float RESERVE_EXTRA = 12, RESERVE_SINGLE = 208, RESERVE_MULTI = 304;
// The removal row: its indent, the mark of the receiving thread, its combo.
constexpr float REMOVAL_INDENT = 34, MARK_SIZE = 18, MARK_RADIUS = 8, MOVE_TO_W = 220;
constexpr int MARK_RING_ALPHA = 90;
// Needle pins: 0 is any needle, up to the widest machine.
constexpr int MAX_PIN = 15;
// Chart section.
constexpr float CHART_W = 250, SEARCH_W = 190, SWATCH = 24, SWATCH_GAP = 4, SECTION_GAP = 4;
// Needle grid.
constexpr int GRID_COLUMNS = 5;
// NO_DOT is the width of the blank left where no thread matches a needle's entry.
constexpr float GRID_GAP_X = 12, GRID_GAP_Y = 3, NUMBER_CELL = 22, ENTRY_W = 64, DOT = 14, NO_DOT = 18;

}  // namespace

// There is no Cancel: the body writes edits straight into the design and library, and Done only
// closes the dialog.
void App::threads_dialog() {
  shell(
      Dialog::Threads, [&](float width) { threads_body(width); },
      [&](float) {
        dlg::faint("Changes apply as you make them.");
        ImGui::SameLine();
        w::push_right(dlg::primary_width("Done"), [&] {
          if (primary(true, "Done")) forms.dialog = Dialog::None;
        });
      });
}

// Checks the stored row against the current threads, because threads_row may outlive its thread:
// with row 2 stored and only two threads left, nothing is highlighted.
std::optional<std::size_t> App::threads_highlight_now() const {
  if (!threads_row || *threads_row >= design.threads.size()) return std::nullopt;
  return threads_row;
}

// Draws one row per thread and returns whether a field, colour or needle pin was edited. Removals
// go through remove_thread and do not raise the result.
bool App::thread_rows() {
  bool changed = false;
  const bool multi = machine.needles >= 2;
  const std::size_t count = design.threads.size();
  const std::optional<std::size_t> lit = threads_highlight_now();
  // Requests are only noted in the loop and carried out after it, since the loop holds a reference
  // into design.threads and a fixed count that a removal would break.
  std::optional<std::size_t> remove, confirm;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Three gaps separate name, brand, code and remove button; a multi-needle machine adds a fourth
  // gap and the needle field. With a spacing of 8 that is 244 or 348, so in 500 of free width the
  // name gets 256 or 152.
  const float reserve =
      3 * spacing + RESERVE_EXTRA + (multi ? spacing + RESERVE_MULTI : RESERVE_SINGLE);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, ROW_SPACING));
  for (std::size_t i = 0; i < count; ++i) {
    ImGui::PushID(static_cast<int>(i));
    design::Thread& t = design.threads[i];
    const std::string number = std::to_string(i + 1);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The row is drawn on channel 1 and its highlight later on channel 0, because the row's height
    // is known only once its contents are laid out. The merge puts channel 0 underneath.
    ImGui::GetWindowDrawList()->ChannelsSplit(2);
    ImGui::GetWindowDrawList()->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    // ROW_PAD less the spacing that ImGui adds after the item, so the gap comes to ROW_PAD in
    // total.
    ImGui::Dummy(ImVec2(0, ROW_PAD - ROW_SPACING));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ROW_PAD);
    // a. The number: highlights the row for a chart colour.
    char caption[24];
    // Pads single digits with a space, so 9 and 10 take the same number of characters.
    std::snprintf(caption, sizeof caption, "%2zu", i + 1);
    ImGui::AlignTextToFramePadding();
    const bool picked = ImGui::Selectable(caption, lit == i, 0, ImVec2(NUMBER_W - 8, 0));
    if (w::register_item(w::Role::Button, "Thread " + number, lit == i) || picked) {
      // A press on the lit row clears the highlight. As lit was read before the loop, the new
      // state shows on the next frame.
      threads_row = lit == i ? std::nullopt : std::optional(i);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Highlight, then click a chart colour to replace it");
    ImGui::SameLine();
    // b-e. Colour, name, brand and code.
    w::Rgb c{t.rgb[0], t.rgb[1], t.rgb[2]};
    // The colour well edits a copy, which is written back to the thread only on a change.
    if (w::colour_well(c, "Thread " + number + " colour").changed) {
      t.rgb = {c.r, c.g, c.b};
      changed = true;
    }
    ImGui::SameLine();
    // The "|=" form calls the field every time; a short-circuiting "||" would leave fields undrawn
    // once something had changed.
    changed |= dlg::hinted_field("##name", "Name", t.name,
                                 std::max(ImGui::GetContentRegionAvail().x - reserve, MIN_NAME_W), "Name");
    if (!t.name.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", t.name.c_str());
    ImGui::SameLine();
    changed |= dlg::hinted_field("##brand", "Brand", t.brand, BRAND_W, "Brand");
    ImGui::SameLine();
    changed |= dlg::hinted_field("##code", "Number", t.code, CODE_W, "Number");
    // f. The pinned needle.
    if (multi) {
      ImGui::SameLine();
      int pin = t.needle;
      ImGui::SetNextItemWidth(NEEDLE_W);
      // The text for 0 has no number in it, so the field shows the words alone; other values go
      // through "%d".
      const char* format = pin == 0 ? "Any needle" : "Needle %d";
      if (ImGui::DragInt("##needle", &pin, 0.1f, 0, MAX_PIN, format, ImGuiSliderFlags_AlwaysClamp)) {
        // Clamped before narrowing to 8 bits, so an out-of-range number cannot wrap around to
        // another needle.
        t.needle = static_cast<std::uint8_t>(std::clamp(pin, 0, MAX_PIN));
        changed = true;
      }
      w::register_item(w::Role::NumericField, "Pin this thread to a needle");
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Pin this thread to a needle");
    }
    // g. Remove.
    ImGui::SameLine();
    const std::size_t uses = dlg::thread_uses(design, i);
    // The last remaining thread cannot be removed; the click test below checks the count again.
    if (count < 2) ImGui::BeginDisabled();
    const w::Response r = w::icon_button_sized(ui::icons::glyph(dlg::GLYPH_TRASH), dlg::remove_hover(count, uses),
                                               false, REMOVE_SIZE);
    if (count < 2) ImGui::EndDisabled();
    // Named by its thread, not by its hover text, for scripts and screen readers.
    dlg::rename(r, "Remove thread " + number);
    if (r.clicked && count >= 2) remove = i;
    ImGui::Dummy(ImVec2(0, ROW_PAD - ROW_SPACING));
    // h. The waiting removal.
    if (forms.thread_removal && forms.thread_removal->first == i) {
      // The pair holds the thread to remove and the one that takes over its uses. This is a
      // reference, so choosing in the combo updates the waiting removal directly.
      std::size_t& to = forms.thread_removal->second;
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + REMOVAL_INDENT);
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      ImGui::AlignTextToFramePadding();
      w::text(dlg::removal_caption(uses));
      ImGui::PopStyleColor();
      ImGui::SameLine();
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::Dummy(ImVec2(MARK_SIZE, MARK_SIZE));
      const ImVec2 mid(at.x + MARK_SIZE / 2, at.y + MARK_SIZE / 2);
      ImGui::GetWindowDrawList()->AddCircleFilled(mid, MARK_RADIUS, w::col(ui::theme::opaque(design.threads[to].rgb)));
      ImGui::GetWindowDrawList()->AddCircle(mid, MARK_RADIUS, IM_COL32(0, 0, 0, MARK_RING_ALPHA), 0, 1);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(MOVE_TO_W);
      ImGui::PushID("thread_move_to");
      const std::string shown = dlg::thread_label(to, design.threads[to]);
      if (ImGui::BeginCombo("##move", shown.c_str())) {
        for (std::size_t k = 0; k < count; ++k) {
          // The thread being removed cannot receive its own stitches, so it is not offered.
          if (k == i) continue;
          if (w::selectable(dlg::thread_label(k, design.threads[k]).c_str(), k == to)) to = k;
        }
        ImGui::EndCombo();
      }
      w::name_choice(dlg::last_item(),
                     "Move to", shown);
      ImGui::PopID();
      ImGui::SameLine();
      if (dlg::plain_button("Remove thread")) confirm = i;
      ImGui::SameLine();
      if (dlg::plain_button("Keep it")) forms.thread_removal.reset();
    }
    ImGui::EndGroup();
    ImGui::GetWindowDrawList()->ChannelsSetCurrent(0);
    if (lit == i) {
      // The last item is now the whole group, so its bottom includes the removal row when that is
      // open; the right edge comes from the content width.
      const ImVec2 end(top.x + ImGui::GetContentRegionAvail().x, ImGui::GetItemRectMax().y);
      w::fill_rect(top, end, ROW_RADIUS, palette().accent_soft);
    }
    ImGui::GetWindowDrawList()->ChannelsMerge();
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  // The removal asked for in the rows: at once when nothing uses the thread.
  if (remove) {
    if (dlg::thread_uses(design, *remove) == 0) {
      // remove_thread wants a receiver even when nothing uses the thread: the first thread names
      // index 1, any other names index 0. Both exist, as removal needs at least two threads.
      remove_thread(*remove, *remove == 0 ? 1 : 0);
    } else {
      // A thread in use waits for confirmation, with the result of nearest_thread as the receiver
      // first offered.
      forms.thread_removal = std::pair(*remove, dlg::nearest_thread(design.threads, *remove));
    }
  }
  if (confirm && forms.thread_removal) {
    // Takes the pair out and clears the waiting removal before the threads change, so its indices
    // cannot be applied a second time.
    const auto [i, to] = *std::exchange(forms.thread_removal, std::nullopt);
    remove_thread(i, to);
  }
  return changed;
}

// Draws the chart picker, the search and the swatches, and returns whether the design's threads
// changed. Browsing charts or typing a search does not count as a change.
bool App::chart_section() {
  bool changed = false;
  const std::vector<production::Palette> charts = library.all_palettes();
  // The index is shared with the setup wizard and the list may be shorter now, so it is pulled
  // back into range; an empty list gives 0.
  forms.setup_chart = std::min(forms.setup_chart, charts.empty() ? 0 : charts.size() - 1);
  // Points into the local list and is set before the combo, so a newly chosen chart shows its
  // swatches from the next frame.
  const production::Palette* chart = charts.empty() ? nullptr : &charts[forms.setup_chart];
  if (chart && !chart->notes.empty()) {
    dlg::heading_with_note("Chart", chart->notes);
  } else {
    dlg::heading("Chart");
  }
  ImGui::SetNextItemWidth(CHART_W);
  ImGui::PushID("palette");
  const std::string shown = chart ? chart->name : "";
  if (ImGui::BeginCombo("##chart", shown.c_str())) {
    for (std::size_t k = 0; k < charts.size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      const std::string entry = charts[k].name + " (" + std::to_string(charts[k].threads.size()) + ")";
      if (w::selectable(entry.c_str(), k == forms.setup_chart)) forms.setup_chart = k;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  w::name_choice(dlg::last_item(),
                 "Chart", shown);
  ImGui::PopID();
  ImGui::SameLine();
  const std::string hint = ui::icons::label(ui::icons::glyph(dlg::GLYPH_SEARCH), "Find a number or name");
  dlg::hinted_field("##search", "Find a number or name", forms.chart_search, SEARCH_W, hint.c_str());
  ImGui::SameLine();
  // The button comes before the test of chart so that it is drawn even when there is none.
  if (dlg::plain_button("Match all to this chart") && chart) changed |= match_all(*chart);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Give every thread the nearest chart colour and its number");
  if (!chart) return changed;
  // The swatches that pass the search, wrapping.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(SWATCH_GAP, SWATCH_GAP));
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  bool any = false;
  std::optional<std::size_t> taken;
  for (std::size_t k = 0; k < chart->threads.size(); ++k) {
    const production::PaletteThread& row = chart->threads[k];
    if (!dlg::search_passes(forms.chart_search, row)) continue;
    // Stays on the line only if a whole swatch still fits after the previous one: with the right
    // edge at 300, a swatch ending at 270 leaves room (270 + 4 + 24 = 298), one ending at 273 does
    // not. The first swatch shown has no predecessor to measure.
    if (any && ImGui::GetItemRectMax().x + SWATCH_GAP + SWATCH <= right) ImGui::SameLine();
    any = true;
    // The id is the thread's place in the chart, not among the matches, so a swatch keeps its id
    // as the search narrows.
    ImGui::PushID(static_cast<int>(k));
    const w::Response r = w::swatch(ui::theme::opaque(row.rgb), false, row.code + " " + row.name, SWATCH);
    ImGui::PopID();
    if (r.tip_hovered) {
      ImGui::SetTooltip("%s", (chart->brand + " " + row.code + " " + row.name +
                               (row.note.empty() ? std::string() : "  \n" + row.note))
                                  .c_str());
    }
    if (r.clicked) taken = k;
  }
  ImGui::PopStyleVar();
  if (!any) dlg::faint("No thread on this chart matches that.");
  if (taken) {
    design::Thread t = chart->thread(chart->threads[*taken]);
    if (const auto lit = threads_highlight_now()) {
      // Replaces the highlighted thread's colour and details but keeps its needle pin. With no
      // highlight the colour is appended as a new thread, unpinned.
      t.needle = design.threads[*lit].needle;
      design.threads[*lit] = t;
    } else {
      t.needle = 0;
      design.threads.push_back(t);
    }
    changed = true;
  }
  return changed;
}

// Replaces each thread by the chart row nearest in colour and returns whether any differed. A
// thread for which no row is found is left alone.
bool App::match_all(const production::Palette& chart) {
  bool changed = false;
  for (design::Thread& t : design.threads) {
    const auto row = dlg::nearest_row(chart, t.rgb);
    if (!row) continue;
    design::Thread m = chart.thread(chart.threads[*row]);
    // The pin is carried over before the comparison, so a thread that already equals its match
    // does not count as changed.
    m.needle = t.needle;
    if (m != t) changed = true;
    t = m;
  }
  return changed;
}

bool App::needle_section() {
  bool changed = false;
  const std::size_t n = machine.needles;
  dlg::heading_with_note("On the machine now",
                         "Thread numbers loaded on each needle. Matching threads use those needles, so you rethread less.");
  // Grows the list but does not cut it, so entries past this machine's needle count survive a
  // switch to a smaller machine until the load or clear button rewrites the list.
  if (library.needles.size() < n) library.needles.resize(n);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(GRID_GAP_X, GRID_GAP_Y));
  ImGui::PushID("needles");
  for (std::size_t k = 0; k < n; ++k) {
    // Every fifth cell starts a new line: needles 1 to 5 fill the first row, and k = 5 opens the
    // second with needle 6.
    if (k % GRID_COLUMNS != 0) ImGui::SameLine();
    ImGui::PushID(static_cast<int>(k));
    ImGui::BeginGroup();
    const std::string number = std::to_string(k + 1);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(NUMBER_CELL, NUMBER_CELL));
    w::paint_text_centred(at, ImVec2(at.x + NUMBER_CELL, at.y + NUMBER_CELL), ui::theme::Family::Proportional, 13,
                          palette().faint_text, number);
    ImGui::SameLine(0, 4);
    changed |= dlg::hinted_field("##needle", "Needle " + number, library.needles[k], ENTRY_W, "\u2014");
    ImGui::SameLine(0, 4);
    const std::string& entry = library.needles[k];
    const auto thread = std::ranges::find_if(design.threads, [&](const design::Thread& t) {
      // Threads without a code are passed over; otherwise an empty needle entry would match the
      // first of them and show its colour. When several threads share a code, the first gives the
      // dot.
      return !t.code.empty() && dlg::same_ignoring_case(t.code, entry);
    });
    if (thread != design.threads.end()) {
      w::swatch_mark(ui::theme::opaque(thread->rgb), DOT);
    } else {
      ImGui::Dummy(ImVec2(NO_DOT, DOT));
    }
    ImGui::EndGroup();
    ImGui::PopID();
  }
  ImGui::PopID();
  ImGui::PopStyleVar();
  if (dlg::plain_button("Load this design's threads in order")) {
    std::vector<std::string> codes;
    for (const production::NeedleStop& s :
         production::needle_plan(design, pattern, static_cast<std::uint8_t>(n), library.needles)) {
      // Stops with no thread, or with an index outside the design, add no code to the list.
      if (s.thread && *s.thread < design.threads.size()) codes.push_back(design.threads[*s.thread].code);
    }
    library.needles = dlg::needles_in_order(codes, n);
    changed = true;
  }
  ImGui::SameLine();
  if (dlg::plain_button("Clear")) {
    // Leaves exactly n blank entries, dropping any kept for a larger machine.
    library.needles.assign(n, "");
    changed = true;
  }
  return changed;
}

void App::threads_body(float) {
  if (const auto& r = forms.thread_removal;
      r && (r->first >= design.threads.size() || r->second >= design.threads.size() || r->first == r->second)) {
    forms.thread_removal.reset();
  }
  dlg::heading("In this design");
  bool changed = thread_rows();
  ImGui::Dummy(ImVec2(0, SECTION_GAP));
  w::hairline();
  changed |= chart_section();
  // The same threshold that shows the pin field in the rows: a single-needle machine gets neither.
  if (machine.needles >= 2) {
    ImGui::Dummy(ImVec2(0, SECTION_GAP));
    w::hairline();
    changed |= needle_section();
  }
  if (changed) {
    // Runs once for the edits of all sections together. Needle entries live in the library but
    // mark the design as edited too.
    mark_edited();
    (void)library.save();  // a library left unsaved is saved at the next change or at exit
  }
}

}  // namespace app
