// The sew-out simulation: its steps, the scrub bar and the controls of the
// bottom bar's left part, and its keys.
#include "app/panels/sim.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/rules.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace sim {
namespace {

// The ending entry still belongs to the block before it, so for step_block the next block starts
// one entry later. colour_segments cuts differently: there a ColorChange opens the new segment.
bool ends_block(stitch::Cmd c) { return c == stitch::Cmd::Stop || c == stitch::Cmd::ColorChange; }

// Where the previous and next steps count from: the position while shown,
// else the end (previous) or the start (next).
std::size_t current(const Doc& d, std::size_t otherwise) { return d.sim_active ? d.sim_pos : otherwise; }

}  // namespace

// With 10 entries, a ColorChange at 3 and a Stop at 6, the boundaries are 0, 4, 7 and 10. Forward
// from 4 gives 7, and backward from 7 gives 4.
std::optional<std::size_t> step_block(const stitch::Pattern& pattern, std::size_t cur, bool forward) {
  const auto& s = pattern.stitches;
  const std::size_t n = s.size();
  if (forward) {
    // This also covers an empty pattern, where both numbers are 0.
    if (cur >= n) return std::nullopt;
    // The search starts one past cur, so a position already on a boundary moves on to the next
    // one.
    for (std::size_t j = cur + 1; j < n; ++j) {
      if (ends_block(s[j - 1].cmd)) return j;
    }
    return n;
  }
  if (cur == 0) return std::nullopt;
  // A position past the end, as when the pattern has become shorter, first comes back to the end;
  // the loop below would read outside the list with it.
  if (cur > n) return n;
  // Stopping at 0 keeps s[j - 1] inside the list and the unsigned counter from wrapping round.
  for (std::size_t j = cur - 1; j > 0; --j) {
    if (ends_block(s[j - 1].cmd)) return j;
  }
  return 0;
}

// While the whole design is shown this counts from the end, so the first press goes to the start
// of the last block. At 0 there is no earlier boundary and the position stays.
void previous_block(Doc& d) {
  const std::size_t n = d.pattern.stitches.size();
  const std::size_t cur = current(d, n);
  d.sim_pos = step_block(d.pattern, cur, false).value_or(cur);
  d.sim_playing = false;
  d.sim_active = d.sim_pos < n;
}

// From the whole design the first press shows all entries but the last. Zero is tested before
// subtracting because the position is unsigned, and the upper limit catches a position beyond a
// shortened pattern.
void back_one(Doc& d) {
  const std::size_t n = d.pattern.stitches.size();
  const std::size_t cur = current(d, n);
  d.sim_pos = cur == 0 ? 0 : std::min(cur - 1, n);
  d.sim_playing = false;
  d.sim_active = true;
}

// Works as a toggle: pausing leaves the position and the simulation view as they are, so the next
// press carries on from there. It starts again from 0 when the whole design is shown or the end
// was reached.
void play(Doc& d) {
  if (d.sim_playing) {
    d.sim_playing = false;
    return;
  }
  if (!d.sim_active || d.sim_pos >= d.pattern.stitches.size()) d.sim_pos = 0;
  d.sim_playing = true;
  d.sim_active = true;
}

// From the whole design this goes to position 1, as if stepping from 0. Reaching the end keeps the
// simulation active, unlike next_block.
void forward_one(Doc& d) {
  const std::size_t n = d.pattern.stitches.size();
  d.sim_pos = d.sim_active ? std::min(d.sim_pos + 1, n) : std::min<std::size_t>(1, n);
  d.sim_playing = false;
  d.sim_active = true;
}

// Reaching the end leaves the simulation, since a position of n is the whole design. In that case
// previous_block counts from the end again.
void next_block(Doc& d) {
  const std::size_t n = d.pattern.stitches.size();
  const std::size_t cur = current(d, 0);
  d.sim_pos = step_block(d.pattern, cur, true).value_or(cur);
  d.sim_playing = false;
  d.sim_active = d.sim_pos < n;
}

void show_whole(Doc& d) {
  d.sim_playing = false;
  d.sim_active = false;
  d.sim_pos = d.pattern.stitches.size();
}

// NaN has to be turned away first: clamp would pass it on, and converting it to an integer is
// undefined. With 5 entries, 0.5 gives 2.5 and so position 3; a fraction of 1 gives 5, which ends
// the simulation view.
void scrub(Doc& d, double t) {
  const std::size_t n = d.pattern.stitches.size();
  if (n == 0 || std::isnan(t)) return;
  // std::round takes halves away from zero.
  d.sim_pos = static_cast<std::size_t>(std::round(std::clamp(t, 0.0, 1.0) * static_cast<double>(n)));
  d.sim_active = d.sim_pos < n;
  d.sim_playing = false;
}

