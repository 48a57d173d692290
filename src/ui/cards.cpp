/*
 * Keeps an open flag per card key and id scope, and draws the clickable header that shows and
 * toggles it. The flags live in one map, which the saved-section callbacks turn into settings
 * lines and back. A caller draws the header, submits the body if the result is true, then passes
 * the same result to card_end. Installing the memory empties the map before registering the
 * section, so flags gathered earlier do not carry over.
 */
#include "ui/cards.hpp"

#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "ui/fields.hpp"
#include "ui/frame.hpp"

namespace ui::widgets {
namespace {

using theme::Family;

constexpr float SPACE_BEFORE = 4, HEADER_HEIGHT = 26, HEADER_RADIUS = 6;
constexpr double HEADER_HOVER_ALPHA = 0.6;
constexpr float CHEVRON_PT = 12, CHEVRON_X = 4, TITLE_X = 20, TITLE_PT = 13;
constexpr float EXTRA_GAP = 10, EXTRA_RIGHT = 6, EXTRA_MIN_ROOM = 30;
constexpr float SUMMARY_PT = 11, VALUE_PT = 13;
constexpr float SPACE_BODY = 2, SPACE_AFTER = 6;
constexpr std::string_view CHEVRON_CLOSED = "\xEE\x84\xBA";  // U+E13A
constexpr std::string_view CHEVRON_OPEN = "\xEE\x84\xB6";    // U+E136
constexpr const char* SETTINGS_TYPE = "VelmoraCard";

// Open flags by card identity; saved with the toolkit's window state.
std::map<ImGuiID, bool> g_flags;

void read_flag(std::string_view line) {
  unsigned id = 0;
  int open = 0;
  // An id of 42 saved as open is the line "0x0000002A=1". A line that does not yield both numbers
  // is ignored, and any nonzero flag counts as open.
  if (std::sscanf(std::string(line).c_str(), "0x%08X=%d", &id, &open) == 2) g_flags[id] = open != 0;
}

std::string write_flags() {
  std::string out;
  char row[32];
  for (const auto& [id, open] : g_flags) {
    std::snprintf(row, sizeof row, "0x%08X=%d\n", id, open ? 1 : 0);
    out += row;
  }
  return out;
}

constexpr ui::SavedSection CARD_SECTION{SETTINGS_TYPE, "open", read_flag, write_flags, [] { g_flags.clear(); }};

// The hash includes the current id stack, so card_flag finds a flag only from the same scope in
// which card_header stored it.
ImGuiID card_id(std::string_view key) { return ImGui::GetID(key.data(), key.data() + key.size()); }

}  // namespace

void install_card_memory() {
  g_flags.clear();
  ui::install_saved_section(&CARD_SECTION);
}

std::optional<bool> card_flag(std::string_view key) {
  const auto it = g_flags.find(card_id(key));
  if (it == g_flags.end()) return std::nullopt;
  return it->second;
}

bool card_header(std::string_view key, std::string_view title, bool default_open, CardExtra extra,
                 std::string_view text) {
  const auto& p = theme::palette();
  const ImGuiID id = card_id(key);
  // The default counts only when the key is first seen; a stored or loaded flag wins afterwards. A
  // new entry is marked for saving even without a click.
  auto [it, inserted] = g_flags.try_emplace(id, default_open);
  if (inserted) ImGui::MarkIniSettingsDirty();
  ImGui::Dummy(ImVec2(0, SPACE_BEFORE));
  Response h = allocate(ImVec2(ImGui::GetContentRegionAvail().x, HEADER_HEIGHT), Sense::Click, id);
  // Toggling before painting makes the chevron, the summary and the returned state agree in the
  // frame of the click.
  if (h.clicked) {
    it->second = !it->second;
    ImGui::MarkIniSettingsDirty();
  }
  const bool open = it->second;
  name(h, Role::Button, title, open);
  if (h.hovered) fill_rect(h.min, h.max, HEADER_RADIUS, theme::scaled(p.raised_fill, HEADER_HOVER_ALPHA));
  focus_ring(h, 2, HEADER_RADIUS + 2);
  const float cy = h.centre().y;
  const std::string_view chevron = open ? CHEVRON_OPEN : CHEVRON_CLOSED;
  const ImVec2 cs = text_size(Family::Proportional, CHEVRON_PT, chevron);
  paint_text(ImVec2(h.min.x + CHEVRON_X, cy - cs.y / 2), Family::Proportional, CHEVRON_PT, p.faint_text, chevron);
  const ImVec2 ts = text_size(Family::Semibold, TITLE_PT, title);
  paint_text(ImVec2(h.min.x + TITLE_X, cy - ts.y / 2), Family::Semibold, TITLE_PT, p.strong_text, title);
  const bool show_summary = extra == CardExtra::Summary && !open && !text.empty();
  const bool show_value = extra == CardExtra::Value && !text.empty();
  if (show_summary || show_value) {
    const float x = h.min.x + TITLE_X + ts.x + EXTRA_GAP;
    // With a header 300 wide and a title 80 wide, the text starts at 20 + 80 + 10 = 110 and has
    // 300 - 6 - 110 = 184 points.
    const float room = h.max.x - EXTRA_RIGHT - x;
    if (room > EXTRA_MIN_ROOM) {
      const float pt = show_summary ? SUMMARY_PT : VALUE_PT;
      const std::string shown = fit_text(Family::Proportional, pt, text, room);
      const float th = text_size(Family::Proportional, pt, shown).y;
      paint_text(ImVec2(x, cy - th / 2), Family::Proportional, pt, show_summary ? p.faint_text : p.text, shown);
    }
    // The tooltip carries the full text, also when the header was too narrow to paint it.
    hover_text(h, text);
  }
  if (open) {
    ImGui::Dummy(ImVec2(0, SPACE_BODY));
  }
  return open;
}

void card_end(bool open) {
  if (open) ImGui::Dummy(ImVec2(0, SPACE_AFTER));
  hairline();
}

}  // namespace ui::widgets
