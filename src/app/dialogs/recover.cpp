// Work left unsaved by an earlier run: restore it into tabs, or discard it.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "app/panels/status_bar.hpp"
#include "app/rules.hpp"
#include "preview/preview.hpp"
#include "stitch/generate.hpp"
#include "stitch/plan.hpp"
#include "text/shorten.hpp"
#include "text/utf8.hpp"
#include "ui/cards.hpp"
#include "ui/textures.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// Previews aim at this many pixels on the longer side, within these scales.
constexpr double PREVIEW_SIDE = 300, MIN_EXTENT = 10, MIN_SCALE = 1, MAX_SCALE = 12;
// A picture never has more pixels a side than this, twice the aim: the
// square it is shown in is at most 150 points.
constexpr double MAX_PICTURE_SIDE = 2 * PREVIEW_SIDE;
// Previews made in one opening of the dialog, for the rows shown first; the
// other rows show their fabric. A copy's preview sews its whole design.
constexpr std::size_t MAX_PREVIEWS = 24;
// Stitch coordinates are in tenths of a millimetre.
constexpr double TENTHS = 10;
// The preview square's corners for one copy or several; the picture keeps a margin.
constexpr float ONE_RADIUS = 10, MANY_RADIUS = 7, PICTURE_MARGIN = 12;
constexpr float COLUMN_GAP = 12, ROW_GAP = 10, SMALL_GAP = 4, PATH_PT = 11, NAME_PT = 13;

std::string texture_name(std::size_t i) { return "recovery-" + std::to_string(i); }

// Extent of the box around every stitch and jump, in millimetres.
double extent_mm(const stitch::Pattern& plan) {
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  bool any = false;
  for (const stitch::Stitch& s : plan.stitches) {
    if (s.cmd != stitch::Cmd::Stitch && s.cmd != stitch::Cmd::Jump) continue;
    any = true;
    x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  }
  if (!any) return 0;
  return static_cast<double>(std::max(x1 - x0, y1 - y0)) / TENTHS;
}

}  // namespace

namespace dialogs {

float recover_scale(double extent) {
  const double within = std::clamp(PREVIEW_SIDE / std::max(extent, MIN_EXTENT), MIN_SCALE, MAX_SCALE);
  return static_cast<float>(std::min(within, MAX_PICTURE_SIDE / std::max(extent, MIN_EXTENT)));
}

std::string objects_and_stitches(std::size_t objects, std::optional<std::uint64_t> stitches) {
  const std::string counted = std::to_string(objects) + " object" + plural(objects);
  if (!stitches) return counted;
  return counted + ", " + panels::format_thousands(*stitches) + " stitch" + (*stitches == 1 ? "" : "es");
}

RecoverPreview recover_preview(const design::Design& design, lettering::FontCache& fonts) {
  design::Design copy = design;
  stitch::Pattern plan;
  // A design the engine can't sew shows its bare fabric.
  if (stitch::ensure_cache(copy, fonts)) {
    if (auto p = stitch::plan::assemble(copy, copy.sewing)) plan = std::move(*p);
  }
  RecoverPreview out;
  out.scale = recover_scale(extent_mm(plan));
  out.image = preview::render(plan, copy.fabric, out.scale);
  out.stitches = static_cast<std::uint64_t>(
      std::ranges::count_if(plan.stitches, [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Stitch; }));
  return out;
}

}  // namespace dialogs

void App::leave_recover() {
  for (std::size_t i = 0; i < forms.recover_previews.size(); ++i) {
    if (forms.recover_previews[i]) ui::textures::release(texture_name(i));
  }
  forms.recover_previews.clear();
  forms.recover_heights.clear();
  // A worker still running finishes into a slot nobody reads.
  forms.recover_job.reset();
}

