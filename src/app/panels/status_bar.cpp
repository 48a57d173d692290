// The bottom bar: the status counts at the right, laid out right to left, and
// the sew-out controls in the width they leave.
#include "app/panels/status_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace panels {
namespace {

namespace w = ui::widgets;
using ui::theme::Family;
using ui::theme::palette;

// Stat: value and label sizes, the gap between them and the side padding.
constexpr float VALUE_PT = 13, LABEL_PT = 11;
// timeline passes the same stat height to place as a plain 28, so both must change together.
constexpr float STAT_GAP = 5, STAT_PAD = 7, STAT_H = 28, STAT_RADIUS = 6;
constexpr float FOCUS_GROW = 2;
// Chip: text size, side padding, height and corner radius (a full pill).
constexpr float CHIP_PT = 11, CHIP_PAD = 8, CHIP_H = 22, CHIP_RADIUS = 11;
// Sew time: seconds a trim and a colour change add.
constexpr double TRIM_SECONDS = 4, COLOUR_CHANGE_MINUTES = 0.3;
// Room the status keeps for the simulation controls, and 40 more while they
// show the "Show the whole design" button.
constexpr float SIM_ROOM = 384, SIM_ROOM_ACTIVE = 424, SIM_GAP = 6;
// The spacing the budget counts after every stat.
constexpr float STAT_SPACING = 4;
// Kind pictograms drawn as glyphs: lettering and hand-made stitches.
constexpr char32_t TEXT_GLYPH = 0xE48A, STITCHES_GLYPH = 0xE82E;
constexpr float KIND_GLYPH_SCALE = 0.7f;
// The icon font's characters lie in the private-use area.
constexpr char32_t PRIVATE_FIRST = 0xE000, PRIVATE_LAST = 0xF8FF;

// Widens an extent by a stitch; the first stitch starts it.
void grow(stitch::Extents& e, bool& any, const stitch::Stitch& s) {
  if (!any) {
    e = {s.x, s.y, s.x, s.y};
    any = true;
    return;
  }
  e.min_x = std::min(e.min_x, s.x);
  e.min_y = std::min(e.min_y, s.y);
  e.max_x = std::max(e.max_x, s.x);
  e.max_y = std::max(e.max_y, s.y);
}

// Zero takes the plural, as in "0 trims".
const char* noun(std::uint64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

// Goes through the stitches once. Jumps widen the measured size but don't count as stitches;
// trims, stops and the other commands leave the size alone, so their coordinates can't stretch it.
Counts count(const stitch::Pattern& pattern) {
  Counts c;
  stitch::Extents all;
  bool any = false;
  for (const stitch::Stitch& s : pattern.stitches) {
    c.trims += s.cmd == stitch::Cmd::Trim;
    c.stops += s.cmd == stitch::Cmd::Stop;
    if (s.cmd != stitch::Cmd::Stitch && s.cmd != stitch::Cmd::Jump) continue;
    grow(all, any, s);
    c.stitches += s.cmd == stitch::Cmd::Stitch;
  }
  c.colours = pattern.colors.size();
  // Stitch coordinates are tenths of a millimetre: an extent of 1000 is 100 mm.
  c.width_mm = static_cast<double>(all.width()) / 10.0;
  c.height_mm = static_cast<double>(all.height()) / 10.0;
  return c;
}

// Joins the boxes of all objects and gives the centre of the result, or (0, 0) when there is
// nothing to measure. With a memo, an object's box is reused as long as its blocks compare equal
// to those of the last call, so whatever changes the box must also replace the blocks. Objects
// without blocks are measured every time.
geom::Pt objects_centre(const design::Design& design, BoxMemo* memo) {
  geom::BBox all;
  std::vector<BoxMemo::Entry> kept;
  for (const design::EmbObject& o : design.objects) {
    if (!memo || !o.blocks) {
      all.extend(design::object_bbox(o));
      continue;
    }
    const auto hit = std::ranges::find(memo->entries, o.blocks, &BoxMemo::Entry::blocks);
    const geom::BBox b = hit != memo->entries.end() ? hit->box : design::object_bbox(o);
    kept.push_back({o.blocks, b});
    all.extend(b);
  }
  // The new list replaces the old one only after the loop, because the lookups still read the old
  // one. It holds just the objects met in this call, so entries of removed objects drop out.
  if (memo) memo->entries = std::move(kept);
  return all.is_empty() ? geom::Pt{0, 0} : all.centre();
}

stitch::diagnostics::HoopFit hoop_fit(const stitch::Pattern& pattern, const design::Design& design, BoxMemo* memo) {
  return stitch::diagnostics::hoop_fit(pattern, design.hoop, objects_centre(design, memo)).fit;
}

// At 800 stitches a minute, 8000 stitches take 10 minutes, 15 trims add 1 and three colours mean
// two changes, 0.6 more: 11.6 in all. A speed of 0 counts as 1 to avoid dividing by zero, and no
// colours are kept apart because 0 - 1 would wrap in unsigned numbers.
double sew_minutes(const Counts& c, std::uint32_t stitches_per_minute) {
  const double speed = std::max<double>(stitches_per_minute, 1);
  const double changes = c.colours > 0 ? static_cast<double>(c.colours - 1) : 0.0;
  return static_cast<double>(c.stitches) / speed + static_cast<double>(c.trims) * TRIM_SECONDS / 60.0 +
         changes * COLOUR_CHANGE_MINUTES;
}

// Without stitches a dash is shown, whatever trims and colours would add. 11.6 minutes read "~12
// min", and exactly 2.5 read "~2 min".
std::string sew_time_text(std::uint64_t stitches, double minutes) {
  if (stitches == 0) return "\u2013";
  if (minutes < 1) return "under 1 min";
  // printf rounds an exact half to the even neighbour.
  char buf[48];
  std::snprintf(buf, sizeof buf, "~%.0f min", minutes);
  return buf;
}

std::string size_text(double width_mm, double height_mm, production::Units units) {
  return production::fmt(units, width_mm) + " \u00d7 " + production::fmt(units, height_mm);
}

// The texts are more than labels: hoop_warning recognises the two warnings by them, so they must
// differ from the label of a design that fits.
std::string_view size_label(stitch::diagnostics::HoopFit fit) {
  switch (fit) {
    case stitch::diagnostics::HoopFit::Inside: break;
    case stitch::diagnostics::HoopFit::Outside: return "outside the hoop";
    case stitch::diagnostics::HoopFit::TooLarge: return "larger than the hoop";
  }
  return "size";
}

// stat gets only texts and no fit, so the warning is told from the label. Comparing with
// size_label's own results keeps the two in step when the wording changes.
bool hoop_warning(std::string_view label) {
  using stitch::diagnostics::HoopFit;
  return label == size_label(HoopFit::Outside) || label == size_label(HoopFit::TooLarge);
}

// Each entry holds the value, tooltip, label, click target, whether it may be hidden, and its
// priority for fit_stats, where the lowest number is hidden first: size, stops, trims, then
// colours. Stitches and sew time are not optional, so their priority has no effect.
std::vector<Stat> build_stats(const StatInputs& in) {
  const Counts& c = in.counts;
  std::vector<Stat> s(STAT_COUNT);
  s[STITCHES] = {format_thousands(c.stitches), "Click for the design's checks and counts",
                 noun(c.stitches, "stitch", "stitches"), StatTarget::Checks, false, 0};
  s[COLOURS] = {std::to_string(c.colours), "Click to see the threads and their needles", noun(c.colours, "colour", "colours"),
                StatTarget::Threads, true, 4};
  s[TRIMS] = {std::to_string(c.trims),
              in.markers_shown ? "Shown on the canvas (scissors). Click to hide them."
                               : "Click to show where the thread is trimmed (scissors on the canvas)",
              noun(c.trims, "trim", "trims"), StatTarget::ShowMarkers, true, 3};
  s[STOPS] = {std::to_string(c.stops), "Click to show stops, trims and colour changes on the canvas",
              noun(c.stops, "stop", "stops"), StatTarget::ShowMarkers, true, 2};
  // Stays empty without a hoop, and the size then has no tooltip text.
  std::string hoop_line;
  if (in.hoop) {
    hoop_line = "The design's size. The " + in.hoop->name + " sews " +
                size_text(in.hoop->width, in.hoop->height, in.units) + ". Click to fit the design in view.";
  }
  // The size may be hidden only while the design fits the hoop; a warning has to stay visible
  // however narrow the bar is.
  s[SIZE] = {size_text(c.width_mm, c.height_mm, in.units), std::move(hoop_line),
             size_label(in.hoop_fit), StatTarget::FitDesign, in.hoop_fit == stitch::diagnostics::HoopFit::Inside, 1};
  // No target makes this stat a plain label and not a button. The seconds in the tooltip are fixed
  // text and must follow TRIM_SECONDS and COLOUR_CHANGE_MINUTES, whose 0.3 minutes are the 18 s.
  s[SEW_TIME] = {sew_time_text(c.stitches, sew_minutes(c, in.machine_speed)),
                 "At " + std::to_string(in.machine_speed) +
                     " stitches a minute, plus about 4 s per trim and 18 s per colour change. Set the machine speed "
                     "in Production; playback speed doesn't change it.",
                 "sew time", std::nullopt, true, 0};
  return s;
}

// Hides optional stats one at a time, lowest priority first, until the rest fit. With six stats 60
// wide, no stops and a budget of 260, five remain at 64 each, 320 in all; hiding an optional size
// leaves 256, which fits. widths must have an entry for each stat.
std::vector<bool> fit_stats(const std::vector<Stat>& stats, const std::vector<float>& widths, float budget,
                            bool has_stops) {
  std::vector<bool> shown(stats.size(), true);
  // A design without stops doesn't show the stat even when there is room.
  if (!has_stops && shown.size() > STOPS) shown[STOPS] = false;
  std::vector<std::size_t> optional;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    if (shown[i] && stats[i].optional) optional.push_back(i);
  }
  // A stable sort keeps stats of equal priority in their display order.
  std::ranges::stable_sort(optional, {}, [&](std::size_t i) { return stats[i].priority; });
  for (std::size_t i : optional) {
    float total = 0;
    for (std::size_t k = 0; k < stats.size(); ++k) {
      if (shown[k]) total += widths[k] + STAT_SPACING;
    }
    // Tested before hiding, so nothing goes that needn't. When the optional ones run out, the
    // others stay even if they exceed the budget.
    if (total <= budget) break;
    shown[i] = false;
  }
  return shown;
}

// With 1000 available the stats get 610, or 570 while the simulation is shown. The result can be
// negative on a narrow bar; fit_stats then hides every optional stat.
float stats_budget(float available, bool simulating) {
  return available - (simulating ? SIM_ROOM_ACTIVE : SIM_ROOM) - SIM_GAP;
}

// A comma goes before a digit when the digits from it to the end are a multiple of three: 1234567
// becomes 1,234,567. The test of i keeps 123 from starting with a comma.
std::string format_thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t from_end = digits.size() - i;
    if (i > 0 && from_end % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Removes the icon font's characters and copies all other bytes as they are, so that a name made
// from the text holds words only. Just the three-byte sequences are decoded, since the whole
// private-use range is encoded in three bytes; 0xE330, for one, is EE 8C B0.
std::string widgets_plain(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Length of the UTF-8 sequence from its lead byte; a stray byte counts as one.
    const std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is shortened to what is there, so the two reads
    // below stay inside the text.
    const std::size_t n = std::min(len, text.size() - i);
    if (n == 3) {
      const char32_t cp = (char32_t{lead} & 0x0F) << 12 | (char32_t{static_cast<unsigned char>(text[i + 1])} & 0x3F) << 6 |
                          (char32_t{static_cast<unsigned char>(text[i + 2])} & 0x3F);
      if (cp >= PRIVATE_FIRST && cp <= PRIVATE_LAST) {
        i += n;
        continue;
      }
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// Must add up the same parts that stat paints, because timeline measures every stat with it before
// choosing which to show and then places them by these widths.
float stat_width(std::string_view value, std::string_view label) {
  return w::text_size(Family::Semibold, VALUE_PT, value).x + STAT_GAP + w::text_size(Family::Proportional, LABEL_PT, label).x +
         2 * STAT_PAD;
}

// Every clickable stat asks for the same identity, so the caller has to push one of its own around
// each call, as timeline does with the index. The value is painted from the left padding and the
// label back from the right one, which leaves exactly the gap counted in stat_width.
w::Response stat(std::string_view value, std::string_view label, std::string_view tooltip, bool clickable) {
  const auto& p = palette();
  const float width = stat_width(value, label);
  w::Response r = w::allocate(ImVec2(width, STAT_H), clickable ? w::Sense::Click : w::Sense::Hover,
                              clickable ? ImGui::GetID("stat") : 0);
  const std::string name = std::string(value) + " " + std::string(label);
  w::describe(r, clickable ? w::Role::Button : w::Role::Label, name);
  // The hover fill is painted before the texts, or it would cover them.
  if (clickable && r.hovered) w::fill_rect(r.min, r.max, STAT_RADIUS, p.hover_fill);
  w::focus_ring(r, FOCUS_GROW, STAT_RADIUS + FOCUS_GROW);
  const bool warn = hoop_warning(label);
  const ImVec2 vs = w::text_size(Family::Semibold, VALUE_PT, value);
  const ImVec2 ls = w::text_size(Family::Proportional, LABEL_PT, label);
  const float mid = (r.min.y + r.max.y) / 2;
  w::paint_text(ImVec2(r.min.x + STAT_PAD, mid - vs.y / 2), Family::Semibold, VALUE_PT, warn ? p.warning : p.strong_text,
                value);
  w::paint_text(ImVec2(r.min.x + width - STAT_PAD - ls.x, mid - ls.y / 2 + 1), Family::Proportional, LABEL_PT,
                warn ? p.warning : p.faint_text, label);
  w::hover_text(r, tooltip);
  return r;
}

float chip_width(std::string_view text) { return w::text_size(Family::Proportional, CHIP_PT, text).x + 2 * CHIP_PAD; }

// The identity comes from the text, so two chips with the same text need different surrounding
// identities, and a chip whose text changes counts as a new widget.
w::Response chip(std::string_view text, ui::theme::Rgba colour, std::string_view tooltip) {
  const auto& p = palette();
  w::Response r = w::allocate(ImVec2(chip_width(text), CHIP_H), w::Sense::Click,
                              ImGui::GetID(text.data(), text.data() + text.size()));
  // The name is the text without icons and without the blanks they leave at either end. If nothing
  // but blanks is left, the name is empty; substr would throw for a start of npos.
  std::string name = widgets_plain(text);
  const auto first = name.find_first_not_of(" \t\n");
  const auto last = name.find_last_not_of(" \t\n");
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  w::describe(r, w::Role::Button, name);
  w::fill_rect(r.min, r.max, CHIP_RADIUS, r.hovered ? p.hover_fill : p.stripe_fill);
  w::stroke_inside(r.min, r.max, CHIP_RADIUS, 1, p.hairline);
  w::focus_ring(r, FOCUS_GROW, CHIP_RADIUS + FOCUS_GROW);
  w::paint_text_centred(r.min, r.max, Family::Proportional, CHIP_PT, colour, text);
  w::hover_text(r, tooltip);
  return r;
}

void vsep() {
  const w::Response r = w::allocate(ImVec2(VSEP_W, VSEP_H), w::Sense::Hover);
  const float x = std::round((r.min.x + r.max.x) / 2);
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x - 0.5f, r.min.y), ImVec2(x + 0.5f, r.max.y),
                                            w::col(palette().hairline));
}

// Lettering and hand-made stitches are drawn as a glyph at 0.7 of the box's height, centred by its
// measured size; every other kind is drawn from the object's stitch style.
void kind_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, const design::EmbObject& object, ui::theme::Rgba colour) {
  const design::ShapeKind kind = object.shape.kind();
  if (kind == design::ShapeKind::Text || kind == design::ShapeKind::Stitches) {
    const std::string g = ui::icons::glyph(kind == design::ShapeKind::Text ? TEXT_GLYPH : STITCHES_GLYPH);
    const float size = KIND_GLYPH_SCALE * (max.y - min.y);
    ImFont* font = ui::theme::font(Family::Proportional, size);
    // Measuring and drawing both use this pixel size, otherwise the glyph would sit off centre.
    const float px = ui::theme::text_px(size);
    const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0, g.c_str());
    painter->AddText(font, px, ImVec2((min.x + max.x - ts.x) / 2, (min.y + max.y - ts.y) / 2), w::col(colour), g.c_str());
    return;
  }
  ui::icons::paint_style(painter, {min.x, min.y, max.x, max.y}, static_cast<int>(object.style), colour);
}

