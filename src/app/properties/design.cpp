// The properties panel with nothing selected: the heading and tab switch, and
// the design settings tab's cards.
#include "app/properties/design.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/panels/options_row.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "production/apply.hpp"
#include "text/utf8.hpp"
#include "ui/cards.hpp"
#include "ui/colour.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/textures.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using design::HoopShape;
using ui::theme::palette;
using ui::widgets::Param;
using ui::widgets::Unit;

// One row per hoop shape. The Shape choice, hoop_shape_label and hoop_shape_glyph all read this
// table, so a shape's text and icon are changed here alone.
struct ShapeInfo {
  HoopShape shape;
  std::string_view label;
  char32_t glyph;
};
// The order is the order in which the Shape choice offers them. The first row is also the fallback
// of shape_info, so moving Rectangle away from the front changes that too.
constexpr std::array<ShapeInfo, 3> HOOP_SHAPES{{
    {HoopShape::Rect, "Rectangle", 0xE3F0},
    {HoopShape::Round, "Round or oval", 0xE18A},
    {HoopShape::Cap, "Cap frame", 0xEA28},
}};

// Searches the table and falls back to its first row, so the reference is valid even for a value
// that has no row. It points into a constant table, so callers may keep the label view.
const ShapeInfo& shape_info(HoopShape shape) {
  for (const ShapeInfo& s : HOOP_SHAPES) {
    if (s.shape == shape) return s;
  }
  return HOOP_SHAPES.front();
}

// Hoop sizes: the slider spans everyday hoops; typed sizes stay within what a
// machine frame can be.
constexpr w::Range HOOP_SLIDER{50, 400}, HOOP_HARD{20, 1000};
constexpr double HOOP_STEP = 1;
// Artwork: opacity in percent with its reset value, width in millimetres.
constexpr double OPACITY_DEFAULT = 55, OPACITY_STEP = 1;
constexpr w::Range PERCENT{0, 100};
// The design stores opacity as a share of one while the row edits percent: 0.55 is shown as 55.
constexpr double PERCENT_PER_ONE = 100;
constexpr w::Range ART_SLIDER{20, 250}, ART_HARD{5, 600};
constexpr double ART_STEP = 0.5;
// Joining: DST cannot store a move longer than 12.1 mm.
constexpr double DST_LONGEST = 12.1;
constexpr double TRIM_DEFAULT = 3.0;

// The heading's title size, and the room kept right of the dropdowns and text fields.
constexpr float TITLE_PT = 15, FIELD_INSET = 8, TAB_GAP = 4;
constexpr char32_t IMPORT_GLYPH = 0xE2CA, AUTO_GLYPH = 0xE6B6;

// The floor of 1 matters in a very narrow panel: with 5 available, 5 - 8 would be -3, which ImGui
// takes as a distance from the right edge and not as a width. With 100 available the result is 92.
float field_width() { return std::max(ImGui::GetContentRegionAvail().x - FIELD_INSET, 1.0f); }

// A hover text for the last toolkit item.
void item_tip(std::string_view text) {
  // Must directly follow the item it describes, since ImGui answers for the last item submitted.
  // The text goes through a length-limited format because a view need not end in a zero, and so
  // that a percent sign in a path or note isn't read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// The ascent of a font at the size it is drawn.
float ascent(ImFont* font, float size) { return font->Ascent * size / font->FontSize; }

void heading() {
  ImFont* title = ui::theme::font(ui::theme::Family::Semibold, TITLE_PT);
  ImFont* small = ui::theme::font(ui::theme::Family::Proportional, NOTE_PT);
  ImGui::PushFont(title);
  w::text("Design");
  ImGui::PopFont();
  // The note stands on the title's baseline.
  const float y = ImGui::GetItemRectMin().y;
  ImGui::SameLine();
  // Both texts are placed by their top edge, so the smaller one moves down by the difference of
  // the ascents. With ascents of 12 and 9 the note starts 3 below the title's top.
  ImGui::SetCursorScreenPos(
      ImVec2(ImGui::GetCursorScreenPos().x, y + ascent(title, TITLE_PT) - ascent(small, NOTE_PT)));
  ImGui::PushFont(small);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(palette().faint_text)));
  w::text("Nothing selected");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // Popping the colour and the font submits no item, so the tip still belongs to the note.
  item_tip("These settings are the whole design's.");
}

