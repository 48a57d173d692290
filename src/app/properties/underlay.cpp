// The underlay card's layer list and the applique card's stages.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "text/case.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using design::params::Applique;
using design::params::Tack;
using design::params::UnderlayKind;
using design::params::UnderlayLayer;
using ui::theme::palette;
using ui::widgets::Range;
using ui::widgets::Unit;

// One kind's menu name, the complete layer a new one starts from, and the rows that have a meaning
// for it.
struct KindInfo {
  std::string_view name;
  UnderlayLayer defaults;
  bool inset, spacing, direction;  // rows shown besides the stitch length
};

// One entry per kind, in kind order.
constexpr KindInfo KINDS[] = {
    {"Centre run", {UnderlayKind::Center, 0, 2.0, 0, 2.0}, false, false, false},
    {"Edge run", {UnderlayKind::Edge, 0.4, 2.0, 0, 2.5}, true, false, false},
    {"Zigzag", {UnderlayKind::Zigzag, 0.5, 2.0, 0, 2.5}, true, true, false},
    {"Fill", {UnderlayKind::Fill, 0.5, 2.0, 90, 3.0}, true, true, true},
};
// Drives both the kind menu and the Add buttons. A new kind needs a place here to be offered at
// all, besides its KINDS entry.
constexpr UnderlayKind KIND_ORDER[] = {UnderlayKind::Center, UnderlayKind::Edge, UnderlayKind::Zigzag,
                                       UnderlayKind::Fill};

// The kind's numeric value is the index, so KINDS must keep the order of the enum and have an
// entry for each kind. The reference points at constant data and never expires.
const KindInfo& info(UnderlayKind k) { return KINDS[static_cast<std::size_t>(k)]; }

// Layer frames: raised fill at 45 %, 8-point margin and radius, 2 points apart.
constexpr double FRAME_ALPHA = 0.45;
constexpr float FRAME_MARGIN = 8, FRAME_RADIUS = 8, FRAME_GAP = 2;
constexpr float KIND_ICON = 22, KIND_MENU_W = 120, LAYER_BUTTON = 22;
// The reset default of every layer's spacing and direction rows.
constexpr double SPACING_DEFAULT = 2.0, DIRECTION_DEFAULT = 90;

// Collects one row's settings. In the calls here the typical range lies within the hard one, and
// an empty default leaves the row without a default value.
w::Param layer_param(std::string_view label, std::optional<double> def, Range typical, Range hard, double step,
                     std::string_view help, Unit unit = Unit::Length) {
  w::Param p;
  p.default_value = def;
  p.typical = typical;
  p.hard = hard;
  p.label = std::string(label);
  p.help = std::string(help);
  p.step = step;
  p.unit = unit;
  return p;
}

// Edits the layer in place and shows only the rows its kind uses; the values of hidden rows stay
// in the layer untouched. Inset and stitch length reset to the kind's own defaults, spacing and
// direction to the shared constants.
void layer_rows(UnderlayLayer& layer, bool inches) {
  const KindInfo& k = info(layer.kind);
  if (k.inset) {
    w::param(layer.inset,
             layer_param("Inset", k.defaults.inset, {0, 1.5}, {0, 5.0}, 0.02, "How far inside the edge this layer sews."),
             inches, false);
  }
  if (k.spacing) {
    w::Param p = layer_param("Spacing", SPACING_DEFAULT, {0.5, 4.0}, {0.3, 10.0}, 0.05, "Distance between its rows.");
    p.ends = {"Denser", "Lighter"};
    w::param(layer.spacing, p, inches, false);
  }
  if (k.direction) {
    w::angle_param(layer.angle,
                   layer_param("Direction", DIRECTION_DEFAULT, {-180, 180}, {-180, 180}, 1,
                               "Relative to the top stitching: 90° crosses it.", Unit::Angle),
                   false);
  }
  w::param(layer.stitch_len, layer_param("Stitch length", k.defaults.stitch_len, {1.0, 5.0}, {0.5, 12.0}, 0.05, ""),
           inches, false);
}