// right is the edge the next item must end at. With it at 1000 and a spacing of 4, an item 28 wide
// starts at 972 and leaves 968. The spacing is taken off after the last item too, which timeline
// allows for.
void RightToLeft::place(ImVec2 size) {
  right -= size.x;
  ImGui::SetCursorScreenPos(ImVec2(right, top + std::round((row - size.y) / 2)));
  right -= spacing;
}

}  // namespace panels

namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// The bar's row: as high as its tallest controls, the sew-out buttons.
constexpr float ROW_H = 32;
// Used for the style and for RightToLeft alike, and equal to the STAT_SPACING that fit_stats
// counts; if they differed, the stats would take more or less room than budgeted.
constexpr float ITEM_SPACING = 4;
constexpr float SWITCH_SIZE = 28;
constexpr char32_t DARK_GLYPH = 0xE330, LIGHT_GLYPH = 0xE472;

// The marker target is a switch, so a second click on trims or stops hides the markers again. The
// message appears only when they come on.
void apply_target(App& a, panels::StatTarget t) {
  switch (t) {
    case panels::StatTarget::FitDesign:
      a.fit_design();
      break;
    case panels::StatTarget::ShowMarkers:
      a.show_markers = !a.show_markers;
      if (a.show_markers) a.toast("Trims, stops and colour changes are marked on the canvas");
      break;
    case panels::StatTarget::Threads: a.forms.dialog = Dialog::Threads; break;
    case panels::StatTarget::Checks: a.left_tab = LeftTab::Checks; break;
  }
}

}  // namespace