// The sum is done in signed numbers, so a step of -1 at position 0 gives -1 and is clamped to 0
// instead of wrapping. Whether the simulation is shown is left as it was.
void nudge(Doc& d, int step) {
  const auto n = static_cast<long long>(d.pattern.stitches.size());
  d.sim_pos = static_cast<std::size_t>(std::clamp(static_cast<long long>(d.sim_pos) + step, 0LL, n));
  d.sim_playing = false;
}

// The number of segments made so far is also the index of the next one's colour. Ten entries with
// a ColorChange at 4 give [0, 4) in colour 0 and [4, 10) in colour 1. A ColorChange at entry 0
// gives an empty first segment, which still uses up colour 0.
std::vector<Segment> colour_segments(const stitch::Pattern& pattern) {
  std::vector<Segment> out;
  const auto& s = pattern.stitches;
  auto colour = [&](std::size_t k) { return k < pattern.colors.size() ? pattern.colors[k].rgb : MISSING_COLOUR; };
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].cmd != stitch::Cmd::ColorChange) continue;
    out.push_back({start, i, colour(out.size())});
    start = i;
  }
  // No ColorChange closes the last block, so it is added here; an empty pattern gets no segment at
  // all.
  if (!s.empty()) out.push_back({start, s.size(), colour(out.size())});
  return out;
}

}  // namespace sim

namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

constexpr float BUTTON = 32;
constexpr float GAP = 4;  // between the controls, and once more before the scrub bar
// The scrub bar: height, the track's inset from the ends, its half height and
// radius, the stop ticks' reach beyond it and width, the thumb.
constexpr float BAR_H = 26, TRACK_INSET = 7, TRACK_HALF = 4, TRACK_RADIUS = 4;
constexpr float TICK_REACH = 4, TICK_W = 2, THUMB_R = 7, THUMB_RING = 2;
constexpr std::uint8_t OUTLINE_ALPHA = 80;
constexpr double UNSEWN_FADE = 0.75;
// Room kept right of the bar: label and speed field on a wide bar, the field
// alone on a narrow one, and the leave button while the simulation is shown.
constexpr float WIDE = 420, RESERVE_WIDE = 168, RESERVE_NARROW = 92, RESERVE_LEAVE = 40, MIN_BAR = 60;
constexpr float SPEED_FIELD_W = 84, LABEL_PT = 11;
constexpr double SPEED_MIN = 5, SPEED_MAX = 20000, SPEED_DRAG = 10;
constexpr int SPEED_DECIMALS = 0;  // whole stitches a second
constexpr char32_t PREVIOUS_GLYPH = 0xE5A4, BACK_GLYPH = 0xE138, PLAY_GLYPH = 0xE3D0, PAUSE_GLYPH = 0xE39E,
                   FORWARD_GLYPH = 0xE13A, NEXT_GLYPH = 0xE5A6, WHOLE_GLYPH = 0xE4F6;

ImU32 rgb(const stitch::Rgb& c) { return IM_COL32(c[0], c[1], c[2], 255); }

// The position is told as a count of entries and not as a fraction of the bar.
void access_slider(const w::Response& r, std::size_t pos) {
  ui::access::Node& node = w::describe(r, w::Role::Slider, "Sew-out position");
  node.numeric = static_cast<double>(pos);
  node.value = std::to_string(pos);
}

}  // namespace