// The layer's header line; records a pending action.
void layer_header(std::vector<UnderlayLayer>& layers, std::size_t i, std::optional<LayerAction>& action) {
  const auto& p = palette();
  UnderlayLayer& layer = layers[i];
  ImGui::AlignTextToFramePadding();
  note(std::to_string(i + 1), p.faint_text, BODY_PT);
  ImGui::SameLine();
  const w::Response icon = w::allocate(ImVec2(KIND_ICON, KIND_ICON), w::Sense::Hover);
  ui::icons::paint_underlay(ImGui::GetWindowDrawList(), {icon.min.x, icon.min.y, icon.max.x, icon.max.y},
                            static_cast<int>(layer.kind), p.text);
  ImGui::SameLine();
  // Every layer's menu has the same "##underlay_kind" label, so the index has to be part of its
  // identity.
  ImGui::PushID(static_cast<int>(i));
  ImGui::SetNextItemWidth(KIND_MENU_W);
  // Counts from 1 for the reader: index 0 is "Underlay 1". The temporary text from num lives until
  // the end of this statement, long enough for fill to copy it.
  const std::string name = fill("Underlay {}", {num(i + 1)});
  const std::string shown(info(layer.kind).name);
  if (ImGui::BeginCombo("##underlay_kind", shown.c_str())) {
    for (UnderlayKind k : KIND_ORDER) {
      // Choosing the kind the layer already has changes nothing, so its edited values survive.
      if (w::selectable(std::string(info(k).name).c_str(), k == layer.kind)) change_layer_kind(layer, k);
    }
    ImGui::EndCombo();
  }
  w::register_item(w::Role::Button, name);
  ImGui::PopID();
  // Right-aligned, read from the right: remove, later, earlier.
  const float buttons = 3 * LAYER_BUTTON + 2 * ImGui::GetStyle().ItemSpacing.x;
  ImGui::SameLine();
  // Skips the free width less the buttons' width. With 200 points free and a spacing of 8, the
  // buttons take 3 * 22 + 2 * 8 = 82 and the cursor moves 118. In a narrow panel the shift stops
  // at 0 rather than going back over the menu.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - buttons));
  {
    ImGui::PushID(static_cast<int>(i));
    // The first layer has nothing before it to change places with, and likewise the last has
    // nothing after it.
    ImGui::BeginDisabled(i == 0);
    if (w::icon_button_sized(ui::icons::glyph(0xE08E), "Sew earlier", false, LAYER_BUTTON).clicked) {
      action = LayerAction{i, -1};
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(i + 1 == layers.size());
    if (w::icon_button_sized(ui::icons::glyph(0xE03E), "Sew later", false, LAYER_BUTTON).clicked) {
      action = LayerAction{i, +1};
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (w::icon_button_sized(ui::icons::glyph(0xE4A6), "Remove this layer", false, LAYER_BUTTON).clicked) {
      // A step of 0 means remove; -1 and +1 are moves.
      action = LayerAction{i, 0};
    }
    ImGui::PopID();
  }
}

// Narrows the layout by a margin on both sides until destroyed.
struct Inset {
  // Keeps the window that was current at construction, so the destructor restores that same one.
  // The object must be destroyed while this window is still current, because Unindent acts on the
  // current window.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  float margin;
  explicit Inset(float m) : margin(m) {
    ImGui::Indent(margin);
    // Indent moves only the left edge. Both rectangles are narrowed on the right, so that widths
    // measured from either of them agree.
    window->WorkRect.Max.x -= margin;
    window->ContentRegionRect.Max.x -= margin;
  }
  ~Inset() {
    // Undoes the constructor's steps in reverse by adding back the same margin.
    window->ContentRegionRect.Max.x += margin;
    window->WorkRect.Max.x += margin;
    ImGui::Unindent(margin);
  }
  Inset(const Inset&) = delete;
  Inset& operator=(const Inset&) = delete;
};

void layer_block(std::vector<UnderlayLayer>& layers, std::size_t i, bool inches, std::optional<LayerAction>& action) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The frame belongs behind the rows, but its height is known only once they are laid out. So the
  // rows are drawn first into channel 1, the frame later into channel 0, and the merge puts
  // channel 0 underneath.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  // ImGui adds the item spacing after the dummy, so that is taken off first: with a spacing of 4,
  // a dummy of 4 and the 4 after it make the margin of 8.
  ImGui::Dummy(ImVec2(width, FRAME_MARGIN - ImGui::GetStyle().ItemSpacing.y));
  {
    const Inset inset(FRAME_MARGIN);
    ImGui::PushID(static_cast<int>(i));
    layer_header(layers, i, action);
    // Runs after the header, so a kind just chosen in the menu already decides which rows appear
    // in this frame.
    layer_rows(layers[i], inches);
    ImGui::PopID();
  }
  // The cursor stands one item spacing below the last row; that is removed before the lower margin
  // is added.
  const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + FRAME_MARGIN;
  dl->ChannelsSetCurrent(0);
  w::fill_rect(top, ImVec2(top.x + width, bottom), FRAME_RADIUS, ui::theme::scaled(palette().raised_fill, FRAME_ALPHA));
  dl->ChannelsMerge();
  // Continues from the frame's lower left corner. The dummy after it is a real item, which makes
  // the layout count the moved cursor.
  ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
  ImGui::Dummy(ImVec2(width, FRAME_GAP));
}

// A button that shows a state; true when clicked.
bool state_button(std::string_view caption, std::string_view name, bool selected, std::string_view tooltip) {
  const ImVec2 ts = w::text_size(ui::theme::Family::Proportional, BODY_PT, caption);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The view needn't end in a null character, so both ends are passed. The identity comes from the
  // name and not the caption, which may carry an icon.
  ImGui::PushID(name.data(), name.data() + name.size());
  const w::Response r = w::allocate(ImVec2(ts.x + 2 * pad.x, ImGui::GetFrameHeight()), w::Sense::Click,
                                    ImGui::GetID("state"));
  ImGui::PopID();
  w::name(r, w::Role::Button, name, selected);
  w::paint_button_bg(r.min, r.max, r, selected);
  w::paint_text_centred(r.min, r.max, ui::theme::Family::Proportional, BODY_PT,
                        selected || r.hovered ? palette().strong_text : palette().text, caption);
  w::hover_text(r, tooltip);
  // Reports the click alone; the caller owns the state and has to flip it.
  return r.clicked;
}

void info_row(std::string_view text) {
  ImGui::BeginGroup();
  note(ui::icons::label(ui::icons::glyph(0xE2CE), text), palette().faint_text);
  ImGui::EndGroup();
}

}  // namespace

