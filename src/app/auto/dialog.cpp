// The auto-digitize dialog: the workspace's tick, the empty state, the
// preview column, the first steps of the settings column and the footer
// whose primary button hands the options, or the current preview, over.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.hpp"
#include "app/auto/columns.hpp"
#include "app/auto/workspace.hpp"
#include "app/canvas/rules.hpp"
#include "app/dialogs/frame.hpp"
#include "autodigitize/mod/nothing_sewn.hpp"
#include "text/utf8.hpp"
#include "ui/editors.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"
#include "ui/textures.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
namespace ws = workspace;
using ui::theme::palette;
using ui::theme::Rgba;

constexpr char32_t GLYPH_DIGITIZE = 0xE6B6, GLYPH_IMAGE = 0xE2CA;
// The dialog body: the preview column's width and the gap before the settings.
constexpr float COLUMN_GAP = 20;
// The empty state's drop zone.
constexpr float ZONE_H = 112, ZONE_RADIUS = 8, DASH = 5, DASH_GAP = 4, ICON_PT = 22, ICON_DROP = 26,
                HINT_PT = 11, HINT_RISE = 14, ZONE_BUTTON_W = 170, ZONE_BUTTON_H = 28, ZONE_BUTTON_DROP = 8,
                AFTER_ZONE = 8;
// The well: corner radius, the faded artwork under the stitches, the focus ring.
constexpr float WELL_RADIUS = 10, FOCUS_GROW = 2, FOCUS_RADIUS = 12, FOCUS_STROKE = 2, LABEL_PT = 11,
                EMPTY_PT = 13, AFTER_WELL = 8, BEFORE_CARD = 6, AFTER_COLUMN = 8;
constexpr std::uint8_t FADED_ARTWORK_ALPHA = 70;
// The artwork row keeps the file name to this many characters.
constexpr std::size_t NAME_BUDGET = 48;
const std::vector<std::pair<ws::View, std::string>> VIEWS = {
    {ws::View::Stitches, "Stitches"},
    {ws::View::Parts, "Parts"},
    {ws::View::Artwork, "Artwork"},
};

Rgba themed(std::uint32_t dark, std::uint32_t light) { return ui::theme::hex(ui::theme::DARK_MODE ? dark : light); }

std::string icon_caption(char32_t glyph, std::string_view caption) {
  return ui::icons::label(ui::icons::glyph(glyph), caption);
}

// A label that scripts and the accessibility tree can read, painted at a place.
void painted_label(ImVec2 pos, float size, Rgba colour, std::string_view text) {
  w::paint_text(pos, ui::theme::Family::Proportional, size, colour, text);
  w::Response r;
  r.min = pos;
  const ImVec2 extent = w::text_size(ui::theme::Family::Proportional, size, text);
  r.max = ImVec2(pos.x + extent.x, pos.y + extent.y);
  w::name(r, w::Role::Label, text);
}

// Faint text wrapped to a width.
void faint_in(std::string_view text, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  dlg::faint(text);
  ImGui::PopTextWrapPos();
}

// The file name of a backdrop path: its last component, invalid bytes replaced.
std::string backdrop_name(const std::string& p) {
  return text::utf8::lossy(std::filesystem::path(p).filename().string());
}

}  // namespace

std::optional<autodigitize::AutoOpts> App::auto_opts() const {
  return ws::run_options(auto_settings, design, artwork ? &*artwork : nullptr, auto_state);
}

void App::auto_tick() {
  ws::TickEnv env;
  env.now = ImGui::GetTime();
  env.art = artwork ? &*artwork : nullptr;
  env.loads = artwork_loads;
  env.options = [this](const ws::AutoState&) { return auto_opts(); };
  env.task = [this] {
    ws::PreviewTask t;
    t.art = *artwork;
    t.chart = library.preferred_chart();
    t.design = design;
    t.design.objects.clear();
    t.design.threads.clear();
    if (std::getenv("VELMORA_SLOW_JOBS") != nullptr) t.delay = ws::SLOW_JOB_PAUSE;
    t.wake = platform::wake;
    return t;
  };
  env.launch = auto_launch;
  env.vision = auto_vision;
  if (ws::tick(auto_state, env)) tk.request_repaint(ws::POLL_REPAINT);
}

