// The left panel: its tab row with the checks pill, and the sequence tab with
// the summary, the filter, the colour blocks and the rows.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app.hpp"
#include "app/sequence/checks.hpp"
#include "app/sequence/list.hpp"
#include "ui/cursor.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::sequence {

namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;
using ui::theme::Rgba;

// Type tag that joins the drag source, the drop target and carried(). The data under it is the raw
// bytes of one std::uint64_t object id, so the SetDragDropPayload call and both memcpy reads must
// change together.
constexpr const char* ROW_PAYLOAD = "sequence-row";
constexpr float TAB_GAP = 4, HEADER_GAP = 4, EMPTY_GAP = 16, NO_MATCH_GAP = 10, BLOCK_GAP = 6;
constexpr float OPTIMIZE_SIZE = 32;
// The summary keeps this much of the row for the optimize button, and never
// gets narrower than the minimum.
constexpr float SUMMARY_ROOM = 40, SUMMARY_MIN = 60;
// Block header: its height, the colour dot, the room kept for the arrows and
// for the needle chip, the narrowest name, the arrow buttons' size and gap.
constexpr float HEADER_H = 22, DOT = 14, ARROWS_ROOM = 40, CHIP_ROOM = 36, NAME_MIN = 40, ARROW = 18, ARROW_GAP = 2;
constexpr float HEADER_PT = 13, ARROW_PT = 13, SMALL_PT = 11;
// Idle arrows: the faint colour at this share, so they recede until hovered.
constexpr double IDLE_ARROW = 0.55;
// The colour bar beside a block: from the header's left edge, its left and
// right offsets, its inset from the block's top and bottom, and the least
// height worth drawing.
constexpr float BAR_LEFT = 6.5f, BAR_RIGHT = 4.0f, BAR_TOP = 3, BAR_BOTTOM = 2, BAR_MIN = 4, BAR_RADIUS = 1;
// The drag label: offset from the pointer, padding, corner radius, text size.
constexpr float LABEL_DX = 12, LABEL_DY = -10, LABEL_PAD_X = 8, LABEL_PAD_Y = 4, LABEL_RADIUS = 6, LABEL_PT = 13;
constexpr float DROP_LINE = 2;

constexpr char32_t OPTIMIZE_GLYPH = 0xE6A2, FILTER_GLYPH = 0xE30C, LATER_GLYPH = 0xE03E, EARLIER_GLYPH = 0xE08E;

// Counts the Stop commands in the generated pattern, not the objects' stop_after flags, so the
// summary describes the plan as it stands in app.pattern.
std::size_t stop_count(const stitch::Pattern& plan) {
  return static_cast<std::size_t>(
      std::ranges::count(plan.stitches, stitch::Cmd::Stop, &stitch::Stitch::cmd));
}

