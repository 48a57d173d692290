// The properties panel: the view chosen by the selection, and the cards of one
// object with the write-back of their working copy.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/panels/status_bar.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/design.hpp"
#include "app/properties/parts.hpp"
#include "ops/convert.hpp"
#include "production/apply.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace pr = properties;
using design::params::Params;
using design::params::Style;
using ui::theme::palette;

constexpr float KIND_ICON = 24, NAME_PT = 15, NAME_PAD = 12, NAME_MIN = 60, NAME_ROOM = 90;
constexpr float NOTICE_MARGIN = 8, NOTICE_RADIUS = 8;

// The name field's identity, the same in every window, so a focus request can name it.
ImGuiID name_scope() { return ImHashStr("properties.object_name"); }

// The stitch points of the object's cached blocks.
std::uint64_t cached_stitches(const design::EmbObject& o) {
  // An object without cached blocks counts as 0, so the header shows 0 stitches until blocks
  // exist.
  std::uint64_t n = 0;
  if (o.blocks) {
    for (const auto& b : *o.blocks) n += b.points.size();
  }
  return n;
}

// Zero-based index in sewing order; an unknown id gives the number of objects, one past the last
// index. The header adds 1 for display.
std::size_t sewing_position(const design::Design& d, std::uint64_t id) {
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    if (d.objects[i].id == id) return i;
  }
  return d.objects.size();
}

// Edits the object's name in place, without a working copy. `nav_before` outlives the call and
// holds the item that had the navigation focus at the last drawing, so that focus arriving at the
// field can be told from focus resting there.
void name_field(App& app, design::EmbObject& o) {
  static ImGuiID nav_before = 0;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float text_w = w::text_size(ui::theme::Family::Semibold, NAME_PT, o.name).x + NAME_PAD;
  // The field follows the width of the name within limits: with 300 pixels available the most is
  // 210, so a 100-pixel name gets 112 and a 20-pixel one is raised to 60. The inner max keeps the
  // upper limit from dropping under the lower one, which std::clamp doesn't allow.
  ImGui::SetNextItemWidth(std::clamp(text_w, NAME_MIN, std::max(avail - NAME_ROOM, NAME_MIN)));
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, NAME_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(w::col(palette().strong_text)));
  // Replaces the window's id chain with a fixed one, so the field has the id that object_name_id
  // computes; a plain PushID would make it depend on the window and tab.
  ImGui::PushOverrideID(name_scope());
  // Focus handed to the field from outside (a request) starts editing it.
  const ImGuiContext& g = *GImGui;
  const ImGuiID id = pr::object_name_id();
  // Acts only in the frame in which the focus arrives. Without the nav_before test the field would
  // take the keyboard again after editing ended, as the focus can stay on it. The call addresses
  // the next widget, so it has to come before the text field.
  if (g.NavId == id && nav_before != id && g.ActiveId != id) ImGui::SetKeyboardFocusHere();
  if (w::text_field("##name", "Object name", o.name)) app.mark_edited();
  nav_before = g.NavId;
  ImGui::PopID();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void header(App& app, design::EmbObject& o) {
  const auto& p = palette();
  const w::Response icon = w::allocate(ImVec2(KIND_ICON, KIND_ICON), w::Sense::Hover);
  panels::kind_icon(ImGui::GetWindowDrawList(), icon.min, icon.max, o, p.text);
  ImGui::SameLine();
  name_field(app, o);
  const std::string counts = pr::fill("{} stitches, {} of {}", {panels::format_thousands(cached_stitches(o)),
                                                       pr::num(sewing_position(app.design, o.id) + 1),
                                                       pr::num(app.design.objects.size())});
  pr::wrap_next(w::text_size(ui::theme::Family::Proportional, pr::NOTE_PT, counts).x, false);
  ImGui::AlignTextToFramePadding();
  pr::note(counts, p.faint_text);
  if (ImGui::IsItemHovered()) {
    const std::string tip = pr::fill("{}, {} in the sewing order", {pr::object_kind_label(o), counts});
    // Passed through "%s", as SetTooltip takes a format string and would interpret a percent sign
    // in the text.
    ImGui::SetTooltip("%s", tip.c_str());
  }
}

