// The modal frame of the dialogs, the dispatch to each dialog, the stand-in
// card of dialogs not built yet, and the job overlay.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "app/layout.hpp"
#include "app/rules.hpp"
#include "text/shorten.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// The dialog card's look.
constexpr float CARD_RADIUS = 10, CARD_MARGIN = 14, SHADOW_DY = 6, SHADOW_BLUR = 24;
// The title row: a close button's square and the room it keeps, the least
// width of the title text, the gap between its lines and the gap under it.
constexpr float CLOSE_SIZE = 26, CLOSE_ROOM = 34, MIN_TITLE_W = 120, TITLE_LINE_GAP = 2, TITLE_GAP = 10;
constexpr float TITLE_PT = 15;
// Around the footer's hairline.
constexpr float ABOVE_HAIRLINE = 4, BELOW_HAIRLINE = 8;
// The job card: content width and the room its note leaves for "Cancel".
constexpr float JOB_WIDTH = 360, JOB_NOTE_ROOM = 88, JOB_GLYPH_PT = 16;
constexpr float JOB_BAR_GAP = 6, JOB_NOTE_GAP = 8;
// The job's progress counter counts to this.
constexpr double PER_MILLE = 1000;

// The modal open in the toolkit, to close it once the dialog value is None.
ImGuiID g_open_modal = 0;
int g_opened_frame = -1;

struct Frame {
  std::string title, subtitle;
  float max_width = 560;
  bool close_button = false;
  // The body takes its whole height budget, so the footer stays put while
  // the body's content comes and goes (a preview that arrives, a list that grows).
  bool still_footer = false;
};

Frame frame_of(Dialog d, const App& app) {
  switch (d) {
    case Dialog::Auto:
      return app.artwork ? Frame{"Auto-digitize", "", 840, false, true}
                         : Frame{"Auto-digitize", "Turns artwork into fills, satins and runs you can edit.", 560, false};
    case Dialog::Export: return {"Export for machine", "", 840, true};
    case Dialog::Threads: return {"Threads and needles", "", 840, false};
    case Dialog::Library: return {"Library", "", 700, false};
    case Dialog::Personalize:
      return {"Personalize", "Fills {name} in your lettering from a list: as one grid, or a file per name.", 560, true};
    case Dialog::Patch: return {"Patch or applique", "A base and a satin border that sews last, grouped and locked.", 700, false};
    case Dialog::Offset:
      return app.forms.offset_overlaps
                 ? Frame{"Remove overlaps", "Cuts each selected shape where later ones cover it, so layers don't stack up.",
                         440, false}
                 : Frame{"Offset", "A copy of each selected shape grown or shrunk by an exact distance.", 440, false};
    case Dialog::Optimize:
      return {"Optimize sewing order", "Fewer colour changes and shorter jumps, keeping what has to stay put.", 440, false};
    case Dialog::Recover: {
      const auto& list = app.forms.recovered;
      if (list.size() == 1) {
        return {"Restore unsaved work?",
                "Velmora closed before \u201c" + text::shorten(list[0].design.name, SHOWN_NAME_CHARS) +
                    "\u201d was saved. A copy from " + list[0].age + " is ready.",
                560, false};
      }
      return {"Restore unsaved work?",
              "Velmora closed before " + std::to_string(list.size()) +
                  " designs were saved. A copy of each is ready, and each comes back in a tab of its own.",
              560, false};
    }
    case Dialog::ConfirmDiscard:
      return {"Save changes to \u201c" + app.tab_name() + "\u201d?",
              "Your changes will be lost if you don't save them.", 440, false};
    case Dialog::Setup: return {"Set up Velmora", dlg::setup_subtitle(app.forms.setup_page), 560, false};
    case Dialog::Tutorials: return {"Tutorials and samples", "", 840, false};
    case Dialog::ImportSvg:
      return {"Import SVG", "Vector artwork comes in as editable shapes, sized in millimetres.", 560, false};
    case Dialog::Limits: return {"DST and Poolin EOX limits", "What a DST file can carry, and how the EOX reads it.", 700, false};
    case Dialog::Updates: {
      auto [title, subtitle] = app.updates_title();
      return {std::move(title), std::move(subtitle), 560, true};
    }
    case Dialog::None: break;
  }
  return {};
}

float card_top(const App& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  return vp->Pos.y + dlg::dialog_top(app.panel_rects.title.y1 - vp->Pos.y, app.panel_rects.title.height());
}

