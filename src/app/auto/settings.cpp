// The settings column of the auto-digitize dialog, its colour list and
// thread picker, and the part card under the preview.
#include <imgui.h>

#include <cstdio>

#include "app/app.hpp"
#include "app/auto/columns.hpp"
#include "app/auto/workspace.hpp"
#include "app/dialogs/frame.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
namespace ws = workspace;
using autodigitize::RegionKind;
using ui::theme::palette;
using ui::theme::Rgba;

constexpr char32_t GLYPH_ARROW = 0xE13A, GLYPH_BACK = 0xE138, GLYPH_MORE = 0xE136, GLYPH_CLOSE = 0xE4F6,
                   GLYPH_SUBJECT = 0xE6A2, GLYPH_WARNING = 0xE4E0;
// Gaps of the column, points.
constexpr float SECTION_GAP = 6, AFTER_HEADING = 2, BEFORE_SWITCHES = 4, CARD_GAP = 6;
constexpr float SECTION_PT = 13, SMALL_PT = 11, CHIP = 16, SMALL_CHIP = 14, ICON_BUTTON = 32;
// A sewn row's label takes the width less this, but at least LABEL_MIN.
constexpr float LABEL_ROOM = 70, LABEL_MIN = 60;
// The framed panels of the picker and the part card.
constexpr float PANEL_RADIUS = 10, PANEL_MARGIN = 10, PICK_HEIGHT = 180;
// A chip's outline: black at this alpha.
constexpr std::uint8_t CHIP_OUTLINE_ALPHA = 90;

const w::Param FINISHED_WIDTH{std::nullopt,
                              {20, 250},
                              {5, 600},
                              "Finished width",
                              "How wide the stitched design comes out. Its height follows the artwork.",
                              0.5,
                              std::nullopt,
                              w::Unit::Length};
const w::Param THREAD_COLOURS{double(ws::DEFAULT_COLOURS), {1, 15}, {1, 15}, "Thread colours",
                              "How many colours to keep. Nearby shades merge into one thread.", 1, std::nullopt,
                              w::Unit::Count};
const w::Param SPECKS{1.0, {0.5, 10}, {0.1, 50}, "Merge specks smaller than",
                      "A colour region smaller than this takes the colour it borders most, so it doesn't sew as a speck.",
                      0.1, std::nullopt, w::Unit::Area};
const w::Param DIRECTION{45, {-180, 180}, {-180, 180}, "Stitch direction", "Which way the fill rows run.", 1,
                         std::nullopt, w::Unit::Angle};

// Built on each call because its first value is the preset's own spacing, while the other params
// are fixed.
w::Param fill_spacing(autodigitize::Preset preset) {
  return {autodigitize::AutoOpts::for_preset(preset).spacing,
          {0.3, 1.0},
          {0.25, 1.5},
          "Fill spacing",
          "Distance between rows of the fills. Smaller spacing adds stitches.",
          0.01,
          std::pair<std::string, std::string>{"Denser", "Lighter"},
          w::Unit::Length};
}

Rgba rgba(const autodigitize::Rgb& c) { return {c[0], c[1], c[2], 255}; }

// ImGui adds its item spacing after the dummy too, so that much is taken off first: for a gap of 6
// with a spacing of 4 the dummy is 2 high. A gap smaller than the spacing can't be had, and the
// height stops at 0.
void gap(float h) { ImGui::Dummy(ImVec2(0, std::max(0.0f, h - ImGui::GetStyle().ItemSpacing.y))); }