// Icon, tooltip and click all stand for the appearance not in use now. A click sets light or dark
// outright, so it no longer follows the system.
void App::appearance_switch() {
  const bool dark = ui::theme::DARK_MODE;
  const std::string offer = dark ? "Light appearance" : "Dark appearance";
  const std::string tooltip = offer + "  (View \u25b8 Appearance can follow the system instead)";
  const w::Response r = w::icon_button_sized(ui::icons::glyph(dark ? LIGHT_GLYPH : DARK_GLYPH), tooltip, false, SWITCH_SIZE);
  if (r.clicked) set_appearance(dark ? production::Appearance::Light : production::Appearance::Dark);
}

// Works inward from the right edge: the appearance switch, the update chip if there is a notice,
// the separator and the stats, each taking its width off rtl.right. Only then is the room for the
// simulation controls known, and they are laid out from the left.
void App::timeline() {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ITEM_SPACING, ImGui::GetStyle().ItemSpacing.y));
  panels::RightToLeft rtl{origin.x + width, origin.y, ROW_H, ITEM_SPACING};

  // Appearance, the update chip and the separator at the far right.
  rtl.place(ImVec2(SWITCH_SIZE, SWITCH_SIZE));
  appearance_switch();
  if (const auto notice = update_notice()) {
    // The 22 is the height chip allocates, CHIP_H, repeated here because that constant is private
    // to its namespace.
    rtl.place(ImVec2(panels::chip_width(*notice), 22));
    if (panels::chip(*notice, palette().text, "Software update").clicked) forms.dialog = Dialog::Updates;
  }
  rtl.place(ImVec2(panels::VSEP_W, panels::VSEP_H));
  panels::vsep();

  // The counts, fitted to what the simulation controls leave.
  const panels::Counts counts = panels::count(pattern);
  static panels::BoxMemo boxes;  // the interface thread's alone
  const std::vector<panels::Stat> stats = panels::build_stats(
      {counts, panels::hoop_fit(pattern, design, &boxes), show_markers, library.units, machine.spm, &design.hoop});
  std::vector<float> widths;
  for (const panels::Stat& s : stats) widths.push_back(panels::stat_width(s.value, s.label));
  // Taken after the separator, so it is the room that the stats and the simulation controls share.
  const float available = rtl.right - origin.x;
  const std::vector<bool> shown =
      panels::fit_stats(stats, widths, panels::stats_budget(available, sim_active), counts.stops > 0);
  std::optional<panels::StatTarget> clicked;
  // Counts down because places are given from the right, so the stats still read in index order
  // from left to right. The decrement sits in the test since an unsigned index never gets below 0.
  for (std::size_t i = stats.size(); i-- > 0;) {
    if (!shown[i]) continue;
    const panels::Stat& s = stats[i];
    ImGui::PushID(static_cast<int>(i));
    rtl.place(ImVec2(widths[i], 28));
    // Only noted here and applied after the row is finished, so a click can't change the state
    // halfway through drawing it.
    if (panels::stat(s.value, s.label, s.tooltip, s.target.has_value()).clicked) clicked = s.target;
    ImGui::PopID();
  }

  // The simulation controls, left to right in what is left.
  constexpr float SIM_GAP = 6;
  ImGui::SetCursorScreenPos(origin);
  // Adds back the spacing that the last place took off, then leaves the wider gap before the
  // stats. The limit keeps a very narrow window from giving a negative width.
  sim_controls(std::max(rtl.right + ITEM_SPACING - SIM_GAP - origin.x, 0.0f), ROW_H);

  // The bar's height for the panel.
  ImGui::SetCursorScreenPos(origin);
  // The items were set at absolute positions, so the cursor returns to the start and an empty item
  // as high as the row tells the layout how much was used.
  ImGui::Dummy(ImVec2(0, ROW_H));
  ImGui::PopStyleVar();
  if (clicked) apply_target(*this, *clicked);
}

}  // namespace app