void App::auto_dialog() {
  auto_tick();
  const auto body = [&](float width) {
    if (!artwork) {
      auto_empty_state(width);
      return;
    }
    // The preview column is a child exactly as wide as the well, as high as its content was last frame.
    ImGuiStorage* store = ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("preview-column-height");
    ImGui::BeginChild("preview-column", ImVec2(ws::WELL_W, store->GetFloat(height_key, ws::WELL_H)), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    auto_preview_column();
    const ImGuiWindow* column = ImGui::GetCurrentWindow();
    store->SetFloat(height_key, column->DC.CursorMaxPos.y - column->DC.CursorStartPos.y);
    ImGui::EndChild();
    ImGui::SameLine(0, COLUMN_GAP);
    ImGui::BeginGroup();
    auto_settings_column(std::max(0.0f, width - ws::WELL_W - COLUMN_GAP));
    ImGui::EndGroup();
  };
  const auto footer = [&](float width) {
    const float left = ImGui::GetCursorPosX();
    ImGui::SameLine();
    w::checkbox(replace_design, "Replace the current design");
    const std::string go = icon_caption(GLYPH_DIGITIZE, "Digitize artwork");
    const float buttons = dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(go);
    // The buttons end at the footer's right edge, after the checkbox on its row.
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), left + width - buttons));
    const bool cancel = dlg::plain_button("Cancel");
    ImGui::SameLine();
    const bool start = primary(artwork.has_value() && !job, go);
    if (start) start_auto_digitize();
    if (cancel) forms.dialog = Dialog::None;
  };
  shell(Dialog::Auto, body, footer);
}

void App::auto_empty_state(float width) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + width, min.y + ZONE_H);
  w::fill_rect(min, max, ZONE_RADIUS, themed(0x222a38, 0xeaeef3));
  canvas::dashed_polyline(dl, {min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y)}, true,
                          w::col(themed(0x64718c, 0x7a8699)), 1.0f, DASH, DASH_GAP);
  const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
  const std::string icon = ui::icons::glyph(GLYPH_IMAGE);
  const ImVec2 icon_size = w::text_size(ui::theme::Family::Proportional, ICON_PT, icon);
  w::paint_text(ImVec2(cx - icon_size.x / 2, min.y + ICON_DROP - icon_size.y / 2), ui::theme::Family::Proportional,
                ICON_PT, themed(0xb0b8c7, 0x3f4a5c), icon);
  constexpr std::string_view HINT = "PNG, JPG or SVG; or drop it on the window";
  const ImVec2 hint_size = w::text_size(ui::theme::Family::Proportional, HINT_PT, HINT);
  painted_label(ImVec2(cx - hint_size.x / 2, max.y - HINT_RISE - hint_size.y / 2), HINT_PT, themed(0x929cb0, 0x566174),
                HINT);
  ImGui::SetCursorScreenPos(ImVec2(cx - ZONE_BUTTON_W / 2, cy + ZONE_BUTTON_DROP - ZONE_BUTTON_H / 2));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 7);
  const bool choose = w::button(icon_caption(GLYPH_IMAGE, "Choose artwork\u2026").c_str(),
                                ImVec2(ZONE_BUTTON_W, ZONE_BUTTON_H));
  ImGui::PopStyleVar();
  ImGui::SetCursorScreenPos(ImVec2(min.x, max.y + AFTER_ZONE));
  autodigitize::Preset preset = auto_settings.preset;
  if (w::choice("Kind of artwork", preset, ws::PRESET_CHOICES)) auto_settings = ws::with_preset(auto_settings, preset);
  faint_in(ws::preset_blurb(auto_settings.preset), width);
  if (choose) pick_artwork();
}