// A card is a dialog to the accessibility registry: what it draws belongs to it.
std::size_t open_card(std::string_view title, const ImGuiWindow* win) {
  ui::access::Node node;
  node.role = ui::access::Role::Dialog;
  node.name = std::string(title);
  node.x0 = win->Pos.x;
  node.y0 = win->Pos.y;
  return ui::access::open_container(std::move(node));
}

void close_card(std::size_t card, const ImGuiWindow* win) {
  ui::access::close_container();
  ui::access::Node& node = ui::access::at(card);
  node.x1 = win->Pos.x + win->Size.x;
  node.y1 = win->Pos.y + win->Size.y;
}

// The card's soft shadow, put first in the card's drawing so it lies under the
// card. Call last in the card: commands added after the move would be drawn
// with the wrong index range.
void shadow_under(const ImRect& card) {
  ImDrawList* dl = ImGui::GetCurrentWindow()->DrawList;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  dl->AddDrawCmd();
  dl->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  // The blur as layered rounded rectangles growing outwards, fainter outside.
  constexpr int LAYERS = 8;
  const float alpha = palette().shadow_alpha;
  for (int i = LAYERS; i >= 1; --i) {
    const float grow = SHADOW_BLUR / 2 * static_cast<float>(i) / LAYERS;
    const float a = alpha / LAYERS * 1.4f * (1.0f - static_cast<float>(i - 1) / LAYERS);
    dl->AddRectFilled(ImVec2(card.Min.x - grow, card.Min.y + SHADOW_DY - grow),
                      ImVec2(card.Max.x + grow, card.Max.y + SHADOW_DY + grow),
                      IM_COL32(0, 0, 0, static_cast<int>(std::min(a, 255.0f))), CARD_RADIUS + grow);
  }
  ImDrawCmd cmd = dl->CmdBuffer.back();
  dl->CmdBuffer.pop_back();
  dl->CmdBuffer.push_front(cmd);
  dl->PopClipRect();
}

bool return_pressed(const Toolkit& tk) {
  return std::ranges::any_of(tk.presses, [](const platform::KeyEvent& e) {
    return e.down && (e.key == platform::KEY_ENTER || e.key == platform::KEY_KP_ENTER) && e.mods == platform::Mods{};
  });
}

bool escape_pressed(const Toolkit& tk) {
  return std::ranges::any_of(tk.presses, [](const platform::KeyEvent& e) { return e.down && e.key == platform::KEY_ESCAPE; });
}

// No widget has keyboard focus: nothing is being edited and no focus is shown.
bool nothing_focused() {
  const ImGuiContext& g = *GImGui;
  return g.ActiveId == 0 && (g.NavId == 0 || g.NavDisableHighlight);
}

// The card is the topmost popup: no list or menu of its own is open over it.
bool card_on_top(ImGuiID card) {
  const ImGuiContext& g = *GImGui;
  return g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().PopupId == card;
}

void close_open_modal() {
  if (g_open_modal == 0) return;
  ImGuiContext& g = *GImGui;
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == g_open_modal) {
      ImGui::ClosePopupToLevel(i, true);
      break;
    }
  }
  g_open_modal = 0;
}