void small_text(std::string_view text, Rgba colour) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, SMALL_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  w::text(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void glyph_text(char32_t glyph, float size, Rgba colour) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, size));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  // The temporary string lives until the end of this statement, long enough for ImGui to read it.
  ImGui::TextUnformatted(ui::icons::glyph(glyph).c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Places the next item so that one `width` wide ends at the row's right edge.
void at_right(float width, float right) {
  ImGui::SameLine();
  // Both values are measured from the window's left edge, as GetCursorPosX gives them. With the
  // edge at 300, an item 32 wide starts at 268. On a row already filled past that point the item
  // simply follows, rather than being drawn over what is there.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - width));
}

// A framed panel as wide as the available width: content over a filled rounded rectangle.
template <class F>
void framed(float width, F&& content) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // The panel's height is known only once its content is laid out, yet the fill has to lie beneath
  // it. So the content is drawn into channel 1, the fill later into channel 0, and merging puts
  // them in that order. ImGui doesn't allow splits to nest, so the content must not split this
  // same draw list.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top.x + PANEL_MARGIN, top.y + PANEL_MARGIN));
  ImGui::BeginGroup();
  // The content gets the width less both margins: 280 leaves 260.
  const float inner = width - 2 * PANEL_MARGIN;
  // Texts wrap inside the panel rather than running past its edge.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
  ImGui::PushItemWidth(inner);
  content(inner);
  ImGui::PopItemWidth();
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // EndGroup turns the whole group into the last item, so this is the lower edge of everything the
  // content drew.
  const float bottom = ImGui::GetItemRectMax().y + PANEL_MARGIN;
  dl->ChannelsSetCurrent(0);
  w::fill_rect(top, ImVec2(top.x + width, bottom), PANEL_RADIUS, palette().raised_fill);
  dl->ChannelsMerge();
  // The layout goes back to the top left corner and one dummy claims the full panel. Without it
  // the next item would start inside the bottom margin.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(width, bottom - top.y));
}

}  // namespace

namespace workspace {

void section(std::string_view title) {
  dlg::semibold(title, SECTION_PT, palette().strong_text, ImGui::GetContentRegionAvail().x);
  gap(AFTER_HEADING);
}

void section_with_note(std::string_view title, std::string_view note) {
  dlg::semibold(title, SECTION_PT, palette().strong_text, ImGui::GetContentRegionAvail().x);
  ImGui::SameLine();
  dlg::info(note);
}

void chip(const autodigitize::Rgb& colour, float size) {
  // Reserves the layout space, since the circles drawn below don't move ImGui's cursor.
  const w::Response r = w::allocate(ImVec2(size, size), w::Sense::Hover);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // One point is left free around the circle for its outline: a size of 16 gives a radius of 7.
  const float radius = size / 2 - 1;
  dl->AddCircleFilled(r.centre(), radius, IM_COL32(colour[0], colour[1], colour[2], 255));
  dl->AddCircle(r.centre(), radius, IM_COL32(0, 0, 0, CHIP_OUTLINE_ALPHA), 0, 1.0f);
}

}  // namespace workspace