void group_row(App& app, const design::EmbObject& o) {
  if (!o.group) return;
  w::chip("In a group");
  ImGui::SameLine();
  if (!pr::small_button("Ungroup")) return;
  for (std::uint64_t id : app.design.group_of(o.id)) {
    if (design::EmbObject* m = app.design.find(id)) m->group.reset();
  }
  app.mark_edited();
}

void hand_edits_notice(App& app, std::uint64_t id) {
  const auto& p = palette();
  ImGui::Dummy(ImVec2(0, 6));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The box's height is known only once its text and buttons are laid out, yet it has to lie
  // behind them. So the contents go to channel 1 first, the background to channel 0 afterwards,
  // and merging draws channel 0 underneath.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  // ImGui adds the item spacing after an item, so the dummy is shorter by that much: with a
  // spacing of 3, 5 + 3 gives the margin of 8.
  ImGui::Dummy(ImVec2(width, NOTICE_MARGIN - ImGui::GetStyle().ItemSpacing.y));
  ImGui::Indent(NOTICE_MARGIN);
  // Measured after the indent: the left edge plus 8, plus the width, less 16, puts the wrap 8
  // pixels inside the right edge.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * NOTICE_MARGIN);
  pr::note(ui::icons::label(ui::icons::glyph(0xE57E),
                            "Stitches edited by hand. They're kept exactly: changing the settings or shape won't "
                            "regenerate them."),
           p.text, pr::BODY_PT);
  ImGui::PopTextWrapPos();
  const bool edit = pr::small_button("Edit stitches");
  pr::wrap_next(pr::small_button_width("Discard hand edits"), false);
  const bool discard = pr::small_button("Discard hand edits");
  ImGui::Unindent(NOTICE_MARGIN);
  // The cursor already stands one item spacing under the last button; that is taken off before the
  // margin is added. At 200 with a spacing of 3 the box ends at 205.
  const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + NOTICE_MARGIN;
  dl->ChannelsSetCurrent(0);
  w::fill_rect(top, ImVec2(top.x + width, bottom), NOTICE_RADIUS, p.stripe_fill);
  w::stroke_inside(top, ImVec2(top.x + width, bottom), NOTICE_RADIUS, 1, p.hairline);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
  ImGui::Dummy(ImVec2(width, 0));
  if (edit) app.set_tool(Tool::Stitches);
  if (discard) app.discard_hand_edits(id);
}

// The "Plain stitches" card of hand-placed stitches.
void plain_stitches_card(App& app) {
  const bool edit = w::card("card_shape", "Plain stitches", true, [&] {
                      pr::note("Needle positions kept exactly as imported or frozen. Use the stitch tool (E) to move, "
                               "add or delete single stitches, or to add trims and stops.",
                               palette().text, pr::BODY_PT);
                      return pr::small_button(ui::icons::label(ui::icons::glyph(0xE82E), "Edit stitches"));
                    }).value_or(false);
  if (edit) app.set_tool(Tool::Stitches);
}

using pr::StylePick;

StylePick style_card(App& app, const design::EmbObject& o) {
  const auto allowed = design::allowed_styles(o.shape.kind());
  const menu::Entries entries = app.convert_entries();
  return w::card_showing("card_style", "Stitch type", true, design::params::style_label(o.style), [&] {
           StylePick out;
           // Only noted here; apply_style_pick carries the pick out once the card is closed, since
           // a style or a command can change the object that `o` refers to.
           out.style = pr::style_tiles(allowed, o.style);
           const bool open = pr::small_button(
               "Convert the shape…", true,
               "Fill to outline, satin to column, lettering to shapes, anything to plain stitches");
           // OpenPopup and BeginPopup derive the popup's id from the current id stack, so both
           // have to stay in the same scope.
           if (open) ImGui::OpenPopup("convert");
           if (ImGui::BeginPopup("convert")) {
             const menu::Cmd c = menu::show_entries(entries);
             if (c) out.command = c;
             ImGui::EndPopup();
           }
           return out;
         })
      .value_or(StylePick{});
}

