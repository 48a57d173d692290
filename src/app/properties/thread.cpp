// The thread card: the selection's thread, where it stands against the thread
// charts and the needles, and the palette to give the selection another one.
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "app/canvas/rules.hpp"
#include "app/dialogs/parts.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "production/needles.hpp"
#include "text/path.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// The thread dot: its square's side, the dot's radius and its outline's alpha.
constexpr float DOT_BOX = 28, DOT_RADIUS = 12, DOT_OUTLINE_WIDTH = 1;
// Black at 90 of 255, about 35 % opaque, so the ring darkens the rim of a pale thread without
// framing a dark one heavily.
constexpr int DOT_OUTLINE_ALPHA = 90;
constexpr float LABEL_PT = 13;
// Palette swatches and the add button beside them.
constexpr float SWATCH = 24, ADD_BUTTON = 32, PALETTE_GAP = 6;
constexpr char32_t ADD_GLYPH = 0xE3D4;
constexpr std::string_view MIXED_NOTE = "The selected objects use different threads. Pick one to give them all the same.";

// The result is a view into the caller's characters, so it lasts only as long as they do. For "
// 310\t" the first kept index is 2 and the last 4, giving 4 - 2 + 1 = 3 characters; text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A chart number trimmed and without leading zeros; case is kept.
std::string_view number_key(std::string_view number) {
  std::string_view s = trimmed(number);
  // "0310" becomes "310". When no character differs from '0' the search returns npos, and the
  // clamp to the size turns that into removing everything: "000" and "" both give an empty key.
  // Removing npos characters would be undefined.
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
  return s;
}

// What the card shows of the selection.
struct Shown {
  std::optional<std::size_t> color;  // the first selected object's thread, in sewing order
  // When set, color still holds the first object's thread, so readers must test this before they
  // use color.
  bool mixed = false;
  // Stays empty for a mixed or empty selection, for a machine with one needle at most, and when no
  // stop of the plan sews the thread.
  std::optional<std::uint8_t> needle;
};

// Walks the design's objects rather than the selection, so "first" follows the design's order and
// not the order of clicking. With nothing selected every field keeps its empty default.
Shown shown_thread(const App& app) {
  Shown s;
  const IdSet chosen(app.selection);
  for (const design::EmbObject& o : app.design.objects) {
    if (!chosen.has(o.id)) continue;
    if (!s.color) {
      s.color = o.color;
    } else if (o.color != *s.color) {
      s.mixed = true;
    }
  }
  // One needle leaves nothing to choose: the chip would say the obvious.
  if (!s.color || s.mixed || app.machine.needles <= 1) return s;
  for (const auto& stop : production::needle_plan(app.design, app.pattern, app.machine.needles, app.library.needles)) {
    // A thread may come up at several stops; the first one decides the needle shown.
    if (stop.thread == s.color) {
      s.needle = stop.needle;
      break;
    }
  }
  return s;
}

// Mixed is tested first because a mixed selection has a color too. No selection gives an empty
// summary.
std::string summary_of(const App& app, const Shown& s) {
  if (s.mixed) return std::string(w::MIXED);
  return s.color ? canvas::thread_label(app.design.thread(*s.color)) : std::string();
}

ui::theme::Rgba tone_colour(Tone tone) {
  const auto& p = palette();
  switch (tone) {
    case Tone::Warning: return p.warning;
    case Tone::Text: return p.text;
    case Tone::Faint: return p.faint_text;
  }
  return p.text;
}

void thread_dot(const design::Thread& t) {
  const w::Response r = w::allocate(ImVec2(DOT_BOX, DOT_BOX), w::Sense::Hover);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The last argument, 0 segments, lets ImGui pick the smoothness from the radius.
  dl->AddCircleFilled(r.centre(), DOT_RADIUS, w::col(ui::theme::opaque(t.rgb)), 0);
  dl->AddCircle(r.centre(), DOT_RADIUS, IM_COL32(0, 0, 0, DOT_OUTLINE_ALPHA), 0, DOT_OUTLINE_WIDTH);
}