UnderlayLayer underlay_default(UnderlayKind kind) { return info(kind).defaults; }

std::string_view underlay_name(UnderlayKind kind) { return info(kind).name; }

void change_layer_kind(UnderlayLayer& layer, UnderlayKind kind) {
  // A real change replaces the whole layer, so inset, spacing, angle and stitch length all go back
  // to the new kind's defaults.
  if (kind != layer.kind) layer = underlay_default(kind);
}

void apply_layer_action(std::vector<UnderlayLayer>& layers, const LayerAction& a) {
  // An index past the end is ignored, which covers an empty list too.
  if (a.index >= layers.size()) return;
  if (a.step == 0) {
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(a.index));
    return;
  }
  // Worked out as a signed number so that moving layer 0 earlier gives -1, which the next check
  // rejects, instead of wrapping to a huge index. For {2, -1} the layers 2 and 1 change places.
  const std::ptrdiff_t other = static_cast<std::ptrdiff_t>(a.index) + a.step;
  if (other < 0 || static_cast<std::size_t>(other) >= layers.size()) return;
  std::swap(layers[a.index], layers[static_cast<std::size_t>(other)]);
}

// Edits the layers directly and returns whether "Show stages" was clicked in this frame, not
// whether the stages are shown.
bool underlay_rows(std::vector<UnderlayLayer>& layers, bool inches, bool stages_shown) {
  const auto& p = palette();
  ImGui::PushID("underlay");
  const std::string stages = ui::icons::label(ui::icons::glyph(0xE466), "Show stages");
  const bool toggle = state_button(stages, "Show stages", stages_shown,
                                   "Colour the stitches by stage: underlay blue, travel pink, ties orange");
  ImGui::SameLine();
  info_row("Underlay is sewn first, the top of this list first, to hold the fabric and lift the stitches.");
  std::optional<LayerAction> action;
  for (std::size_t i = 0; i < layers.size(); ++i) layer_block(layers, i, inches, action);
  // Applied once the loop is over, so every block was drawn from the same list. The new order
  // shows in the next frame.
  if (action) apply_layer_action(layers, *action);
  ImGui::AlignTextToFramePadding();
  note("Add", p.text, BODY_PT);
  for (UnderlayKind k : KIND_ORDER) {
    const std::string_view name = info(k).name;
    wrap_next(small_button_width(name), false);
    // Adds at the end, which is the layer sewn last. The blocks are already drawn, so the new one
    // appears in the next frame.
    if (small_button(name)) layers.push_back(underlay_default(k));
  }
  if (layers.empty()) faint_note("No underlay: fine for small details and running stitches.");
  ImGui::PopID();
  return toggle;
}