// Small faint text, registered as a label.
void faint_label(std::string_view text) {
  // The text goes through w::text as a laid-out item rather than being painted at a fixed spot, so
  // a wrap position pushed by the caller, as header() does, still applies.
  ImGui::PushFont(ui::theme::font(Family::Proportional, SMALL_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
  w::text(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Text that wraps at the right edge of the area, in a colour.
void wrapped(std::string_view text, Rgba colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  // For ImGui, 0 means wrapping at the end of the content region; a negative value would turn
  // wrapping off.
  ImGui::PushTextWrapPos(0);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Called before left_panel reads app.left_tab, so a tab change made here decides which body is
// drawn in the same frame. Without a pill from checks_pill the row ends after the tabs.
void tab_row(App& app) {
  const std::optional<Pill> pill = checks_pill(app.warnings);
  w::segmented<LeftTab>("Left panel", app.left_tab, {{LeftTab::Sequence, "Sequence"}, {LeftTab::Checks, "Checks"}});
  if (!pill) return;
  ImGui::SameLine();
  const auto& p = palette();
  const w::Response r = w::pill(pill->count, p.on_accent, pill->error ? p.error : p.warning);
  w::name(r, w::Role::Label, pill->text);
  w::hover_text(r, pill->text);
}

// Places the summary and the button by hand from the same top edge, then moves the cursor below
// the taller of the two. The block count here is the size of app.pattern.colors, whereas the list
// groups the design's objects with colour_blocks.
void header(App& app) {
  const float avail = ImGui::GetContentRegionAvail().x;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const std::string text = summary(app.design.objects.size(), app.pattern.colors.size(), stop_count(app.pattern));
  const float text_h = w::text_size(Family::Proportional, SMALL_PT, text).y;
  // Centres the text on the button's height: text 12 high starts (32 - 12) / 2 = 10 below the top.
  // The max keeps text taller than the button from starting above the row.
  ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + std::max(0.0f, (OPTIMIZE_SIZE - text_h) / 2)));
  // Wrap positions are local to the window, hence GetCursorPosX and not the screen position. With
  // 240 available the text wraps after 200; with 80 the minimum of 60 applies.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(avail - SUMMARY_ROOM, SUMMARY_MIN));
  faint_label(text);
  ImGui::PopTextWrapPos();
  const float below = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos(ImVec2(top.x + avail - OPTIMIZE_SIZE, top.y));
  const w::Response opt = w::icon_button_sized(
      ui::icons::glyph(OPTIMIZE_GLYPH),
      "Optimize the order: fewer colour changes and jumps, keeping locked objects, overlaps and patch stages in place",
      false, OPTIMIZE_SIZE);
  // This runs before list() calls colour_blocks, so the block ranges of this frame are computed
  // from the design as the sort leaves it.
  if (opt.clicked) app.sort_by_color();
  // A summary wrapped over several lines can end lower than the button; without this step the
  // filter field would be drawn over its last lines.
  if (ImGui::GetCursorScreenPos().y < below) ImGui::SetCursorScreenPos(ImVec2(top.x, below));
}

// The filter field over the shared filter text; the typed text never becomes
// a label or a format.
void filter_field(App& app) {
  const ImGuiID id = ImGui::GetID("##sequence-filter");
  // SetKeyboardFocusHere acts on the next item submitted, so it has to come before the input. The
  // id above is made from the same string as the input's label to name the same item.
  if (ui::access::take(id, ui::access::Action::Focus)) ImGui::SetKeyboardFocusHere();
  const std::string hint = ui::icons::label(ui::icons::glyph(FILTER_GLYPH), "Filter by name or stitch type");
  ImGui::SetNextItemWidth(-FLT_MIN);
  // ImGui edits the string's own buffer and calls this when the text needs another size. resize
  // may reallocate, so the new pointer has to be handed back through Buf, or ImGui would go on
  // writing to the old one.
  auto grow = [](ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
      auto* s = static_cast<std::string*>(data->UserData);
      s->resize(static_cast<std::size_t>(data->BufTextLen));
      data->Buf = s->data();
    }
    return 0;
  };
  std::string& text = app.sequence_filter;
  // The size passed counts the terminating zero, which capacity() leaves out: a capacity of 15 is
  // offered as 16 bytes.
  ImGui::InputTextWithHint("##sequence-filter", hint.c_str(), text.data(), text.capacity() + 1,
                           ImGuiInputTextFlags_CallbackResize, grow, &text);
  w::register_item(w::Role::TextField, "Filter the sequence");
  // Relies on the last node being the one register_item has just added, so nothing that registers
  // a node may come between the two lines.
  ui::access::at(ui::access::nodes().size() - 1).value = text;
}

// A frameless arrow of a block header.
bool arrow(char32_t glyph, std::string_view tooltip, bool enabled, bool header_hovered) {
  ImGui::BeginDisabled(!enabled);
  const std::string g = ui::icons::glyph(glyph);
  // The tooltip doubles as the id: the two arrows of a header differ by their text, and the PushID
  // in block_header keeps those of different blocks apart.
  const w::Response r = w::allocate(ImVec2(ARROW, ARROW), w::Sense::Click, ImGui::GetID(tooltip.data(), tooltip.data() + tooltip.size()));
  ImGui::EndDisabled();
  w::tip(r, tooltip);
  const auto& p = palette();
  Rgba c = header_hovered ? p.text : ui::theme::scaled(p.faint_text, IDLE_ARROW);
  // The glyph is painted after EndDisabled, when ImGui's own dimming is over, so it is applied by
  // hand. With a DisabledAlpha of 0.6, an idle disabled arrow gets 0.55 * 0.6 = 0.33 of the faint
  // colour.
  if (!enabled) c = ui::theme::scaled(c, ImGui::GetStyle().DisabledAlpha);
  w::paint_text_centred(r.min, r.max, Family::Proportional, ARROW_PT, c, g);
  return r.clicked && r.enabled;
}

// Lays the header out from both ends: dot and name from the left, arrows and chip from the right.
// Clicks are written to req and the design is left alone, because list() is still walking its
// block ranges.
void block_header(const App& app, const ColourBlock& b, std::size_t k, std::size_t count,
                  const std::map<std::size_t, std::uint8_t>& needles, Requests& req) {
  const design::Thread thread = app.design.thread(b.color);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  // Tested on the rectangle because the arrows need the answer before the header exists as an
  // item. The flag keeps it true while another item is held active.
  const bool hovered = ImGui::IsMouseHoveringRect(top, ImVec2(top.x + avail, top.y + HEADER_H)) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const auto needle = needles.find(b.color);
  const bool arrows = count >= 2;
  const float reserved = (arrows ? ARROWS_ROOM : 0) + (needle != needles.end() ? CHIP_ROOM : 0);

  ImGui::PushID(static_cast<int>(k));
  ImGui::BeginGroup();
  const float cy = top.y + HEADER_H / 2;
  ImGui::SetCursorScreenPos(ImVec2(top.x, cy - DOT / 2));
  w::swatch_mark(ui::theme::opaque(thread.rgb), DOT);
  ImGui::SameLine();
  const float name_x = ImGui::GetCursorScreenPos().x;
  // With 240 available, arrows and a chip reserve 40 + 36 = 76; a name starting 22 in then gets
  // 240 - 76 - 22 = 142.
  const float name_w = std::max(avail - reserved - (name_x - top.x), NAME_MIN);
  const ImVec2 ts = w::text_size(Family::Semibold, HEADER_PT, thread.name);
  const ImVec2 name_pos(name_x, std::round(cy - ts.y / 2));
  ImGui::PushFont(ui::theme::font(Family::Semibold, HEADER_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().strong_text));
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), name_pos, ImVec2(name_x + name_w, name_pos.y + ts.y),
                            name_x + name_w, name_x + name_w, thread.name.data(),
                            thread.name.data() + thread.name.size(), &ts);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // RenderTextEllipsis paints without creating an item, so a hover area is added over the visible
  // part of the name to carry its label.
  w::name(w::interact(name_pos, ImVec2(name_x + std::min(ts.x, name_w), name_pos.y + ts.y), 0, w::Sense::Hover),
          w::Role::Label, thread.name);

  // Right to left: later, earlier, then the needle chip.
  float right = top.x + avail;
  if (arrows) {
    right -= ARROW;
    ImGui::SetCursorScreenPos(ImVec2(right, cy - ARROW / 2));
    // k indexes the blocks of the whole design, hidden ones included, so under a filter the block
    // still trades places with its neighbour in sewing order, even one that is not drawn.
    if (arrow(LATER_GLYPH, "Sew this colour block later", k + 1 < count, hovered)) req.block_move = {{k, true}};
    right -= ARROW_GAP + ARROW;
    ImGui::SetCursorScreenPos(ImVec2(right, cy - ARROW / 2));
    if (arrow(EARLIER_GLYPH, "Sew this colour block earlier", k > 0, hovered)) req.block_move = {{k, false}};
    right -= ARROW_GAP;
  }
  if (needle != needles.end()) {
    // The arrows used 18 + 2 + 18 + 2 = 40 points, the same as ARROWS_ROOM. In a header 240 wide
    // the chip therefore spans 166 to 200, or 206 to 240 without arrows.
    const float chip_w = CHIP_ROOM - ARROW_GAP;
    ImGui::SetCursorScreenPos(ImVec2(right - chip_w, top.y));
    ImGui::PushClipRect(ImVec2(right - chip_w, top.y), ImVec2(right, top.y + HEADER_H), true);
    w::needle_chip(needle->second);
    ImGui::PopClipRect();
  }
  // The parts were placed by hand and left the cursor wherever the last one ended. Going back to
  // the top and adding a full-size Dummy gives the header the same height with or without arrows
  // and chip.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(avail, HEADER_H));
  ImGui::EndGroup();
  ImGui::PopID();
}