// The widgets write into the settings as they are drawn, so a change made in an upper section
// already counts for the sections below it in the same frame. The preset, for instance, decides
// the spacing control and which switches appear further down.
void App::auto_settings_column(float width) {
  ws::AutoState& s = auto_state;
  autodigitize::AutoOpts& o = auto_settings;
  const bool inches = library.units == production::Units::Inches;
  // Texts wrap before the scroll bar, which takes its share of the width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::min(width, ImGui::GetContentRegionAvail().x));
  // Kind of artwork.
  ws::section("Kind of artwork");
  // The control edits a copy, so with_preset still receives the old options along with the new
  // choice.
  autodigitize::Preset preset = o.preset;
  if (w::segmented("Kind of artwork", preset, ws::PRESET_CHOICES)) {
    o = ws::with_preset(o, preset);
    s.part.reset();
  }
  dlg::faint(ws::preset_blurb(o.preset));
  // Finished width.
  if (design.backdrop) {
    gap(BEFORE_SWITCHES);
    // The slider works on a copy too, so the design is marked unsaved and due for a rebuild only
    // when the width really changed, not on every frame the control is shown.
    double mm = design.backdrop->width_mm;
    w::param(mm, FINISHED_WIDTH, inches, false);
    if (mm != design.backdrop->width_mm) {
      design.backdrop->width_mm = mm;
      history.dirty = true;
      unsaved = true;
      needs_rebuild = true;
    }
  }
  // Colours.
  gap(SECTION_GAP);
  ws::section("Colours");
  // There is no flag of its own for this: an absent colour count means the colours are counted
  // automatically.
  bool counting = !o.colours;
  if (w::checkbox(counting, "Count the colours for me").changed) {
    // Unticking the box starts from the count of the shown preview. Before the first preview there
    // is none, and a null pointer is passed.
    const std::size_t n = ws::counted_colours(s.shown ? &*s.shown : nullptr);
    o.colours = counting ? std::nullopt : std::optional<std::size_t>(n);
  }
  if (o.colours) {
    double n = double(*o.colours);
    w::param(n, THREAD_COLOURS, false, false);
    // The number is written back only if it moved, by way of typed_colours, since the control
    // edits a double and the setting is a whole count.
    if (n != double(*o.colours)) o.colours = ws::typed_colours(n);
  }
  if (!s.shown) {
    if (artwork) dlg::faint("Finding the colours\u2026");
  } else {
    ws::colour_list(*this);
    // Tested after colour_list has applied its requests to the same state, and only while a
    // preview is shown.
    if (s.picking) ws::thread_picker(*this, *s.picking);
  }
  // Background.
  gap(SECTION_GAP);
  ws::section("Background");
  w::checkbox(o.remove_background, "Leave the background colour unsewn");
  // Subject.
  ws::subject_row(*this);
  // Words.
  if (const auto* found = s.text_job.value(); found && !found->empty()) {
    gap(SECTION_GAP);
    ws::section_with_note("Words",
                          "Lettering takes the words' size, place and angle, and stays editable: its text, font and "
                          "spacing. Off, the words are sewn from the artwork as satin.");
    gap(AFTER_HEADING);
    for (std::size_t k = 0; k < found->size(); ++k) {
      // The list of choices can be shorter than the list of words. A word without an entry shows
      // as unticked, and a click on it is not stored.
      bool keep = k < s.keep_words.size() && s.keep_words[k];
      // The index keeps the boxes apart when the same word occurs twice in the artwork, as their
      // captions would then be equal.
      ImGui::PushID(static_cast<int>(k));
      if (w::checkbox(keep, "Sew \u201c" + (*found)[k].text + "\u201d as lettering").changed && k < s.keep_words.size())
        s.keep_words[k] = keep;
      ImGui::PopID();
    }
  }
  // Stitches.
  gap(SECTION_GAP);
  const auto chart = library.preferred_chart();
  ws::section_with_note("Stitches", "Threads come from the " + (chart ? chart->name : std::string()) +
                                        " chart, the nearest by eye (CIEDE2000). Setup chooses the chart.");
  gap(AFTER_HEADING);
  w::param(o.speck_mm2, SPECKS, false, false);
  w::param(o.spacing, fill_spacing(o.preset), inches, false);
  w::angle_param(o.angle, DIRECTION, false);
  gap(BEFORE_SWITCHES);
  w::checkbox(o.turn_per_colour, "Turn the stitch direction per colour");
  // For photos these two switches are only hidden; the values behind them stay as they are.
  if (o.preset != autodigitize::Preset::Photo) {
    w::checkbox(o.satins, "Satin for narrow bands");
    w::checkbox(o.gradients, "Sew gradients as blended fills");
  }
  w::checkbox(o.outline, "Outline in the darkest colour");
  // Notes of a current preview.
  if (s.current()) {
    const auto notes = ws::notes_of(*s.shown);
    if (!notes.empty()) {
      gap(SECTION_GAP);
      ws::section("Worth knowing");
      for (const std::string& note : notes) {
        glyph_text(GLYPH_WARNING, SMALL_PT, palette().warning);
        ImGui::SameLine();
        small_text(note, palette().text);
      }
    }
  }
  ImGui::PopTextWrapPos();
}