// Joins the layers in sewing order with ", then ". A centre run has no inset row, so its name
// stands alone; the other kinds add their inset in the chosen unit.
std::string underlay_summary(const std::vector<UnderlayLayer>& layers, bool inches) {
  if (layers.empty()) return "None";
  std::string out;
  for (const UnderlayLayer& l : layers) {
    if (!out.empty()) out += ", then ";
    if (l.kind == UnderlayKind::Center) {
      out += underlay_name(l.kind);
    } else {
      out += fill("{} {} in", {text::lower(underlay_name(l.kind)), length_text(l.inset, inches)});
    }
  }
  return out;
}

// Edits the applique in place and returns whether the export button was clicked; writing the file
// is left to the caller.
bool applique_rows(Applique& a, bool inches) {
  ImGui::PushID("applique");
  faint_note("Placement line, stop to lay the fabric, tack-down, stop to trim it, then the cover satin.");
  w::checkbox(a.precut, "Precut blank (no trimming stop)");
  w::checkbox(a.placement, "Placement line first");
  w::choice("Tack-down", a.tack, {{Tack::Run, "Run"}, {Tack::Double, "Double run"}, {Tack::Zigzag, "Zigzag"}});
  w::param(a.tack_inset, layer_param("Tack inside edge", std::nullopt, {0, 2.0}, {0, 5.0}, 0.05, ""), inches, false);
  // The tack width, the cover width and the frame distance show only while the setting they belong
  // to is on. Hiding a row doesn't clear its value, so it is back when the setting is.
  if (a.tack == Tack::Zigzag) {
    w::param(a.tack_width, layer_param("Zigzag width", std::nullopt, {0.5, 4.0}, {0.3, 6.0}, 0.05, ""), inches, false);
  }
  w::checkbox(a.cover, "Satin cover over the raw edge");
  if (a.cover) {
    w::param(a.cover_width, layer_param("Cover width", std::nullopt, {1.5, 8.0}, {0.5, 12.0}, 0.05, ""), inches, false);
  }
  // Kept in a variable because the names of the two ends are set after the shared helper has
  // filled in the rest.
  w::Param cut = layer_param("Cut line offset", 0.0, {-3.0, 3.0}, {-10.0, 10.0}, 0.05,
                             "Positive cuts the fabric larger than the stitched shape.");
  cut.ends = {"Smaller", "Larger"};
  w::param(a.cut_offset, cut, inches, false);
  w::checkbox(a.frame_out, "Move the frame forward at stops");
  if (a.frame_out) {
    w::param(a.frame_out_mm, layer_param("Move forward", std::nullopt, {0, 150}, {0, 300}, 1, ""), inches, false);
    faint_note(
        "The Poolin EOX doesn't take frame moves from a file: set the step to Appliqué on the machine and it moves "
        "the frame out itself. Other machines sew this move.");
  }
  const bool export_cuts = small_button(ui::icons::label(ui::icons::glyph(0xEAE0), "Export cutting lines (SVG)…"), true,
                                        "Outlines in millimetres for a cutter, centred like the hoop");
  ImGui::PopID();
  return export_cuts;
}

}  // namespace app::properties