void thread_row(const App& app, const design::Thread& t, std::optional<std::uint8_t> needle) {
  thread_dot(t);
  ImGui::SameLine();
  // The group makes the label line and the status line one block beside the dot; without it the
  // second line would start under the dot.
  ImGui::BeginGroup();
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, LABEL_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(palette().strong_text)));
  w::text(canvas::thread_label(t));
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (needle) {
    w::needle_chip(*needle);
    ImGui::SameLine();
  }
  const ThreadStatus status = thread_status(app.library, t);
  note(status.text, tone_colour(status.tone));
  ImGui::EndGroup();
}

// What the palette row asked for.
struct PalettePick {
  std::optional<std::size_t> thread;
  bool add = false;
};

// Draws the swatches in palette order and reports the clicks without acting on them. The picked
// thread is an index into the given list, and an empty mark equals no index, so then no swatch is
// marked.
PalettePick palette_row(const std::vector<design::Thread>& threads, std::optional<std::size_t> marked) {
  PalettePick pick;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(PALETTE_GAP, PALETTE_GAP));
  for (std::size_t i = 0; i < threads.size(); ++i) {
    wrap_next(SWATCH, i == 0);
    // The index is the identity, so two threads with the same label remain separate swatches.
    ImGui::PushID(static_cast<int>(i));
    const std::string label = canvas::thread_label(threads[i]);
    const w::Response r = w::swatch(ui::theme::opaque(threads[i].rgb), marked == i, label, SWATCH);
    w::hover_text(r, label);
    if (r.clicked) pick.thread = i;
    ImGui::PopID();
  }
  // With no swatches before it the button is the first item of the row and must not be pulled up
  // to the line above.
  wrap_next(ADD_BUTTON, threads.empty());
  pick.add = w::icon_button_sized(ui::icons::glyph(ADD_GLYPH), "Add threads from a chart, or edit them", false,
                                  ADD_BUTTON)
                 .clicked;
  ImGui::PopStyleVar();
  return pick;
}

}  // namespace

// Uses the same key as the chart lookup, then lowers its case, so " 0B5200 " and "b5200" give
// equal text.
std::string chart_number(std::string_view number) { return text::ascii_lower(number_key(number)); }

// A blank number is settled before any chart is searched. After that a chart counts only if its
// brand matches, and the first such chart listing the number gives its name; a brand's chart
// without the number doesn't end the search.
ThreadStatus thread_status(const production::Library& library, const design::Thread& thread) {
  if (trimmed(thread.code).empty()) return {"No thread number yet: pick it from a chart", Tone::Warning};
  const std::string_view number = number_key(thread.code);
  for (const production::Palette& chart : library.all_palettes()) {
    if (!dialogs::same_ignoring_case(chart.brand, thread.brand)) continue;
    const bool listed = std::ranges::any_of(chart.threads, [&](const production::PaletteThread& row) {
      // Both sides go through number_key, so "0310" on the thread finds "310" on the chart.
      return dialogs::same_ignoring_case(number_key(row.code), number);
    });
    if (listed) return {fill("On your {} chart", {chart.name}), Tone::Text};
  }
  return {"Not on your thread charts", Tone::Faint};
}

std::string thread_summary(const App& app) { return summary_of(app, shown_thread(app)); }

void thread_card(App& app) {
  const Shown s = shown_thread(app);
  const std::optional<design::Thread> thread =
      s.color ? std::optional(app.design.thread(*s.color)) : std::nullopt;
  const std::string summary = summary_of(app, s);
  // A colour outside the palette matches no swatch.
  const std::optional<std::size_t> marked = s.mixed ? std::nullopt : s.color;
  // The card's body hands its pick out through card_with. If that returns no value, the empty pick
  // stands in and nothing below happens.
  const PalettePick pick = w::card_with("card_thread", "Thread", true, summary, [&] {
                             if (s.mixed) {
                               faint_note(MIXED_NOTE);
                             } else if (thread) {
                               thread_row(app, *thread, s.needle);
                             }
                             return palette_row(app.design.threads, marked);
                           }).value_or(PalettePick{});
  // Acts only after the card is drawn, since the body reads the design's thread list by reference
  // while it lays out the swatches.
  if (pick.thread) app.set_selected_color(*pick.thread);
  if (pick.add) app.forms.dialog = Dialog::Threads;
}

}  // namespace app::properties