// Has to be called after the block's rows, since the bottom is read from the cursor, which stands
// one item spacing below the last row. With block_top 100, the cursor at 190 and a spacing of 4,
// the bar runs from 103 to 184.
void colour_bar(float left, float block_top, design::Rgb colour) {
  const float top = block_top + BAR_TOP;
  const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y - BAR_BOTTOM;
  if (bottom - top <= BAR_MIN) return;
  const ImVec2 a(left - BAR_LEFT, top), b(left - BAR_RIGHT, bottom);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The bar sits in the panel's margin, left of the list's clip.
  dl->PushClipRect(ImVec2(dl->GetClipRectMin().x - BAR_LEFT - 1, dl->GetClipRectMin().y), dl->GetClipRectMax());
  dl->AddRectFilled(a, b, w::col(ui::theme::opaque(colour)), BAR_RADIUS);
  if (bar_bordered(colour, ui::theme::DARK_MODE)) dl->AddRect(a, b, w::col(palette().weak_text), BAR_RADIUS, 0, 1);
  dl->PopClipRect();
}

// The label that follows the pointer while a row is dragged.
void drag_label(const design::EmbObject& o) {
  const auto& p = palette();
  // The foreground list is drawn over the windows and is not cut by the panel's clip, so the label
  // can follow the pointer outside the list.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const ImVec2 m = ImGui::GetIO().MousePos;
  const ImVec2 ts = w::text_size(Family::Proportional, LABEL_PT, o.name);
  const ImVec2 a(m.x + LABEL_DX, m.y + LABEL_DY);
  const ImVec2 b(a.x + ts.x + 2 * LABEL_PAD_X, a.y + ts.y + 2 * LABEL_PAD_Y);
  dl->AddRectFilled(a, b, w::col(p.raised_fill), LABEL_RADIUS);
  dl->AddText(ui::theme::font(Family::Proportional, LABEL_PT), ui::theme::text_px(LABEL_PT),
              ImVec2(a.x + LABEL_PAD_X, a.y + LABEL_PAD_Y), w::col(p.strong_text), o.name.data(),
              o.name.data() + o.name.size());
}