// The title row: title and subtitle, and the close button when the dialog has one.
void title_row(const Frame& f, float width, Forms& forms) {
  const float text_w = std::max(width - (f.close_button ? CLOSE_ROOM : 0), MIN_TITLE_W);
  const ImVec2 row = ImGui::GetCursorPos();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, TITLE_LINE_GAP));
  ImGui::BeginGroup();
  dlg::semibold(f.title, TITLE_PT, palette().strong_text, text_w);
  if (!f.subtitle.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_w);
    w::text(f.subtitle);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  const float after_title = ImGui::GetCursorPosY();
  if (f.close_button) {
    ImGui::SetCursorPos(ImVec2(row.x + width - CLOSE_SIZE, row.y));
    if (w::icon_button_sized(ui::icons::glyph(dlg::GLYPH_CLOSE), "Close  (Esc)", false, CLOSE_SIZE).clicked) {
      forms.dialog = Dialog::None;
    }
    ImGui::SetCursorPosY(std::max(after_title, ImGui::GetCursorPosY()));
  }
  ImGui::Dummy(ImVec2(width, TITLE_GAP - ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace

bool modal_opened_this_frame() { return g_opened_frame == ImGui::GetFrameCount(); }

bool App::primary(bool enabled, std::string_view caption) {
  if (!enabled) ImGui::BeginDisabled();
  const w::Response r = w::primary_button(caption);
  if (!enabled) {
    ImGui::EndDisabled();
    return false;
  }
  w::hover_text(r, "Return");
  if (r.clicked) return true;
  return std::exchange(forms.pending_return, false);
}

void App::track_dialog_focus() {
  const Dialog c = forms.dialog, s = forms.seen_dialog;
  if (c == s) return;
  if (s == Dialog::None) forms.focus_before = focused_widget();
  if (c == Dialog::None) {
    forms.focus_to_restore = std::exchange(forms.focus_before, std::nullopt);
    forms.restore_countdown = 2;
  }
  if (s == Dialog::Recover) leave_recover();
  forms.thread_removal.reset();
  forms.seen_dialog = c;
  forms.just_opened = true;
}

void App::shell(Dialog d, const DialogDrawer& body, const DialogDrawer& footer) {
  const Frame f = frame_of(d, *this);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // A card taller than the window scrolls as a whole; its bar takes from the width.
  const float bar = ImGui::GetCurrentWindow()->ScrollbarY ? ImGui::GetStyle().ScrollbarSize : 0;
  const float width = dlg::dialog_width(vp->Size.x, f.max_width) - bar;
  const float start = ImGui::GetCursorPosY();
  title_row(f, width, forms);
  const float title_used = ImGui::GetCursorPosY() - start;
  // Body: a scroll area as high as its content of the last frame, within the budget.
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID footer_key = ImGui::GetID("dialog-footer"), content_key = ImGui::GetID("dialog-content");
  const float remembered = store->GetFloat(footer_key, -1);
  const float limit = dlg::body_limit(dlg::height_budget(vp->Pos.y + vp->Size.y, card_top(*this)), title_used,
                                      remembered < 0 ? std::nullopt : std::optional<float>(remembered));
  const float content = store->GetFloat(content_key, -1);
  const float body_h = f.still_footer ? limit : content < 0 ? 0 : std::min(content, limit);
  ImGui::BeginChild("dialog-body", ImVec2(width, std::max(body_h, 1.0f)), false, ImGuiWindowFlags_NoBackground);
  body(width);
  const ImGuiWindow* area = ImGui::GetCurrentWindow();
  const float measured = area->DC.CursorMaxPos.y - area->DC.CursorStartPos.y;
  ImGui::EndChild();
  store->SetFloat(content_key, measured);
  const float after_body = ImGui::GetCursorPosY();
  // Footer.
  ImGui::Dummy(ImVec2(width, ABOVE_HAIRLINE - ImGui::GetStyle().ItemSpacing.y));
  w::hairline();
  ImGui::Dummy(ImVec2(width, BELOW_HAIRLINE - ImGui::GetStyle().ItemSpacing.y));
  ImGui::Dummy(ImVec2(0, 0));
  footer(width);
  store->SetFloat(footer_key, ImGui::GetCursorPosY() - after_body + BELOW_HAIRLINE);
}

void App::dialogs(Dialog d) {
  switch (d) {
    case Dialog::Limits: return limits_dialog();
    case Dialog::Recover: return recover_dialog();
    case Dialog::ConfirmDiscard: return confirm_discard_dialog();
    case Dialog::Export: return export_dialog();
    case Dialog::ImportSvg: return import_svg_dialog();
    case Dialog::Auto: return auto_dialog();
    case Dialog::Personalize: return personalize_dialog();
    case Dialog::Patch: return patch_dialog();
    case Dialog::Setup: return setup_dialog();
    case Dialog::Tutorials: return tutorials_dialog();
    case Dialog::Optimize: return optimize_dialog();
    case Dialog::Offset: return offset_dialog();
    case Dialog::Threads: return threads_dialog();
    case Dialog::Library: return library_dialog();
    case Dialog::Updates: return updates_dialog();
    default: return stand_in_dialog(d);
  }
}

void App::stand_in_dialog(Dialog d) {
  // Dialogs that come with their own drawing later show this card in the frame.
  shell(
      d,
      [](float width) {
        ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        w::text("This dialog is not part of this build yet.");
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
      },
      [&](float) {
        w::push_right(dlg::primary_width("Close"), [&] {
          if (primary(true, "Close")) forms.dialog = Dialog::None;
        });
      });
}

bool App::dialog_vanishes(Dialog d) const {
  return (d == Dialog::Recover && forms.recovered.empty()) || (d == Dialog::ConfirmDiscard && !pending_discard);
}

void App::dismiss_dialog(Dialog d) {
  if (d == Dialog::Recover) return;
  if (d == Dialog::ConfirmDiscard) {
    pending_discard.reset();
    quit_queue.clear();
    staged_update.reset();
  }
  forms.dialog = Dialog::None;
}

void App::dialog_step() {
  track_dialog_focus();
  Dialog d = forms.dialog;
  // A dialog with nothing to show closes before it is drawn.
  if (d != Dialog::None && dialog_vanishes(d)) {
    forms.dialog = d = Dialog::None;
    track_dialog_focus();
  }
  if (d == Dialog::None) {
    close_open_modal();
    return;
  }
  forms.pending_return = return_pressed(tk) && nothing_focused();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const Frame f = frame_of(d, *this);
  const float width = dlg::dialog_width(vp->Size.x, f.max_width);
  const std::string id = "dialog##" + std::to_string(static_cast<int>(d));
  const ImGuiID popup = ImGui::GetID(id.c_str());
  if (g_open_modal != popup || !ImGui::IsPopupOpen(id.c_str())) {
    ImGui::OpenPopup(id.c_str());
    g_opened_frame = ImGui::GetFrameCount();
  }
  g_open_modal = popup;
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, card_top(*this)), ImGuiCond_Always, ImVec2(0.5f, 0));
  ImGui::SetNextWindowSize(ImVec2(width + 2 * CARD_MARGIN, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(CARD_MARGIN, CARD_MARGIN));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, CARD_RADIUS);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, w::col(palette().panel_fill));
  ImGui::PushStyleColor(ImGuiCol_Border, w::col(palette().weak_text));
  const bool open = ImGui::BeginPopupModal(
      id.c_str(), nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  if (open) {
    ImGuiWindow* win = ImGui::GetCurrentWindow();
    const std::size_t card = open_card(f.title, win);
    dialogs(d);
    close_card(card, win);
    // Escape, or a click on the dim beside the card, while no list of the card is open over it.
    const bool on_top = card_on_top(popup);
    const bool outside_click =
        ImGui::IsMouseClicked(0) &&
        !ImGui::IsMouseHoveringRect(win->Pos, ImVec2(win->Pos.x + win->Size.x, win->Pos.y + win->Size.y), false);
    if (on_top && (escape_pressed(tk) || outside_click) && forms.dialog == d) dismiss_dialog(d);
    if (forms.dialog != d) {
      ImGui::CloseCurrentPopup();
      g_open_modal = 0;
    }
    shadow_under(win->Rect());
    ImGui::EndPopup();
  }
  forms.pending_return = false;
  track_dialog_focus();
}

