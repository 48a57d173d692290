/*
 * Draws a one-of-many choice as a track of segments or, when even the compact track is too wide,
 * as a dropdown, and optionally sets a label beside or above it. choice_index picks the layout and
 * places the label, then segmented_index measures the room that is left and picks the form of the
 * control. Nothing here stores the selection: the caller passes it in each frame and gets back an
 * index only in a frame with a pick. An empty selection stands for a mixed value.
 */
#include "ui/segmented.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <numeric>

#include "ui/fields.hpp"
#include "ui/focus.hpp"

namespace ui::widgets {
namespace {

using theme::Family;
constexpr float LABEL_PT = 13;
constexpr float TRACK_HEIGHT = 26;
constexpr float TRACK_INSET = 2;  // segments sit this far inside the track
constexpr float TRACK_RADIUS = 7, SEGMENT_RADIUS = 6;
constexpr float LABEL_FRACTION = 0.42f, LABEL_MAX = 112, LABEL_GAP = 6;
constexpr float STACK_SPACING = 3;
constexpr float CHOICES_SPACING = 4, CHOICES_AFTER = 2;

// Measured in the semibold face of the selected segment even for the others, so a segment keeps
// its width when the selection moves.
float label_width(const std::string& s) { return text_size(Family::Semibold, LABEL_PT, s).x; }

}  // namespace

// Labels 30 and 40 wide with padding 20 give 4 + 50 + 60 = 114; no labels give just the two
// insets, 4.
float track_width(const std::vector<std::string>& labels, float padding) {
  float w = 2 * TRACK_INSET;
  for (const auto& l : labels) w += label_width(l) + padding;
  return w;
}

bool track_fits(float compact_width, float available) { return compact_width <= available + SEGMENT_FIT_TOLERANCE; }

TrackResult segment_track(std::string_view id_text, const std::vector<std::string>& labels,
                          const std::vector<std::string>& names, const std::vector<std::string>& tooltips,
                          std::optional<std::size_t> selected) {
  const auto& p = theme::palette();
  const float avail = ImGui::GetContentRegionAvail().x;
  // Falls back to compact padding without checking that it fits; segmented_index makes that check
  // before it calls here.
  const float pad = track_width(labels, SEGMENT_PAD) <= avail ? SEGMENT_PAD : SEGMENT_PAD_COMPACT;
  std::vector<float> widths;
  for (const auto& l : labels) widths.push_back(label_width(l) + pad);
  const float total = std::accumulate(widths.begin(), widths.end(), 0.f) + 2 * TRACK_INSET;
  TrackResult out;
  out.response = allocate(ImVec2(total, TRACK_HEIGHT), Sense::Hover);
  const Response& track = out.response;
  fill_rect(track.min, track.max, TRACK_RADIUS, theme::DARK_MODE ? p.extreme_bg : p.hover_fill);
  ImGui::PushID("segment");
  ImGui::PushID(id_text.data(), id_text.data() + id_text.size());
  float x = track.min.x + TRACK_INSET;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ImVec2 s0(x, track.min.y + TRACK_INSET), s1(x + widths[i], track.max.y - TRACK_INSET);
    x += widths[i];
    Response seg = interact(s0, s1, ImGui::GetCurrentWindow()->GetID(static_cast<int>(i)), Sense::Click);
    // An empty selection equals no index, so a mixed value highlights no segment.
    const bool is_selected = selected == i;
    name(seg, Role::RadioButton, i < names.size() ? names[i] : labels[i], is_selected);
    if (is_selected) {
      fill_rect(s0, s1, SEGMENT_RADIUS, p.raised_fill);
      if (!theme::DARK_MODE) stroke_inside(s0, s1, SEGMENT_RADIUS, 1, p.hairline);
    } else if (seg.hovered) {
      fill_rect(s0, s1, SEGMENT_RADIUS, theme::DARK_MODE ? p.panel_fill : p.stripe_fill);
    }
    focus_ring(seg, 2, SEGMENT_RADIUS + 2);
    if (is_selected) {
      paint_text_centred(s0, s1, Family::Semibold, LABEL_PT, p.strong_text, labels[i]);
    } else {
      paint_text_centred(s0, s1, Family::Proportional, LABEL_PT, seg.hovered ? p.strong_text : p.text, labels[i]);
    }
    if (i < tooltips.size()) hover_text(seg, tooltips[i]);
    // Set for the already selected segment too; the segmented and choice templates filter out a
    // pick that changes nothing.
    if (seg.clicked) out.clicked = i;
  }
  ImGui::PopID();
  ImGui::PopID();
  return out;
}