// The stitch parameter cards over a working copy, written back once when changed.
pr::SettingsAction parameter_cards(App& app, design::EmbObject& o) {
  const bool inches = app.library.units == production::Units::Inches;
  // All the cards below edit this one copy, compared with `reference` at the end, so edits from
  // any of them are written back together.
  Params working = o.params;
  const Params reference = o.params;
  const std::vector<design::Thread> threads = app.design.threads;
  const pr::DirectionState direction = pr::direction_state(o);
  const bool is_line = o.shape.is<design::Path>();
  const Style style = o.style;
  const auto action =
      w::card_with("card_stitch", "Stitch settings", true, pr::settings_summary(style, working, inches), [&] {
        // A single object has no mixed fields, and write_back is given both copies to compare, so
        // the record of edited fields that settings_rows asks for is thrown away here.
        pr::Mixed scratch;
        return pr::settings_rows(style, is_line, direction, working, threads, inches, pr::Mixed{}, scratch,
                                 std::nullopt);
      }).value_or(pr::SettingsAction::None);
  bool cut_lines = false;
  if (style == Style::Applique) {
    cut_lines = w::card("card_applique", "Applique stages", true, [&] {
                  return pr::applique_rows(working.applique, inches);
                }).value_or(false);
  }
  bool stages = false;
  if (pr::has_underlay_card(style)) {
    stages = w::card_with("card_underlay", "Underlay", true, pr::underlay_summary(working.underlay, inches), [&] {
               return pr::underlay_rows(working.underlay, inches, app.stage_colours);
             }).value_or(false);
  }
  if (pr::write_back(o, working, reference)) app.mark_edited();
  // After the write-back, so the export comes when the object already holds the settings just
  // edited.
  if (cut_lines) app.export_cut_lines();
  if (stages) app.stage_colours = !app.stage_colours;
  return action;
}

void settings_action(App& app, pr::SettingsAction action, std::uint64_t id) {
  switch (action) {
    case pr::SettingsAction::None: return;
    case pr::SettingsAction::DrawGuide:
      app.set_tool(Tool::Run);
      app.guide_target = id;
      return;
    case pr::SettingsAction::RemoveGuides:
      if (design::EmbObject* o = app.design.find(id)) {
        o->guide.reset();
        o->invalidate();
        app.mark_edited();
      }
      return;
  }
}

void shape_card(App& app, std::uint64_t id) {
  design::EmbObject* o = app.design.find(id);
  if (!o) return;
  const bool inches = app.library.units == production::Units::Inches;
  if (auto* path = o->shape.get_if<design::Path>()) {
    bool toggled = false, to_column = false;
    const bool satin = o->style == Style::Satin;
    const std::string summary = pr::path_summary(*path, inches);
    w::card_with("card_shape", "Path", false, summary, [&] {
      pr::faint_note(summary);
      toggled = w::checkbox(path->closed, "Closed loop").changed;
      // Only an open path in the satin style is offered the column; the test reads `closed` after
      // the checkbox, so closing the path hides the button in the same frame.
      if (satin && !path->closed) {
        to_column =
            pr::small_button("Shape the width point by point…", true, "Turn into a column with two editable edges");
      }
    });
    if (toggled) {
      o->invalidate();
      app.mark_edited();
    }
    if (to_column) {
      // From here on neither `path` nor `o` is used, as the conversion may have replaced the
      // object they point to.
      if (auto r = ops::to_column(app.design, id); !r) {
        app.toast_err(r.error());
      } else {
        app.prune_selection();
        app.mark_edited();
        app.toast("Now a column: drag either edge's points to shape its width");
      }
    }
  } else if (o->shape.is<design::Area>()) {
    const std::string summary = pr::area_summary(*o);
    w::card_with("card_shape", "Shape", false, summary, [&] {
      pr::faint_note(summary);
      pr::faint_note("Holes stay open in every fill. Combine shapes (Object menu) to cut more.");
    });
  } else if (const auto* column = o->shape.get_if<design::Column>()) {
    w::card_with("card_shape", "Satin column", false, pr::column_summary(*column), [&] {
      pr::faint_note(pr::fill(
          "Edges of {} and {} points. Drag them with the points tool (A) to vary the width; stitches run between "
          "the edges.",
          {pr::num(column->left.size()), pr::num(column->right.size())}));
    });
  }
}