void App::auto_preview_column() {
  ws::AutoState& s = auto_state;
  const w::Response well = w::allocate(ImVec2(ws::WELL_W, ws::WELL_H), w::Sense::Click);
  const design::Rgb fabric = design.fabric;
  w::fill_rect(well.min, well.max, WELL_RADIUS, Rgba{fabric[0], fabric[1], fabric[2], 255});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!artwork) {
    constexpr std::string_view EMPTY = "No artwork yet";
    w::paint_text_centred(well.min, well.max, ui::theme::Family::Proportional, EMPTY_PT, palette().text, EMPTY);
    w::name(well, w::Role::Canvas, EMPTY);
    if (dlg::plain_button(icon_caption(GLYPH_IMAGE, "Choose artwork\u2026").c_str())) pick_artwork();
    return;
  }
  // The image rectangle, centred in the well; nothing for an empty picture.
  const ImVec2 size = ws::image_size(float(artwork->width), float(artwork->height));
  const ImVec2 centre = well.centre();
  const ImVec2 lo(centre.x - size.x / 2, centre.y - size.y / 2), hi(centre.x + size.x / 2, centre.y + size.y / 2);
  const bool has_image = size.x > 0 && size.y > 0;
  if (has_image && backdrop_texture) {
    const ImU32 tint = s.view == ws::View::Stitches ? IM_COL32(255, 255, 255, FADED_ARTWORK_ALPHA)
                                                    : IM_COL32(255, 255, 255, 255);
    if (s.view != ws::View::Parts) dl->AddImage(*backdrop_texture, lo, hi, ImVec2(0, 0), ImVec2(1, 1), tint);
  }
  // The dimming outside the subject, in the Artwork view.
  if (has_image && s.view == ws::View::Artwork && s.subject_only) {
    const std::uint64_t key = s.shown ? s.shown->generation : 0;
    const auto* subject = s.subject_job.value();
    if (subject && subject->mask && (!s.dim_tex || s.dim_tex->second != key)) {
      std::optional<imageio::Image> dim;
      if (auto_settings.preset == autodigitize::Preset::Photo) {
        dim = ws::photo_dim(*subject->mask, fabric);
      } else if (s.shown) {
        dim = ws::parts_dim(*s.shown, fabric);
      }
      if (dim) s.dim_tex = {ui::textures::load("auto-subject/" + std::to_string(tab_id), *dim), key};
    }
    if (subject && s.dim_tex) dl->AddImage(s.dim_tex->first, lo, hi);
  }
  // The preview texture, rebuilt only when its key changes.
  if (has_image && s.shown && s.view != ws::View::Artwork) {
    const bool fresh = s.preview_tex && s.preview_tex->generation == s.shown->generation &&
                       s.preview_tex->view == s.view && s.preview_tex->part == s.part;
    if (!fresh) {
      const imageio::Image img = ws::well_image(*s.shown, s.view, s.part, palette().accent);
      s.preview_tex = ws::WellTexture{ui::textures::load("auto-preview/" + std::to_string(tab_id), img),
                                      s.shown->generation, s.view, s.part};
    }
    dl->AddImage(s.preview_tex->id, lo, hi);
  }
  const auto empty =
      s.current() ? autodigitize::nothing_sewn_reason(s.shown->analysis, s.last_opts->opts) : std::nullopt;
  if (s.failed() || empty) {
    const std::string text = empty ? *empty : "Couldn't preview the artwork: " + s.failure->second;
    ImFont* font = ui::theme::font(ui::theme::Family::Proportional, LABEL_PT);
    const ImVec2 at(well.min.x + ws::WELL_INSET, well.min.y + ws::WELL_INSET);
    dl->AddText(font, font->FontSize, at, w::col(palette().error), text.c_str(), nullptr, ws::WELL_W - 2 * ws::WELL_INSET);
    w::Response r;
    r.min = at;
    r.max = ImVec2(well.max.x - ws::WELL_INSET, well.max.y - ws::WELL_INSET);
    w::name(r, w::Role::Label, text);
  } else if (!s.current()) {
    constexpr std::string_view UPDATING = "Updating\u2026";
    const ImVec2 t = w::text_size(ui::theme::Family::Proportional, LABEL_PT, UPDATING);
    painted_label(ImVec2(well.max.x - ws::WELL_INSET - t.x, well.max.y - ws::WELL_INSET - t.y), LABEL_PT,
                  palette().text, UPDATING);
  }
  w::name(well, w::Role::Canvas, "Preview. Click a part to choose how it's sewn.");
  // Click-to-pick, over the image rectangle.
  if (well.clicked && has_image && s.view != ws::View::Artwork && s.shown && well.pointer) {
    const double fx = (well.pointer->x - lo.x) / (hi.x - lo.x) * double(s.shown->analysis.labels.w);
    const double fy = (well.pointer->y - lo.y) / (hi.y - lo.y) * double(s.shown->analysis.labels.h);
    if (auto picked = ws::pick_at(*s.shown, fx, fy)) {
      s.part = *picked;
      s.preview_tex.reset();
    }
  }
  if (well.focus_visible) w::stroke_outside(well.min, well.max, FOCUS_RADIUS, FOCUS_STROKE, palette().accent);
  ImGui::Dummy(ImVec2(0, AFTER_WELL - ImGui::GetStyle().ItemSpacing.y));
  w::segmented("Preview", s.view, VIEWS);
  if (s.current()) faint_in(ws::summary(*s.shown), ws::WELL_W);
  if (s.shown && !s.shown->analysis.regions.empty()) {
    ImGui::Dummy(ImVec2(0, BEFORE_CARD - ImGui::GetStyle().ItemSpacing.y));
    ws::part_card(*this);
  }
  ImGui::Dummy(ImVec2(0, AFTER_COLUMN - ImGui::GetStyle().ItemSpacing.y));
  if (design.backdrop) {
    const std::string& where = design.backdrop->path;
    ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, LABEL_PT));
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
    w::text(w::short_path(backdrop_name(where), NAME_BUDGET));
    ImGui::PopStyleColor();
    ImGui::PopFont();
    w::hover_text(dlg::last_item(), text::utf8::lossy(where));
  }
  if (dlg::plain_button(icon_caption(GLYPH_IMAGE, "Choose different artwork\u2026").c_str())) pick_artwork();
}

}  // namespace app