std::optional<std::size_t> segmented_index(std::string_view name_text, const std::vector<std::string>& labels,
                                           const std::vector<std::string>& tooltips,
                                           std::optional<std::size_t> selected) {
  const float avail = ImGui::GetContentRegionAvail().x;
  // Tests the compact width because that is the narrowest form; segment_track still uses the
  // natural padding when there is room for it.
  if (track_fits(track_width(labels, SEGMENT_PAD_COMPACT), avail)) {
    return segment_track(name_text, labels, labels, tooltips, selected).clicked;
  }
  // Dropdown with the same choices.
  const std::string current = selected && *selected < labels.size() ? labels[*selected] : std::string(MIXED);
  const float width = std::min(avail, DROPDOWN_MAX_WIDTH);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Read before BeginCombo moves the cursor, since the box's rectangle is worked out by hand from
  // this point.
  const ImVec2 pos = window->DC.CursorPos;
  Response r;
  r.min = pos;
  r.max = ImVec2(pos.x + width, pos.y + ImGui::GetFrameHeight());
  std::optional<std::size_t> picked;
  ImGui::PushID("segmented");
  ImGui::SetNextItemWidth(width);
  const std::string id = "##" + std::string(name_text);
  // Taken before the combo opens its popup, whose id scope differs.
  r.id = ImGui::GetID(id.c_str());
  r.focused = GImGui->NavId == r.id;
  focus::stop(r.id, r.min, r.max);
  const bool open = ImGui::BeginCombo(id.c_str(), current.c_str());
  r.enabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  // The box is a control like the track it stands for: clicked, and seen under the pointer.
  r.clickable = true;
  if (GImGui->HoveredId == r.id) {
    r.hovered = r.tip_hovered = true;
    access::hovered(r.id);
  }
  if (open) {
    // The open list is a menu to the accessibility registry: its rows lie over the window.
    const ImGuiWindow* popup = ImGui::GetCurrentWindow();
    access::Node menu;
    menu.role = Role::Menu;
    menu.name = std::string(name_text);
    // While the list is open the current window is the popup, so these bounds are the list's and
    // not those of the box in r.
    menu.x0 = popup->Pos.x;
    menu.y0 = popup->Pos.y;
    menu.x1 = popup->Pos.x + popup->Size.x;
    menu.y1 = popup->Pos.y + popup->Size.y;
    access::open_container(std::move(menu));
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (selectable(labels[i].c_str(), selected == i)) picked = i;
      if (i < tooltips.size() && !tooltips[i].empty() && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", tooltips[i].c_str());
      }
    }
    // Closed before EndCombo, so that only the list's rows fall inside the menu container. Both
    // calls belong to the open branch, as EndCombo may only follow a BeginCombo that returned
    // true.
    access::close_container();
    ImGui::EndCombo();
  }
  ImGui::PopID();
  // Uses the text from before the pick; a new choice shows once the caller passes it back as
  // selected.
  name_choice(r, name_text, current);
  return picked;
}

// A room of 200 gives 84; from about 267 upwards the column stays at 112.
float label_column(float available) { return std::min(LABEL_FRACTION * available, LABEL_MAX); }

// With 300 available the label takes 112 + 6 = 118. A track of 180 fits beside it (298) and gives
// Row, one of 200 does not (318) and gives Stacked. One of 320 would not fit on its own line
// either, so it stays in a Row, where segmented_index shrinks it or turns it into a dropdown.
ChoiceLayout choice_layout(float track_w, float available) {
  const float l = label_column(available) + LABEL_GAP;
  return track_w <= available && track_w + l > available ? ChoiceLayout::Stacked : ChoiceLayout::Row;
}

std::optional<std::size_t> choice_index(std::string_view label, const std::vector<std::string>& labels,
                                        const std::vector<std::string>& tooltips,
                                        std::optional<std::size_t> selected) {
  const float avail = ImGui::GetContentRegionAvail().x;
  std::optional<std::size_t> picked;
  ImGui::PushID(label.data(), label.data() + label.size());
  if (choice_layout(track_width(labels, SEGMENT_PAD), avail) == ChoiceLayout::Stacked) {
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, STACK_SPACING));
    row_label(label, avail);
    picked = segmented_index(label, labels, tooltips, selected);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
  } else {
    const float y = ImGui::GetCursorPosY();
    // The 22-point label centred on the 26-point control.
    ImGui::SetCursorPosY(y + (ImGui::GetFrameHeight() - ROW_LABEL_HEIGHT) / 2);
    row_label(label, label_column(avail));
    ImGui::SameLine();
    // SameLine returns to the lowered line of the label, so the saved y puts the control back at
    // the top of the row.
    ImGui::SetCursorPosY(y);
    picked = segmented_index(label, labels, tooltips, selected);
  }
  ImGui::PopID();
  return picked;
}

// Leaves a style variable pushed and a group open, so each call needs a matching end_choices. The
// tighter spacing also applies to the items the caller draws in between.
void begin_choices(std::string_view label) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, CHOICES_SPACING));
  row_label(label, ImGui::GetContentRegionAvail().x);
  ImGui::BeginGroup();
}

void end_choices() {
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // Comes after the pop, so the gap below the group uses the caller's own item spacing again.
  ImGui::Dummy(ImVec2(0, CHOICES_AFTER));
}

}  // namespace ui::widgets