// Paints in layers: track, colour blocks, stop ticks, outline, then the cover over the unsewn part
// and the thumb. The pointer is handled last, so a drag shows in the next frame.
void App::scrub_bar(float width) {
  const auto& p = palette();
  const std::size_t n = pattern.stitches.size();
  const w::Response r = w::allocate(ImVec2(width, BAR_H), w::Sense::Drag, ImGui::GetID("Sew-out position"));
  access_slider(r, sim_pos);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The inset equals the thumb's radius, so its disc stays within the widget at both ends.
  const float x0 = r.min.x + TRACK_INSET, x1 = r.max.x - TRACK_INSET, cy = std::round(r.centre().y);
  const float span = x1 - x0;
  const ImVec2 t0(x0, cy - TRACK_HALF), t1(x1, cy + TRACK_HALF);
  dl->AddRectFilled(t0, t1, w::col(p.extreme_bg), TRACK_RADIUS);
  // Divides by the number of entries, so it may be called only when there are some. Of 200
  // entries, number 50 lies a quarter along the track.
  auto at = [&](std::size_t i) { return x0 + span * static_cast<float>(i) / static_cast<float>(n); };
  if (n > 0) {
    for (const sim::Segment& s : sim::colour_segments(pattern)) {
      // Every block gets at least one pixel, or short ones would vanish in a long design.
      dl->AddRectFilled(ImVec2(at(s.start), t0.y), ImVec2(std::max(at(s.end), at(s.start) + 1), t1.y), rgb(s.rgb));
    }
    // A pass of its own after all blocks, so that no later block paints over a tick.
    for (std::size_t i = 0; i < n; ++i) {
      if (pattern.stitches[i].cmd != stitch::Cmd::Stop) continue;
      const float x = std::round(at(i));
      dl->AddRectFilled(ImVec2(x - TICK_W / 2, t0.y - TICK_REACH), ImVec2(x + TICK_W / 2, t1.y + TICK_REACH),
                        w::col(p.strong_text));
    }
  }
  dl->AddRect(t0, t1, IM_COL32(0, 0, 0, OUTLINE_ALPHA), TRACK_RADIUS);
  if (n > 0 && sim_active) {
    const float x = at(std::min(sim_pos, n));
    if (x < x1) dl->AddRectFilled(ImVec2(x, t0.y), t1, w::col(ui::theme::scaled(p.extreme_bg, UNSEWN_FADE)));
    dl->AddCircleFilled(ImVec2(x, cy), THUMB_R, w::col(p.thumb_fill));
    dl->AddCircle(ImVec2(x, cy), THUMB_R, w::col(p.accent), 0, THUMB_RING);
  }
  // The fraction may lie outside 0 to 1 when the pointer leaves the track during a drag; scrub
  // clamps it. The test of the span prevents a division by zero on a bar no wider than its insets.
  if ((r.held || r.clicked) && n > 0 && r.pointer && span > 0) sim::scrub(*this, (r.pointer->x - x0) / span);
  w::hover_text(r, "Drag to scrub through the sew-out");
}

void App::sim_controls(float width, float row) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  float x = origin.x;
  // Centres a control of height h in the row, then moves x past it and one gap. A bar 26 high in a
  // row of 32 starts 3 lower.
  auto place = [&](float w, float h) {
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y + std::round((row - h) / 2)));
    x += w + GAP;
  };
  struct Button {
    char32_t glyph;
    const char* tooltip;
    void (*act)(Doc&);
    bool selected;
  };
  const Button buttons[] = {
      {PREVIOUS_GLYPH, "Previous colour or stop", sim::previous_block, false},
      {BACK_GLYPH, "Back one stitch  (Left arrow while simulating)", sim::back_one, false},
      {sim_playing ? PAUSE_GLYPH : PLAY_GLYPH, "Simulate the sew-out  (Space while simulating)", sim::play, sim_playing},
      {FORWARD_GLYPH, "Forward one stitch  (Right arrow while simulating)", sim::forward_one, false},
      {NEXT_GLYPH, "Next colour or stop", sim::next_block, false},
  };
  for (const Button& b : buttons) {
    place(BUTTON, BUTTON);
    if (w::icon_button_sized(ui::icons::glyph(b.glyph), b.tooltip, b.selected, BUTTON).clicked) b.act(*this);
  }
  x += GAP;
  const float available = origin.x + width - x;
  const bool wide = available > WIDE;
  // The buttons above act at once, so a click that starts the simulation already makes room here
  // for the leave button. With 500 available the bar gets 332, or 292 while simulating.
  const float reserve = (wide ? RESERVE_WIDE : RESERVE_NARROW) + (sim_active ? RESERVE_LEAVE : 0);
  const float bar = std::max(available - reserve, MIN_BAR);
  place(bar, BAR_H);
  scrub_bar(bar);
  if (wide) {
    const ImVec2 ts = w::text_size(Family::Proportional, LABEL_PT, "Playback");
    place(ts.x, ts.y);
    const w::Response label = w::allocate(ts, w::Sense::Hover);
    w::paint_text(label.min, Family::Proportional, LABEL_PT, palette().faint_text, "Playback");
    w::describe(label, w::Role::Label, "Playback");
  }
  place(SPEED_FIELD_W, ImGui::GetFrameHeight());
  double speed = sim_speed;
  ImGui::SetNextItemWidth(SPEED_FIELD_W);
  const w::Response field = w::value(speed, {SPEED_MIN, SPEED_MAX}, " st/s", SPEED_DRAG, SPEED_DECIMALS);
  w::name_value(field, "Playback speed", speed);
  w::hover_text(field, "How fast the sew-out plays here, in stitches a second. The machine's own speed is in "
                       "Production.");
  // The field edits a double copy; the limits are applied again before it is stored as a float.
  sim_speed = static_cast<float>(std::clamp(speed, SPEED_MIN, SPEED_MAX));
  if (sim_active) {
    place(BUTTON, BUTTON);
    if (w::icon_button_sized(ui::icons::glyph(WHOLE_GLYPH), "Show the whole design", false, BUTTON).clicked) {
      sim::show_whole(*this);
    }
  }
}

}  // namespace app