// The pick is held until the list has been drawn and applied afterwards, so every entry is
// compared with the same current hoop. Returns true for any pick, even of the hoop already in use.
bool hoop_menu(App& app) {
  row_caption("Hoop");
  std::optional<design::Hoop> picked;
  if (begin_menu("##hoop", "Hoop", app.design.hoop.name, field_width())) {
    const std::vector<design::Hoop> entries = hoop_entries(app.library.hoops);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Entries are identified by position, because a library hoop may have the same name as a
      // preset and equal labels would otherwise share one ImGui id.
      ImGui::PushID(static_cast<int>(i));
      if (menu_entry(hoop_line(entries[i]), entries[i] == app.design.hoop)) picked = entries[i];
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (!picked) return false;
  // Even the current hoop refits the view.
  app.design.hoop = *picked;
  app.fit_pending = true;
  return true;
}

// Edits the design in place and returns whether anything changed; design_cards then marks the
// edit. The rows run from top to bottom on live data, so a row sees what the rows above it changed
// in the same frame.
bool hoop_body(App& app, bool inches) {
  design::Design& d = app.design;
  bool changed = false;
  row_caption("Name");
  ImGui::SetNextItemWidth(field_width());
  // The results are collected with |= and not with ||, which would stop drawing the following rows
  // as soon as one of them reported a change.
  changed |= w::text_field("##design_name", "Design name", d.name);
  changed |= hoop_menu(app);
  std::vector<std::pair<HoopShape, std::string>> shapes;
  for (const ShapeInfo& s : HOOP_SHAPES) shapes.emplace_back(s.shape, std::string(s.label));
  changed |= w::choice("Shape", d.hoop.shape, shapes);
  // Read only after the hoop menu has run. Copies taken earlier would still hold the old size, and
  // resize_hoop would write it over the hoop just picked and rename that to a custom one.
  double width = d.hoop.width, height = d.hoop.height;
  w::param(width, hoop_width_param(d.hoop.shape), inches, false);
  w::param(height, hoop_height_param(d.hoop.shape), inches, false);
  // The two size rows edit copies and their responses are ignored; comparing the copies with the
  // hoop decides whether there was an edit.
  changed |= resize_hoop(d.hoop, width, height);
  row_caption("Fabric colour");
  w::Rgb fabric{d.fabric[0], d.fabric[1], d.fabric[2]};
  if (w::colour_well(fabric, "Fabric colour").changed) {
    d.fabric = {fabric.r, fabric.g, fabric.b};
    changed = true;
  }
  // The display units belong to the library: no edit of the design.
  w::choice("Units", app.library.units,
            {{production::Units::Millimetres, "Millimetres"}, {production::Units::Inches, "Inches"}});
  return changed;
}

// What the artwork card asks for once it has been drawn.
enum class ArtAction : std::uint8_t { None, Import, Digitize, Remove };

ArtAction no_artwork_body() {
  note("Trace over a logo by hand, or let auto-digitize do it. SVG artwork comes in as editable shapes.",
       palette().text, BODY_PT);
  const std::string caption = ui::icons::label(ui::icons::glyph(IMPORT_GLYPH), "Import artwork\u2026");
  return dialogs::plain_button(caption.c_str()) ? ArtAction::Import : ArtAction::None;
}

// `art` refers into the design's optional backdrop, so a removal must not happen while this body
// is still drawing. Buttons are therefore returned as an action, and artwork_card runs it after
// the card has ended.
ArtAction artwork_body(App& app, design::Backdrop& art, bool inches) {
  const std::string name = artwork_name(art.path);
  const std::string shown =
      w::fit_text(ui::theme::Family::Proportional, BODY_PT, name, ImGui::GetContentRegionAvail().x);
  w::text(shown);
  item_tip(art.path);
  bool changed = w::checkbox(art.visible, "Show artwork").changed;
  double percent = art.opacity * PERCENT_PER_ONE;
  if (w::param(percent, artwork_opacity_param(), false, false).changed) {
    // Written only when the row reports a change, so that merely showing the value doesn't send
    // the stored float through percent and back.
    art.opacity = opacity_of_percent(percent);
    changed = true;
  }
  changed |= w::param(art.width_mm, artwork_width_param(), inches, false).changed;
  // Marked here, unlike in the hoop card, because the return value is taken up by the action.
  if (changed) app.mark_edited();
  const std::string digitize = ui::icons::label(ui::icons::glyph(AUTO_GLYPH), "Auto-digitize\u2026");
  ArtAction action = ArtAction::None;
  if (dialogs::plain_button(digitize.c_str())) action = ArtAction::Digitize;
  wrap_next(dialogs::plain_width("Remove"), false);
  if (dialogs::plain_button("Remove")) action = ArtAction::Remove;
  return action;
}

// The texture is freed while its handle is still held; resetting the optional first would lose the
// handle and leak the texture. Every reference to the backdrop is dead after the first line.
void remove_artwork(App& app) {
  app.design.backdrop.reset();
  if (app.backdrop_texture) ui::textures::free_gl(*app.backdrop_texture);
  app.backdrop_texture.reset();
  app.artwork.reset();
  app.mark_edited();
}

void artwork_card(App& app, bool inches) {
  const std::string summary = app.design.backdrop ? artwork_name(app.design.backdrop->path) : "None";
  // A card that yields no result counts as no action. The body is chosen by whether a backdrop
  // exists at the time of drawing.
  const ArtAction action = w::card_with("card_art", "Artwork", true, summary, [&] {
                             return app.design.backdrop ? artwork_body(app, *app.design.backdrop, inches)
                                                        : no_artwork_body();
                           }).value_or(ArtAction::None);
  switch (action) {
    case ArtAction::None: return;
    case ArtAction::Import: app.pick_artwork(); return;
    case ArtAction::Digitize: app.forms.dialog = Dialog::Auto; return;
    case ArtAction::Remove: remove_artwork(app); return;
  }
}

// What the fabric and thread card picked.
struct FabricPicks {
  std::optional<production::FabricPreset> fabric;
  std::optional<production::ThreadPreset> weight;
  bool stabilizer = false;
};

// `info` is a reference to the design's own record, so a stabilizer written further down is
// visible through it at once.
FabricPicks fabric_body(App& app) {
  const design::Production& info = app.design.info;
  FabricPicks out;
  row_caption("Fabric");
  if (begin_menu("##fabric", "Fabric", info.fabric.empty() ? "Choose\u2026" : info.fabric, field_width())) {
    const std::vector<production::FabricPreset> entries = fabric_entries(app.library.fabrics);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      // Copies the entry, since the list exists only while the menu is being drawn.
      if (menu_entry(entries[i].name, entries[i].name == info.fabric)) out.fabric = entries[i];
      item_tip(entries[i].notes);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  row_caption("Stabilizer");
  std::optional<std::string> stabilizer;
  if (begin_menu("##stab", "Stabilizer", info.stabilizer.empty() ? "Choose\u2026" : info.stabilizer,
                 field_width())) {
    for (const production::StabilizerPreset& s : production::builtin_stabilizers()) {
      if (menu_entry(s.name, s.name == info.stabilizer)) stabilizer = s.name;
      item_tip(s.note);
    }
    ImGui::EndCombo();
  }
  if (stabilizer) {
    app.design.info.stabilizer = *stabilizer;
    out.stabilizer = true;
  }
  row_caption("Thread weight");
  const std::uint16_t current = production::thread_weight_of(info);
  const bool open = begin_menu("##weight", "Thread weight", weight_caption(current), field_width());
  // Shown only for the closed box; once the menu is open, its entries are what is being drawn.
  if (!open) item_tip("Choosing another weight re-spaces every fill and satin for it.");
  if (open) {
    for (const production::ThreadPreset& t : production::builtin_thread_weights()) {
      if (menu_entry(t.name, t.weight == current)) out.weight = t;
    }
    ImGui::EndCombo();
  }
  return out;
}

// Returns only whether the stabilizer changed, which the caller has to mark as an edit. Fabric and
// weight picks mark it themselves and show a message.
bool fabric_card(App& app) {
  const std::string& fabric = app.design.info.fabric;
  const FabricPicks picks = w::card_with("card_fabric", "Fabric and thread", true,
                                         fabric.empty() ? std::string("Not set") : fabric,
                                         [&] { return fabric_body(app); })
                                .value_or(FabricPicks{});
  if (picks.fabric) {
    // The current fabric applies again: spacing compounds, as asked.
    production::apply_fabric(app.design, *picks.fabric);
    app.mark_edited();
    app.toast(fabric_message(*picks.fabric));
  }
  if (picks.weight) {
    // No message means the weight was already in use: nothing was re-spaced, so the design isn't
    // marked as edited.
    if (const auto message = pick_weight(app.design, *picks.weight)) {
      app.mark_edited();
      app.toast(*message);
    }
  }
  return picks.stabilizer;
}

bool check(bool& value, std::string_view caption, std::string_view tooltip = {}) {
  const w::Response r = w::checkbox(value, caption);
  if (!tooltip.empty()) w::hover_text(r, tooltip);
  return r.changed;
}

// The rows edit a copy that is compared as a whole at the end, so their separate responses aren't
// needed. A new row takes part as long as its field is included in the comparison of Sewing.
void sewing_card(App& app, bool inches) {
  design::params::Sewing s = app.design.sewing;
  w::card("card_sewing", "Joining objects", false, [&] {
    faint_note("How the stitch plan moves between objects. Saved with the design.");
    w::param(s.trim_len, trim_param(), inches, false);
    w::param(s.sew_gap, sew_gap_param(), inches, false);
    w::param(s.max_move, max_move_param(), inches, false);
    check(s.ties, "Lock stitches at starts and ends");
    check(s.hidden_travel, "Travel under stitching instead of jumping");
    check(s.return_to_start, "Return to the start when done",
          "A last jump back to the hoop centre, as commercial files end");
  });
  if (s == app.design.sewing) return;
  app.design.sewing = s;
  app.mark_edited();
}

void shortcuts_card() {
  w::card("card_shortcuts", "Keyboard shortcuts", false, [] {
    for (const Shortcut& s : shortcuts()) {
      row_caption(s.keys);
      ImGui::AlignTextToFramePadding();
      note(s.does, palette().text, BODY_PT);
    }
  });
}

std::string joined(std::string_view modifier, std::string_view key) { return fill("{}+{}", {modifier, key}); }

}  // namespace

std::string_view hoop_shape_label(HoopShape shape) { return shape_info(shape).label; }
char32_t hoop_shape_glyph(HoopShape shape) { return shape_info(shape).glyph; }

// Presets come first, then the library's hoops, with duplicates kept. Returns a fresh list, so
// callers may hold on to it.
std::vector<design::Hoop> hoop_entries(std::span<const design::Hoop> library_hoops) {
  std::vector<design::Hoop> out = design::hoop_presets();
  out.insert(out.end(), library_hoops.begin(), library_hoops.end());
  return out;
}

std::string hoop_line(const design::Hoop& hoop) {
  return ui::icons::label(ui::icons::glyph(hoop_shape_glyph(hoop.shape)), hoop.name);
}

// A round hoop named "Large" gives "Large, round or oval".
std::string hoop_summary(const design::Hoop& hoop) {
  return fill("{}, {}", {hoop.name, lower_first(hoop_shape_label(hoop.shape))});
}

// The empty first value means that the row has no reset value. Only a round hoop is captioned as a
// field; rectangle and cap frame share the other caption. hoop_height_param follows the same rule.
Param hoop_width_param(HoopShape shape) {
  return {std::nullopt, HOOP_SLIDER, HOOP_HARD, shape == HoopShape::Round ? "Field width" : "Sewing width",
          "The inside of the hoop, side to side: where the needle can go.", HOOP_STEP, std::nullopt, Unit::Length};
}

Param hoop_height_param(HoopShape shape) {
  return {std::nullopt, HOOP_SLIDER, HOOP_HARD, shape == HoopShape::Round ? "Field height" : "Sewing height",
          "The inside of the hoop, front to back.", HOOP_STEP, std::nullopt, Unit::Length};
}

// The name is always in millimetres, even while the panel displays inches, because it is stored
// with the hoop.
std::string custom_hoop_name(double width, double height) {
  return fill("Custom {} \u00d7 {} mm", {w::shortest(width), w::shortest(height)});
}

// Called every frame with the values of the size rows. The early return keeps a preset's name
// until a size really differs; changing 100 by 100 to a width of 120 replaces the name by a custom
// one for 120 by 100.
bool resize_hoop(design::Hoop& hoop, double width, double height) {
  if (width == hoop.width && height == hoop.height) return false;
  hoop.width = width;
  hoop.height = height;
  hoop.name = custom_hoop_name(width, height);
  return true;
}

// Only the last part of the path: "art/logo.png" gives "logo.png", and a path ending in a
// separator gives an empty name.
std::string artwork_name(std::string_view path) {
  return text::utf8::lossy(std::filesystem::path(path).filename().string());
}

Param artwork_opacity_param() {
  return {OPACITY_DEFAULT, PERCENT, PERCENT, "Opacity", "", OPACITY_STEP, std::nullopt, Unit::Percent};
}

Param artwork_width_param() {
  return {std::nullopt, ART_SLIDER, ART_HARD, "Width", "How wide the artwork lies on the fabric.", ART_STEP,
          std::nullopt, Unit::Length};
}

// Clamped after the division, so 55 gives 0.55 and 130 gives 1.
float opacity_of_percent(double percent) {
  return static_cast<float>(std::clamp(percent / PERCENT_PER_ONE, 0.0, 1.0));
}

// Pull compensation 0.4 and density 1.1 with a topping read "pull compensation 0.40 mm, spacing
// ×1.10, use a topping".
std::string fabric_message(const production::FabricPreset& fabric) {
  return fill("Set up for {}: pull compensation {} mm, spacing \u00d7{}{}",
              {fabric.name, w::fixed(fabric.pull_comp, 2), w::fixed(fabric.density, 2),
               fabric.topping ? ", use a topping" : ""});
}

std::vector<production::FabricPreset> fabric_entries(std::span<const production::FabricPreset> library_fabrics) {
  std::vector<production::FabricPreset> out = production::builtin_fabrics();
  out.insert(out.end(), library_fabrics.begin(), library_fabrics.end());
  return out;
}

// A weight without a built-in preset is still shown, by its number: 37 would read "37 wt".
std::string weight_caption(std::uint16_t weight) {
  for (const production::ThreadPreset& t : production::builtin_thread_weights()) {
    if (t.weight == weight) return t.name;
  }
  return fill("{} wt", {num(weight)});
}

// Picking the weight already in use does nothing, unlike picking the current fabric, which applies
// again. The message is returned only after the design has been re-spaced.
std::optional<std::string> pick_weight(design::Design& design, const production::ThreadPreset& weight) {
  if (weight.weight == production::thread_weight_of(design.info)) return std::nullopt;
  production::apply_thread_weight(design, weight);
  return fill("Spacing set for {}", {weight.name});
}

Param trim_param() {
  return {TRIM_DEFAULT, {1, 12}, {0.5, 30}, "Trim moves over",
          "Longer moves tie off, trim and tie back in. The EOX also trims after 3 jumps in a row.", 0.1,
          std::nullopt, Unit::Length};
}

Param sew_gap_param() {
  return {std::nullopt, {0, 2}, {0, 5}, "Sew moves under", "Shorter gaps are sewn over instead of jumped.", 0.05,
          std::nullopt, Unit::Length};
}

// The slider and the typed range share the same upper end, so neither way of entering a value can
// pass the DST limit. The lower ends differ: 4 by slider, 2 when typed.
Param max_move_param() {
  return {DST_LONGEST, {4, DST_LONGEST}, {2, DST_LONGEST}, "Longest stitch",
          "Moves longer than this are split; DST can't store more than 12.1 mm.", 0.1, std::nullopt, Unit::Length};
}

// Built once on first use and kept for the whole run, so the returned reference stays valid. Keys
// joined from the modifier constants follow whatever names the options row gives them.
const std::vector<Shortcut>& shortcuts() {
  using panels::MOD_ALT;
  using panels::MOD_COMMAND;
  static const std::vector<Shortcut> rows{
      {"V  A  E", "Select, edit points, edit stitches"},
      {"R  S  F  U  T", "Run, satin, fill, shapes, lettering"},
      {"D  M  H", "Stitch direction, measure, hand"},
      {"[  ]", "Turn the stitch direction 1\u00b0 (Shift: 15\u00b0)"},
      {"Space + drag", "Pan"},
      {"Scroll", "Zoom at pointer"},
      {"Shift+1  Shift+2", "Fit the design, fit the selection"},
      {joined(MOD_COMMAND, "0"), "Fit the hoop"},
      {joined(MOD_COMMAND, "[") + "  ", "Previous view"},
      {joined(MOD_COMMAND, "=") + "  " + joined(MOD_COMMAND, "\u2212"), "Interface larger, smaller"},
      {"Shift", "Lock angles, proportions or an axis"},
      {std::string(MOD_ALT), "Curve point; shape from its centre; sharp handle"},
      {std::string(MOD_COMMAND), "Place freely, without snapping"},
      {"Enter", "Finish shape / edit points"},
      {"Arrows", "Nudge 0.1 mm (Shift: 1 mm)"},
      {"Delete", "Delete objects, points or stitches"},
      {joined(MOD_COMMAND, "G"), "Group (Shift ungroups)"},
      {joined(MOD_COMMAND, "D"), "Duplicate"},
      {joined(MOD_COMMAND, "P"), "Print the worksheet"},
  };
  return rows;
}

void no_selection(App& app) {
  heading();
  ImGui::Dummy(ImVec2(0, TAB_GAP));
  using Tab = App::DesignTab;
  w::segmented("Design settings", app.design_tab, {{Tab::Design, "Design"}, {Tab::Production, "Production"}});
  ImGui::Dummy(ImVec2(0, TAB_GAP));
  w::hairline();
  // Read after the switch has been drawn, so a click shows the other tab's cards in the same
  // frame.
  if (app.design_tab == Tab::Design) {
    design_cards(app);
  } else {
    production_cards(app);
  }
}

// The hoop and fabric cards report their edits here, to be marked once at the end; the artwork and
// sewing cards mark their own. A new card must do one or the other, or its edits go unmarked.
void design_cards(App& app) {
  // A change of units made below shows from the next frame.
  const bool inches = app.library.units == production::Units::Inches;
  bool changed = w::card_with("card_design", "Hoop", true, hoop_summary(app.design.hoop), [&] {
                   return hoop_body(app, inches);
                 }).value_or(false);
  artwork_card(app, inches);
  // The card must be drawn even when the hoop card has already reported a change, so this can't be
  // a short-circuiting or.
  changed |= fabric_card(app);
  sewing_card(app, inches);
  shortcuts_card();
  if (changed) app.mark_edited();
}

}  // namespace app::properties