void saved_styles_card(App& app, std::uint64_t id) {
  design::EmbObject* o = app.design.find(id);
  if (!o) return;
  const auto offered = pr::offered_styles(app.library.styles, o->shape.kind());
  const auto outcome = w::card("card_saved", "Saved styles", false, [&] {
                         return pr::saved_styles_body(offered, app.style_name);
                       }).value_or(pr::SavedOutcome{});
  if (outcome.picked && production::apply_style(*o, *outcome.picked)) {
    app.mark_edited();
    app.toast(pr::fill("Applied {}", {outcome.picked->name}));
  }
  if (outcome.save) {
    const auto saved = pr::save_style(app.library, *o, app.style_name);
    if (saved) {
      app.toast(pr::fill("Saved style “{}”", {*saved}));
    } else {
      app.toast_err(saved.error());
    }
  }
}

}  // namespace

// Sets the style first, so a command picked with it runs on the restyled object. The result says
// not whether anything changed but whether the panel may go on: `id` still leads the selection and
// still exists.
bool properties::apply_style_pick(App& app, std::uint64_t id, const StylePick& pick) {
  design::EmbObject* o = app.design.find(id);
  if (o && pick.style && *pick.style != o->style) {
    o->set_style(*pick.style);
    app.mark_edited();
  }
  if (pick.command) app.run(*pick.command);
  // A command may have removed or replaced the object: whatever now sits at its
  // sewing position is not what the user was editing.
  return !app.selection.empty() && app.selection.front() == id && app.design.find(id) != nullptr;
}

// Repeats by hand how ImGui forms the id of the label "##name" under name_scope; the label and the
// scope have to match those in name_field, or a focus request would miss the field.
unsigned properties::object_name_id() { return ImHashStr("##name", 0, name_scope()); }

void App::properties_panel() {
  ImGui::PushID("properties");
  ImGui::PushID(static_cast<int>(tab_id));
  // Cards keep one open flag per key for every tab: their scope is the panel's.
  const ImGuiID cards = ImGui::GetCurrentWindow()->GetID("cards");
  // The child's id includes the tab's, so each tab keeps its own scroll position. EndChild is due
  // whatever BeginChild returns.
  ImGui::BeginChild("scroll", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
  ImGui::PushOverrideID(cards);
  if (selection.empty()) {
    pr::no_selection(*this);
  } else if (selection.size() == 1) {
    object_properties();
  } else {
    pr::multi_properties(*this);
  }
  // This id was pushed inside the child, whose window has its own id stack, so it has to be popped
  // before EndChild.
  ImGui::PopID();
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::PopID();
}

void App::object_properties() {
  const std::uint64_t id = selection.front();
  design::EmbObject* o = design.find(id);
  if (!o) return;
  header(*this, *o);
  group_row(*this, *o);
  ImGui::Dummy(ImVec2(0, 4));
  w::hairline();
  if (o->manual) hand_edits_notice(*this, id);
  // Every step below may change the design: the object is looked up again.
  o = design.find(id);
  if (!o) return;
  if (o->shape.is<design::Text>()) pr::lettering_card(*this, id);
  pr::thread_card(*this);
  o = design.find(id);
  if (!o) return;
  if (o->shape.is<design::Stitches>()) {
    plain_stitches_card(*this);
    pr::sequence_card(*this, sewing_position(design, id));
    return;
  }
  // An object that was removed or is no longer first in the selection ends the panel for this
  // frame. Past this line `id` is known to exist, which is why the next lookup isn't tested.
  if (!pr::apply_style_pick(*this, id, style_card(*this, *o))) return;
  o = design.find(id);
  const pr::SettingsAction action = parameter_cards(*this, *o);
  settings_action(*this, action, id);
  pr::sequence_card(*this, sewing_position(design, id));
  shape_card(*this, id);
  saved_styles_card(*this, id);
}

}  // namespace app