namespace workspace {

// Exactly one state of the job is shown per frame: not started, running, finished or failed. The
// abilities are asked for on every frame, which is cheap with system_vision because it keeps its
// first answer.
void subject_row(App& a) {
  AutoState& s = a.auto_state;
  if (!a.auto_vision.abilities().subject) {
    dlg::faint("Finding the subject (to leave a photo's background out) isn't available on Linux.");
    return;
  }
  if (s.subject_job.idle()) {
    const std::string caption = ui::icons::label(ui::icons::glyph(GLYPH_SUBJECT), "Find the subject");
    const bool clicked = dlg::plain_button(caption.c_str());
    w::hover_text(dlg::last_item(),
                  "The subject finder picks out what the picture is of, on this computer, and the rest is left unsewn. "
                  "In a logo, a part is kept or left out whole, and parts left out stay in Parts, to sew if you want "
                  "them.");
    // The job takes its own copy of the artwork, so the picture can be replaced while the finder
    // runs. Without artwork the click does nothing.
    if (clicked && a.artwork) s.subject_job = start_subject(*a.artwork, a.auto_vision);
  } else if (s.subject_job.running()) {
    dlg::faint("Finding the subject\u2026");
  } else if (const auto* subject = s.subject_job.value()) {
    // The switch is offered only when there is a subject to keep.
    if (finds_nothing(*subject)) {
      dlg::faint("The subject finder found no subject that stands out from a background: everything is kept.");
    } else {
      w::checkbox(s.subject_only, "Sew only the subject the subject finder found");
    }
  } else if (const auto* error = s.subject_job.error()) {
    dlg::faint("Couldn't find the subject: " + *error + ".");
  }
}

// The caller must make sure that a preview is shown, as it is dereferenced unchecked. Clicks are
// gathered in req while the rows are drawn and applied at the end. Applying them at once could
// change the list of edits that the second loop walks through.
void colour_list(App& app) {
  const autodigitize::Analysis& a = app.auto_state.shown->analysis;
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const auto targets = ws::merge_targets(a);
  ws::ListRequests req;
  for (const std::size_t i : ws::colour_rows(a)) {
    const autodigitize::Rgb c = ws::detected_rgb(a, i);
    // A row is keyed by its colour, so a menu left open while a new preview
    // numbers the colours afresh still acts on the colour it was opened for.
    ImGui::PushID(static_cast<int>(std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]));
    ws::chip(c, CHIP);
    ImGui::SameLine();
    glyph_text(GLYPH_ARROW, SMALL_PT, palette().faint_text);
    ImGui::SameLine();
    if (ws::is_dropped(a, i)) {
      // A background and a dropped colour look alike but return by different routes: the
      // background through a flag of its own, a dropped colour by naming it in bring_back. With no
      // background detected the comparison is false.
      const bool background = a.background == i;
      ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
      w::text(background ? "Background, not sewn" : "Not sewn");
      ImGui::PopStyleColor();
      at_right(dlg::plain_width("Sew it"), right);
      if (dlg::plain_button("Sew it")) {
        if (background) {
          req.sew_background = true;
        } else {
          req.bring_back = c;
        }
      }
    } else {
      const std::string label = ws::row_label(a, i);
      const design::Thread& t = a.threads[i];
      const w::Response sw = w::swatch(rgba(t.rgb), false, "Choose another thread", CHIP);
      w::hover_text(sw, "Choose another thread");
      if (sw.clicked) req.pick = c;
      ImGui::SameLine();
      // With 200 available the label gets 130. With 100 it would get only 30, so the minimum of 60
      // applies.
      const float room = std::max(LABEL_MIN, ImGui::GetContentRegionAvail().x - LABEL_ROOM);
      // A label longer than its room is cut off here instead of running under the button at the
      // right.
      ImGui::PushClipRect(ImGui::GetCursorScreenPos(),
                          ImVec2(ImGui::GetCursorScreenPos().x + room, ImGui::GetCursorScreenPos().y + 100), true);
      // Zero makes the text wrap at the right edge of the window's content instead of at the
      // column's wrap position.
      ImGui::PushTextWrapPos(0.0f);
      w::text(label);
      ImGui::PopTextWrapPos();
      ImGui::PopClipRect();
      const std::string more = ui::icons::glyph(GLYPH_MORE);
      at_right(dlg::plain_width(more), right);
      const bool open = ImGui::Button(more.c_str());
      w::register_item(w::Role::Button, "More for " + label);
      if (ImGui::IsItemHovered()) w::hover_text(dlg::last_item(), "More for this colour");
      if (open) ImGui::OpenPopup("more");
      // The popup's identity includes the row's ID, so every row can use the same name for its own
      // menu. It has to be opened and begun at the same ID level, as here.
      if (ImGui::BeginPopup("more")) {
        if (w::selectable("Choose another thread\u2026", false)) {
          req.pick = c;
          ImGui::CloseCurrentPopup();
        }
        if (ImGui::BeginMenu("Sew it as part of")) {
          w::register_item(w::Role::Menu, "Sew it as part of");
          for (const std::size_t target : targets) {
            // A colour can't be merged into itself.
            if (target == i) continue;
            // Two targets may carry the same thread name, so the index tells their entries apart.
            ImGui::PushID(static_cast<int>(target));
            if (w::selectable(a.threads[target].name.c_str(), false)) {
              // The edit names both colours by their detected values rather than by index, as the
              // indexes hold only for this analysis.
              req.edit = autodigitize::edit::Merge{c, ws::detected_rgb(a, target)};
              ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
          }
          ImGui::EndMenu();
        }
        if (w::selectable("Don't sew this colour", false)) {
          req.edit = autodigitize::edit::Drop{c};
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
    }
    ImGui::PopID();
  }
  // Colours sewn as part of others, each with its way back.
  std::size_t k = 0;
  // These come from the settings rather than the analysis, so a merge can be undone whether or not
  // the shown preview includes it yet.
  for (const autodigitize::ColourEdit& e : app.auto_settings.edits) {
    const auto* m = std::get_if<autodigitize::edit::Merge>(&e);
    if (m == nullptr) continue;
    ImGui::PushID(static_cast<int>(k++));
    ws::chip(m->from, CHIP);
    ImGui::SameLine();
    small_text("sews as part of", palette().text);
    ImGui::SameLine();
    ws::chip(m->into, CHIP);
    at_right(dlg::plain_width("Undo"), right);
    if (dlg::plain_button("Undo")) req.bring_back = m->from;
    ImGui::PopID();
  }
  apply_requests(req, app.auto_settings, app.auto_state);
}

// Does nothing when there is no preferred chart. The choice and the close click are noted while
// the panel is drawn and acted on after it.
void thread_picker(App& app, const autodigitize::Rgb& colour) {
  const auto chart = app.library.preferred_chart();
  if (!chart) return;
  std::optional<design::Thread> chosen;
  bool close = false;
  framed(ImGui::GetContentRegionAvail().x, [&](float width) {
    const float right = ImGui::GetCursorPosX() + width;
    ws::chip(colour, CHIP);
    ImGui::SameLine();
    dlg::semibold("A thread from " + chart->name, SECTION_PT, palette().strong_text, width - 2 * ICON_BUTTON);
    at_right(ICON_BUTTON, right);
    close = w::icon_button_sized(ui::icons::glyph(GLYPH_CLOSE), "Close", false, ICON_BUTTON).clicked;
    ImGui::SetNextItemWidth(width);
    std::string& q = app.auto_state.thread_query;
    w::text_field("##thread-query", "Find a thread by name or number", q, "Name or number");
    // Searched again on every frame, after the text field has taken its input, so the list matches
    // what was just typed.
    const auto rows = ws::thread_candidates(*chart, q, colour);
    // The list is as high as its rows plus one, up to 180, and scrolls beyond that. At 24 a row, 3
    // rows take 96, while 12 would need 312 and get 180.
    ImGui::BeginChild("thread-pick", ImVec2(width, std::min(PICK_HEIGHT, ImGui::GetFrameHeightWithSpacing() *
                                                                              static_cast<float>(rows.size() + 1))));
    for (const auto& [row, de] : rows) {
      const production::PaletteThread& t = chart->threads[row];
      ImGui::PushID(static_cast<int>(row));
      ws::chip(t.rgb, SMALL_CHIP);
      ImGui::SameLine();
      char delta[32];
      // The colour difference is rounded to a whole number, so 2.4 shows as 2.
      std::snprintf(delta, sizeof delta, "  (\u0394E %.0f)", de);
      if (w::selectable((t.code + " " + t.name + delta).c_str(), false)) chosen = chart->thread(t);
      ImGui::PopID();
    }
    ImGui::EndChild();
  });
  if (chosen) {
    // The caller passes the value held in picking itself as the colour, so the thread must be
    // assigned before picking is reset. In the other order the reference would point at a
    // destroyed value.
    assign_thread(app.auto_settings, colour, std::move(*chosen));
    app.auto_state.picking.reset();
  } else if (close) {
    app.auto_state.picking.reset();
  }
}

// Needs a shown preview, which it dereferences unchecked. The panel only notes a step or a new
// kind; both take effect once it is fully drawn, so one frame describes one part throughout.
void part_card(App& app) {
  AutoState& s = app.auto_state;
  const ws::Preview& p = *s.shown;
  const autodigitize::Analysis& a = p.analysis;
  const auto order = ws::parts_order(a);
  // The picked part is kept as a point, not an index, and looked up again in whatever preview is
  // shown. It may therefore match no part, and the card then looks as if nothing were picked.
  const auto chosen = s.part ? ws::region_at(p, *s.part) : std::nullopt;
  std::optional<std::size_t> step;
  std::optional<RegionKind> kind;
  framed(WELL_W, [&](float width) {
    const float right = ImGui::GetCursorPosX() + width;
    std::string title = std::to_string(order.size()) + " parts";
    if (chosen) {
      // The number shown is the part's place in the stepping order, not its region index: in the
      // order 4, 1, 7, region 1 is part 2 of 3.
      const auto at = std::ranges::find(order, *chosen) - order.begin();
      title = "Part " + std::to_string(at + 1) + " of " + std::to_string(order.size());
    }
    dlg::semibold(title, SECTION_PT, palette().strong_text, width - 2 * ICON_BUTTON);
    // Room for two buttons and the space between them: with a spacing of 8 that is 72.
    at_right(2 * ICON_BUTTON + ImGui::GetStyle().ItemSpacing.x, right);
    if (w::icon_button_sized(ui::icons::glyph(GLYPH_BACK), "Previous part", false, ICON_BUTTON).clicked)
      step = ws::previous_part(order, chosen);
    ImGui::SameLine();
    if (w::icon_button_sized(ui::icons::glyph(GLYPH_ARROW), "Next part", false, ICON_BUTTON).clicked)
      step = ws::next_part(order, chosen);
    if (!chosen) {
      dlg::faint("Click a part of the preview, or step through them, to choose how it's sewn.");
      // This leaves only the content function. The panel is still closed properly, and a step
      // clicked above still takes effect.
      return;
    }
    const autodigitize::Region& r = a.regions[*chosen];
    // A colour index without a thread falls back to a default thread instead of reading past the
    // list.
    const design::Thread thread = r.colour < a.threads.size() ? a.threads[r.colour] : design::Thread{};
    ws::chip(thread.rgb, SMALL_CHIP);
    ImGui::SameLine();
    char info[64];
    std::snprintf(info, sizeof info, ", %.1f mm wide, %.0f mm\u00b2", r.width, r.area);
    small_text(thread.name + info, palette().text);
    std::vector<w::Choice<RegionKind>> kinds;
    for (const RegionKind k : {RegionKind::Fill, RegionKind::Satin, RegionKind::Run, RegionKind::DontSew})
      kinds.push_back({k, ws::kind_caption(r, k), {}});
    const auto picked = w::choice_of<RegionKind>("Sew this part as", r.kind, kinds);
    // Choosing the kind the part already has is not recorded as an edit.
    if (picked && *picked != r.kind) kind = *picked;
    // The suggestion stays with the region after the user overrides it, so the text can tell a
    // part still left out from one put back.
    if (r.suggested == RegionKind::DontSew) {
      dlg::faint(r.kind == RegionKind::DontSew
                     ? "Left out: it's outside the subject the subject finder found. Choose how to sew it to put it back."
                     : "Outside the subject the subject finder found, sewn as you chose.");
    }
    if (r.gradient) {
      ws::chip(r.gradient->from_colour, SMALL_CHIP);
      ImGui::SameLine();
      ws::chip(r.gradient->to_colour, SMALL_CHIP);
      ImGui::SameLine();
      small_text("A gradient: " + r.gradient->from_thread.name + " blending into " + r.gradient->to_thread.name +
                     ", sewn as two fills that share one grid of rows, one in each thread.",
                 palette().text);
    }
  });
  if (step) {
    // The index is turned into the region's anchor, the form in which region_at can find the part
    // again.
    s.part = a.regions[*step].anchor;
    s.preview_tex.reset();
  }
  // Still the part the card was drawn for, even if a step has just moved the selection. The
  // suggested kind goes along with the chosen one.
  if (kind && chosen) choose_kind(app.auto_settings, p, a.regions[*chosen].anchor, *kind, a.regions[*chosen].suggested);
}

}  // namespace workspace
}  // namespace app