// The payload carried right now, if it is a row.
std::optional<std::uint64_t> carried() {
  const ImGuiPayload* pl = ImGui::GetDragDropPayload();
  // The payload is null when nothing is dragged, and a drag of another type may be under way; its
  // bytes must not be read as an object id.
  if (!pl || !pl->IsDataType(ROW_PAYLOAD)) return std::nullopt;
  std::uint64_t id = 0;
  std::memcpy(&id, pl->Data, sizeof id);
  return id;
}

// Turns one row's state into requests without touching the design. It must directly follow
// object_row, because the drag source, the drop target and SetScrollHereY all refer to the last
// item submitted.
void row_events(const design::EmbObject& o, std::size_t index, const RowResult& row, bool scroll_wanted,
                bool& scrolled, bool selected, Requests& req) {
  const w::Response& r = row.response;
  // ImGui's own preview is switched off because drag_label draws the label instead.
  if (r.held && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    ImGui::SetDragDropPayload(ROW_PAYLOAD, &o.id, sizeof o.id);
    ImGui::EndDragDropSource();
  }
  // Compared by id and not by hover, so the cursor and label last while the pointer is over other
  // rows. This also runs for a dragged row that has scrolled out of view, whose painting
  // object_row skips.
  if (carried() == o.id) {
    ui::cursor::set(ui::cursor::Shape::Grabbing);
    drag_label(o);
  }
  switch (row.action) {
    case Action::Select: req.select = {{o.id, ImGui::GetIO().KeyShift}}; break;
    case Action::Rename: req.rename = o.id; break;
    case Action::ToggleVisible: req.toggle_visible = o.id; break;
    case Action::ToggleLocked: req.toggle_locked = o.id; break;
    case Action::None: break;
  }
  // During a drag the source row is the active item and blocks ordinary hovering of the others, so
  // the drop line needs this test in place of r.hovered.
  const bool over = ImGui::IsMouseHoveringRect(r.min, r.max) &&
                    ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  if (r.hovered) req.hovered = o.id;
  // scrolled is shared by the rows of one frame, so with several selected objects the first one
  // shown is brought to the middle and the rest do not pull the list further.
  if (scroll_wanted && selected && !scrolled) {
    ImGui::SetScrollHereY(0.5f);
    scrolled = true;
  }
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload(ROW_PAYLOAD, ImGuiDragDropFlags_AcceptNoDrawDefaultRect)) {
      std::uint64_t id = 0;
      std::memcpy(&id, pl->Data, sizeof id);
      // The index is the object's place in the whole design, not among the filtered rows. The line
      // below is drawn along the row's top edge because the dragged object goes before it.
      req.drop = {{id, index}};
    }
    ImGui::EndDragDropTarget();
  }
  if (const auto c = carried(); c && *c != o.id && over) {
    ImGui::GetWindowDrawList()->AddLine(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.min.y), w::col(palette().accent),
                                        DROP_LINE);
  }
  if (r.tip_hovered) w::hover_text(r, row_tip(o));
}