namespace {

// The worker: one preview from its own copy and fonts. A design the engine
// fails on shows its bare fabric.
void preview_worker(design::Design design, std::shared_ptr<PreviewJob::Slot> slot) {
  lettering::FontCache fonts;
  dlg::RecoverPreview p;
  try {
    p = dlg::recover_preview(design, fonts);
  } catch (...) {
    design::Design bare;
    bare.fabric = design.fabric;
    p = dlg::recover_preview(bare, fonts);
  }
  {
    std::lock_guard lock(slot->lock);
    slot->made.emplace(std::move(p.image), p.stitches);
  }
  platform::wake();
}

// The finished preview of the job, loaded as its entry's texture.
void take_preview(Forms& forms) {
  if (!forms.recover_job) return;
  std::optional<std::pair<imageio::Image, std::uint64_t>> made;
  {
    std::lock_guard lock(forms.recover_job->slot->lock);
    made = std::move(forms.recover_job->slot->made);
  }
  if (!made) return;
  const std::size_t i = forms.recover_job->entry;
  forms.recover_job.reset();
  if (i >= forms.recover_previews.size()) return;
  forms.recover_previews[i].emplace(ui::textures::load(texture_name(i), made->first), made->second);
}

// Starts the preview of the first row on screen that has none, within the cap.
void want_preview(Forms& forms, std::optional<std::size_t> row) {
  if (forms.recover_job || !row) return;
  const auto made = static_cast<std::size_t>(
      std::ranges::count_if(forms.recover_previews, [](const auto& p) { return p.has_value(); }));
  if (made >= MAX_PREVIEWS) return;
  PreviewJob job;
  job.entry = *row;
  std::thread(preview_worker, forms.recovered[*row].design, job.slot).detach();
  forms.recover_job = std::move(job);
}

// One entry: the picture on its fabric, then the name and what it holds.
// Returns whether its square is on screen.
bool recover_row(const tabs::RecoveredWork& r, const std::pair<ImTextureID, std::uint64_t>* preview, std::size_t i,
                 std::size_t n, float width) {
  const float side = dlg::recover_side(n);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool on_screen = ImGui::IsRectVisible(at, ImVec2(at.x + side, at.y + side));
  const auto& f = r.design.fabric;
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + side, at.y + side), IM_COL32(f[0], f[1], f[2], 255),
                                            n == 1 ? ONE_RADIUS : MANY_RADIUS);
  if (preview) {
    if (const auto size = ui::textures::size(texture_name(i)); size && size->x > 0 && size->y > 0) {
      const float k = std::min((side - PICTURE_MARGIN) / size->x, (side - PICTURE_MARGIN) / size->y);
      const ImVec2 shown(size->x * k, size->y * k);
      const ImVec2 p0(at.x + (side - shown.x) / 2, at.y + (side - shown.y) / 2);
      ImGui::GetWindowDrawList()->AddImage(preview->first, p0, ImVec2(p0.x + shown.x, p0.y + shown.y));
    }
  }
  ImGui::Dummy(ImVec2(side, side));
  ImGui::SameLine(0, COLUMN_GAP);
  ImGui::BeginGroup();
  const float column = std::max(width - side - COLUMN_GAP, 1.0f);
  dlg::semibold(text::shorten(r.design.name, SHOWN_NAME_CHARS), NAME_PT, palette().strong_text, column);
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
  w::text(dlg::objects_and_stitches(r.design.objects.size(),
                                    preview ? std::optional<std::uint64_t>(preview->second) : std::nullopt));
  ImGui::PopStyleColor();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + column);
  if (n >= 2) dlg::faint("Copy from " + r.age);
  if (!r.source) {
    dlg::faint("It was never saved to a file.");
  } else {
    ImGui::Dummy(ImVec2(0, SMALL_GAP));
    dlg::faint("Opened from");
    ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, PATH_PT));
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
    w::text(w::short_path(text::utf8::lossy(r.source->string()), SHOWN_PATH_CHARS));
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  if (n == 1) {
    ImGui::Dummy(ImVec2(0, SMALL_GAP));
    dlg::faint("Restore opens it as unsaved work, ready to save. Discard deletes the copy.");
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  return on_screen;
}

// A row wholly off screen takes its last laid-out height (its square's until
// it has been laid out) without being laid out: thousands of copies would
// otherwise cost a long frame each.
bool pass_over_row(float height, float side) {
  const float shown = height > 0 ? height : side;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (ImGui::IsRectVisible(at, ImVec2(at.x + side, at.y + shown))) return false;
  ImGui::Dummy(ImVec2(side, shown));
  return true;
}

}  // namespace

void App::recover_dialog() {
  const std::size_t n = forms.recovered.size();
  if (forms.recover_previews.size() != n) {
    leave_recover();
    forms.recover_previews.resize(n);
    forms.recover_heights.assign(n, 0);
  }
  take_preview(forms);
  std::optional<std::size_t> wanted;
  bool discard = false, restore = false;
  shell(
      Dialog::Recover,
      [&](float width) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) ImGui::Dummy(ImVec2(0, ROW_GAP));
          if (pass_over_row(forms.recover_heights[i], dlg::recover_side(n))) continue;
          const float top = ImGui::GetCursorPosY();
          const auto& preview = forms.recover_previews[i];
          const bool on_screen = recover_row(forms.recovered[i], preview ? &*preview : nullptr, i, n, width);
          forms.recover_heights[i] = ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y;
          if (on_screen && !preview && !wanted) wanted = i;
        }
        if (n >= 2) {
          ImGui::Dummy(ImVec2(0, ROW_GAP));
          ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
          dlg::faint("Restore opens them as unsaved work, ready to save. Discard deletes the copies.");
          ImGui::PopTextWrapPos();
        }
        ImGui::PopStyleVar();
      },
      [&](float) {
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        w::push_right(dlg::plain_width("Discard") + gap + dlg::primary_width("Restore"), [&] {
          discard = dlg::plain_button("Discard");
          ImGui::SameLine();
          restore = primary(true, "Restore");
        });
      });
  want_preview(forms, wanted);
  if (restore) {
    restore_recovered();
    forms.dialog = Dialog::None;
    toast(n == 1 ? std::string("Restored. Save to keep it.")
                 : "Restored " + std::to_string(n) + " designs. Save each to keep it.");
  } else if (discard) {
    discard_recovered();
    // Recovery came before the first-run setup; the setup follows.
    forms.dialog = library.setup_done ? Dialog::None : Dialog::Setup;
  }
}

}  // namespace app