bool App::job_overlay(std::string_view label, float fraction) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(JOB_WIDTH + 2 * CARD_MARGIN, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(CARD_MARGIN, CARD_MARGIN));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, CARD_RADIUS);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, w::col(palette().panel_fill));
  ImGui::PushStyleColor(ImGuiCol_Border, w::col(palette().weak_text));
  ImGui::Begin("job", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  const std::size_t card = open_card(label, win);
  // Heading row: the glyph and the label.
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, JOB_GLYPH_PT));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(ui::icons::glyph(dlg::GLYPH_JOB).c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  dlg::semibold(label, 13, palette().strong_text, JOB_WIDTH);
  ImGui::Dummy(ImVec2(JOB_WIDTH, JOB_BAR_GAP - ImGui::GetStyle().ItemSpacing.y));
  // The counter is whole per mille: snapped back to it, 420 reads 42 % and not
  // the 41 that the float's rounding below 0.42 would floor to.
  w::progress(label, std::round(static_cast<double>(fraction) * PER_MILLE) / PER_MILLE);
  ImGui::Dummy(ImVec2(JOB_WIDTH, JOB_NOTE_GAP - ImGui::GetStyle().ItemSpacing.y));
  const float note_w = ImGui::GetContentRegionAvail().x - JOB_NOTE_ROOM;
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + note_w);
  w::faint("You can keep looking around; the design changes when it's done.");
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::SetCursorPosX(ImGui::GetStyle().WindowPadding.x + JOB_WIDTH - dlg::plain_width("Cancel"));
  const bool cancel = dlg::plain_button("Cancel");
  close_card(card, win);
  ImGui::End();
  return cancel;
}

}  // namespace app