// Draws the blocks in sewing order with the rows that pass the filter. An empty key leaves each
// flag in shown at 1. When nothing matches, the message appears and the loop then skips each
// block.
void list(App& app, const std::string& key, const std::map<std::size_t, std::uint8_t>& needles, bool scroll_wanted,
          Requests& req) {
  const std::vector<ColourBlock> blocks = colour_blocks(app.design);
  const auto& objs = app.design.objects;
  std::vector<char> shown(objs.size(), 1);
  if (!key.empty()) {
    for (std::size_t i = 0; i < objs.size(); ++i) shown[i] = matches(objs[i], key);
    if (std::ranges::none_of(shown, [](char s) { return s != 0; })) {
      ImGui::Dummy(ImVec2(0, NO_MATCH_GAP));
      faint_label("No object matches. Clear the filter to see them all.");
    }
  }
  bool scrolled = false;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const ColourBlock& b = blocks[k];
    // A block without a shown row loses its header and bar too, but k still counts it, which keeps
    // block_move requests correct.
    if (!std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(b.start),
                     shown.begin() + static_cast<std::ptrdiff_t>(b.end), [](char s) { return s != 0; })) {
      continue;
    }
    ImGui::Dummy(ImVec2(0, BLOCK_GAP));
    const float block_top = ImGui::GetCursorScreenPos().y;
    const float left = ImGui::GetCursorScreenPos().x;
    block_header(app, b, k, blocks.size(), needles, req);
    const design::Rgb colour = app.design.thread(b.color).rgb;
    for (std::size_t i = b.start; i < b.end; ++i) {
      if (!shown[i]) continue;
      const design::EmbObject& o = objs[i];
      const bool selected = std::ranges::find(app.selection, o.id) != app.selection.end();
      // Numbers follow the full sewing order: if a filter leaves the objects at indices 2 and 5,
      // they are shown as 3 and 6.
      const RowResult row = object_row(o, i + 1, colour, selected, app.hovered == o.id);
      row_events(o, i, row, scroll_wanted, scrolled, selected, req);
    }
    colour_bar(left, block_top, colour);
  }
}

}  // namespace

// Collects the clicks of the frame in req and applies them once at the end. An empty design still
// goes through apply, with nothing requested.
void sequence_tab(App& app) {
  ImGui::Dummy(ImVec2(0, HEADER_GAP));
  header(app);
  Requests req;
  if (app.design.objects.empty()) {
    ImGui::Dummy(ImVec2(0, EMPTY_GAP));
    wrapped("Objects appear here in the order the machine sews them. Drag them to change it.", palette().text);
    apply(app, req);
    return;
  }
  filter_field(app);
  const std::string key = filter_key(app.sequence_filter);
  const std::map<std::size_t, std::uint8_t> needles = needle_map(app);
  // Reads and clears the flag in one step, so a selection change scrolls the list once and the
  // user can scroll freely afterwards. The early return above leaves the flag set.
  const bool scroll_wanted = std::exchange(app.selection_changed, false);
  // tab_id is hashed into the id, so ImGui keeps a separate child window, with its own scroll
  // position, for each tab_id.
  const ImGuiID list_id = ImHashData(&app.tab_id, sizeof app.tab_id, ImGui::GetID("sequence"));
  ImGui::BeginChild(list_id, ImVec2(0, 0), false);
  list(app, key, needles, scroll_wanted, req);
  ImGui::EndChild();
  // Applied after the list is finished: list() holds references into design.objects and index
  // ranges over it, which a drop or block move in mid-loop would upset.
  apply(app, req);
}

void left_panel(App& app) {
  tab_row(app);
  ImGui::Dummy(ImVec2(0, TAB_GAP));
  w::hairline();
  if (app.left_tab == LeftTab::Checks) {
    // No row is under the pointer while the list is away.
    app.list_hovered.reset();
    checks::panel(app);
    return;
  }
  sequence_tab(app);
}

}  // namespace app::sequence
