// The modal frame of the dialogs, the stand-in card of dialogs not built yet,
// and the job overlay.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/panels.hpp"
#include "ui/cards.hpp"
#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
using ui::theme::palette;

// The dialog card's look.
constexpr float CARD_RADIUS = 10, CARD_MARGIN = 14, SHADOW_DY = 6, SHADOW_BLUR = 24;
// Dialog width: the window less a margin, within the dialog's maximum.
constexpr float WINDOW_MARGIN = 60, MIN_WIDTH = 260;
// Placement under the title band.
constexpr float BELOW_TITLE = 6, NO_TITLE_TOP = 16;
constexpr float CLOSE_SIZE = 26;
constexpr unsigned GLYPH_CLOSE = 0xE4F6, GLYPH_JOB = 0xE2B2;
// JOB_NOTE_ROOM is the width kept free beside the job's note for the Cancel button.
constexpr float JOB_WIDTH = 360, JOB_NOTE_ROOM = 88;
constexpr float BUTTON_MIN_H = 28, BUTTON_RADIUS = 7;

// The modal open in the toolkit, to close it once the dialog value is None.
ImGuiID g_open_modal = 0;
// The frame number in which a dialog's popup was last opened; -1 equals no frame number, so
// nothing counts as opened at the start.
int g_opened_frame = -1;

// What differs between the dialogs' frames. An empty subtitle draws no line, and max_width is an
// upper limit that a narrow window cuts down.
struct Frame {
  std::string title, subtitle;
  float max_width = 560;
  bool close_button = false;
};

// Looked up twice a frame, by dialog_step() for the window's width and accessible name and by
// dialogs() for the title row. It only reads the state of the app, so texts and widths follow that
// state from frame to frame.
Frame frame_of(Dialog d, const App& app) {
  switch (d) {
    case Dialog::Auto:
      return app.artwork ? Frame{"Auto-digitize", "", 840, false}
                         : Frame{"Auto-digitize", "Turns artwork into fills, satins and runs you can edit.", 560, false};
    case Dialog::Export: return {"Export for machine", "", 840, true};
    case Dialog::Threads: return {"Threads and needles", "", 840, false};
    case Dialog::Library: return {"Library", "", 700, false};
    case Dialog::Personalize:
      return {"Personalize", "Fills {name} in your lettering from a list: as one grid, or a file per name.", 560, true};
    case Dialog::Patch: return {"Patch or applique", "A base and a satin border that sews last, grouped and locked.", 700, false};
    case Dialog::Offset:
      // One dialog value serves two tasks; offset_overlaps picks the wording.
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
                "Velmora closed before \u201c" + list[0].design.name + "\u201d was saved. A copy from " + list[0].age +
                    " is ready.",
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
    case Dialog::Setup: return {"Set up Velmora", "", 560, false};
    case Dialog::Tutorials: return {"Tutorials and samples", "", 840, false};
    case Dialog::ImportSvg:
      return {"Import SVG", "Vector artwork comes in as editable shapes, sized in millimetres.", 560, false};
    case Dialog::Limits: return {"DST and Poolin EOX limits", "What a DST file can carry, and how the EOX reads it.", 700, false};
    case Dialog::Updates: return {"Updates", "", 560, true};
    case Dialog::None: break;
  }
  return {};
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

// Ends the container begun by open_card() and fills in its far corner. The index must be the one
// open_card() returned, and the two calls must enclose all the drawing that belongs to the card.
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
  // A command of its own keeps the shadow's triangles apart from the card's, so they can be moved
  // as one. The clip rectangle is widened to the viewport without intersecting the card's, or the
  // part of the shadow outside the card would be cut off.
  dl->AddDrawCmd();
  dl->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  // The blur as layered rounded rectangles growing outwards, fainter outside.
  constexpr int LAYERS = 8;
  const float alpha = palette().shadow_alpha;
  // Layer 8 comes first, 12 points out at an eighth of the full layer strength; layer 1 comes
  // last, 1.5 points out at full strength. The layers overlap, so the shadow adds up towards the
  // card. The corner radius grows with the rectangle to keep the corners concentric.
  for (int i = LAYERS; i >= 1; --i) {
    const float grow = SHADOW_BLUR / 2 * static_cast<float>(i) / LAYERS;
    const float a = alpha / LAYERS * 1.4f * (1.0f - static_cast<float>(i - 1) / LAYERS);
    dl->AddRectFilled(ImVec2(card.Min.x - grow, card.Min.y + SHADOW_DY - grow),
                      ImVec2(card.Max.x + grow, card.Max.y + SHADOW_DY + grow),
                      IM_COL32(0, 0, 0, static_cast<int>(std::min(a, 255.0f))), CARD_RADIUS + grow);
  }
  // Taken as a copy, because removing and inserting shifts the buffer. The command carries its own
  // index offset, so it still draws its own triangles from the front of the list.
  ImDrawCmd cmd = dl->CmdBuffer.back();
  dl->CmdBuffer.pop_back();
  dl->CmdBuffer.push_front(cmd);
  dl->PopClipRect();
}

void semibold(std::string_view text, float size, ui::theme::Rgba colour, float wrap_width) {
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Semibold, size));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(colour));
  // The wrap position is counted from the window's left edge, not from the cursor, hence the sum.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap_width);
  w::text(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// The width a primary button takes, worked out before it is drawn so that push_right() can reserve
// it. The font and padding have to agree with what w::primary_button() uses, or the row won't end
// at the right edge.
float primary_width(std::string_view caption) {
  const auto& s = ui::theme::DARK_MODE ? ui::theme::dark_style() : ui::theme::light_style();
  return w::text_size(ui::theme::Family::Semibold, 13, caption).x + 2 * s.button_padding_x;
}

// A plain button at least 28 points high.
bool plain_button(const char* caption) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, BUTTON_RADIUS);
  const float h = std::max(BUTTON_MIN_H, ImGui::GetFrameHeight());
  const bool clicked = w::button(caption, ImVec2(0, h));
  ImGui::PopStyleVar();
  return clicked;
}

// Either Enter key, pressed without modifiers: Ctrl+Enter doesn't answer a dialog.
// escape_pressed() has no such condition.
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
  // The toolkit can remember a navigation target while its highlight is hidden; that counts as
  // unfocused, so Return still reaches the primary button.
  return g.ActiveId == 0 && (g.NavId == 0 || g.NavDisableHighlight);
}

// Finds the popup by its id in the stack and closes it with whatever is open above it. The id is
// forgotten even when the popup is no longer in the stack, so a later call does nothing.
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

}  // namespace

// True from the moment dialog_step() opens a popup until that frame ends.
bool modal_opened_this_frame() { return g_opened_frame == ImGui::GetFrameCount(); }

// Draws a dialog's main button and tells whether it was chosen, by click or by the Return key that
// dialog_step() noted in pending_return. A disabled button answers false and leaves the key press
// unused.
bool App::primary(bool enabled, std::string_view caption) {
  if (!enabled) ImGui::BeginDisabled();
  const w::Response r = w::primary_button(caption);
  if (!enabled) {
    ImGui::EndDisabled();
    return false;
  }
  w::hover_text(r, "Return");
  if (r.clicked) return true;
  // Reading the key press also clears it, so one Return answers one button.
  return std::exchange(forms.pending_return, false);
}

// Compares the dialog value with the one seen last and acts only on a change. dialog_step() calls
// it at both ends: the first call catches changes made elsewhere, the second those made by the
// dialog itself.
void App::track_dialog_focus() {
  const Dialog c = forms.dialog, s = forms.seen_dialog;
  if (c == s) return;
  // Only the step from no dialog saves the focus. When one dialog follows another, the widget
  // focused before the first is still the one to go back to.
  if (s == Dialog::None) forms.focus_before = focused_widget();
  if (c == Dialog::None) {
    forms.focus_to_restore = std::exchange(forms.focus_before, std::nullopt);
    forms.restore_countdown = 2;
  }
  forms.seen_dialog = c;
  forms.just_opened = true;
}

// Draws the inside of the card: title row, body and footer. Call it between the begin and end of
// the popup in dialog_step(). A button here only changes forms.dialog; dialog_step() sees the
// change afterwards and closes the popup.
void App::dialogs(Dialog d) {
  // The dialogs come with their own Parts; until then each shows a stand-in
  // card in the real frame.
  const Frame f = frame_of(d, *this);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The same sum as in dialog_step(), which sizes the window by it; change both together. With a
  // limit of 560, a view 800 wide gives 560, one 500 wide gives 440, and one 300 wide gives 260,
  // the minimum.
  const float width = std::max(std::min(vp->Size.x - WINDOW_MARGIN, f.max_width), MIN_WIDTH);
  // Title row.
  const float text_w = std::max(width - (f.close_button ? CLOSE_SIZE + 8 : 0), 120.0f);
  const ImVec2 row = ImGui::GetCursorPos();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  ImGui::BeginGroup();
  semibold(f.title, 15, palette().strong_text, text_w);
  if (!f.subtitle.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_w);
    w::text(f.subtitle);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // The close button is placed back at the top of the row, which moves the cursor. The end of the
  // title is kept so that the body starts below the taller of the two.
  const float after_title = ImGui::GetCursorPosY();
  if (f.close_button) {
    ImGui::SetCursorPos(ImVec2(row.x + width - CLOSE_SIZE, row.y));
    if (w::icon_button_sized(ui::icons::glyph(GLYPH_CLOSE), "Close  (Esc)", false, CLOSE_SIZE).clicked) {
      forms.dialog = Dialog::None;
    }
    ImGui::SetCursorPosY(std::max(after_title, ImGui::GetCursorPosY()));
  }
  // The toolkit adds its item spacing after the dummy, so taking it off here makes the gap 10
  // points in all.
  ImGui::Dummy(ImVec2(width, 10 - ImGui::GetStyle().ItemSpacing.y));
  if (d == Dialog::Recover) return recover_dialog(width);
  if (d == Dialog::ConfirmDiscard) return confirm_discard_dialog(width);
  // Body.
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  w::text("This dialog is not part of this build yet.");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // Footer.
  ImGui::Dummy(ImVec2(width, 4));
  w::hairline();
  ImGui::Dummy(ImVec2(width, 8 - ImGui::GetStyle().ItemSpacing.y));
  ImGui::Dummy(ImVec2(0, 0));
  w::push_right(primary_width("Close"), [&] {
    if (primary(true, "Close")) {
      if (d == Dialog::ConfirmDiscard) {
        pending_discard.reset();
        quit_queue.clear();
        staged_update.reset();
      }
      forms.dialog = Dialog::None;
    }
  });
}

// The question dialogs' footer: plain buttons on the left of the primary one.
void footer(float width) {
  // Draws only the dividing line and the space around it; the buttons are the caller's to add.
  ImGui::Dummy(ImVec2(width, 4));
  w::hairline();
  ImGui::Dummy(ImVec2(width, 8 - ImGui::GetStyle().ItemSpacing.y));
}

void App::recover_dialog(float width) {
  // Until the dialog proper comes with its previews: each copy's name and age.
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  for (const tabs::RecoveredWork& r : forms.recovered) {
    semibold(r.design.name, 13, palette().strong_text, width);
    w::faint("Copy from " + r.age);
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  footer(width);
  const std::size_t n = forms.recovered.size();
  // A plain button is its caption plus the frame padding on both sides. The sum handed to
  // push_right() must match what the lambda draws.
  const float discard_w = ImGui::CalcTextSize("Discard").x + 2 * ImGui::GetStyle().FramePadding.x;
  bool discard = false, restore = false;
  ImGui::Dummy(ImVec2(0, 0));
  w::push_right(discard_w + ImGui::GetStyle().ItemSpacing.x + primary_width("Restore"), [&] {
    discard = plain_button("Discard");
    ImGui::SameLine();
    restore = primary(true, "Restore");
  });
  // Escape and clicks beside the card don't close this dialog, see dialog_step(), so it stays
  // until one of the two buttons is chosen.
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

// Asks about the target in pending_discard. "Don't save" and a successful save both go on through
// run_discard(); Cancel, or a save that leaves the work unsaved, calls the whole thing off.
void App::confirm_discard_dialog(float width) {
  // Without a target there is nothing to ask, so the dialog closes itself.
  if (!pending_discard) {
    forms.dialog = Dialog::None;
    return;
  }
  // A copy, so that the target stays usable whatever the calls below do to pending_discard.
  const CloseTarget target = *pending_discard;
  const bool close = target.kind == CloseTarget::Kind::CloseTab;
  footer(width);
  if (plain_button("Don't save")) {
    if (close) {
      // The tab is looked up by its id, not by position. Its unsaved mark is cleared before
      // run_discard() goes on with the closing.
      for (std::size_t p = 0; p < tab_count(); ++p) {
        if (tab_at(p).tab_id == target.tab_id) tab_at(p).unsaved = false;
      }
      // The user has given up this work, so its recovery copy goes too.
      recovery::delete_copy(recovery_key(target.tab_id));
    } else {
      // When it isn't a single tab being closed, the current tab's id is noted as answered; its
      // unsaved mark stays, and Cancel empties the list again.
      quit_queue.push_back(tab_id);
    }
    run_discard(close, target.tab_id);
    return;
  }
  ImGui::SameLine();
  const float cancel_w = ImGui::CalcTextSize("Cancel").x + 2 * ImGui::GetStyle().FramePadding.x;
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  bool cancel = false, save = false;
  w::push_right(cancel_w + gap + primary_width("Save"), [&] {
    cancel = plain_button("Cancel");
    // Refers to the item drawn last, so it has to stay directly after the Cancel button.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Esc");
    ImGui::SameLine();
    save = primary(true, "Save");
  });
  if (save) {
    // Closed before saving, so that a dialog opened by save_project() isn't overwritten
    // afterwards.
    forms.dialog = Dialog::None;
    save_project(false);
    // Still unsaved means the save didn't go through. Going on would lose the work, so this is
    // handled as Cancel.
    if (unsaved) {
      cancel = true;
    } else {
      run_discard(close, target.tab_id);
      return;
    }
  }
  if (cancel) {
    // All three are dropped together, so no part of the halted close or quit is left to go on
    // later.
    pending_discard.reset();
    quit_queue.clear();
    staged_update.reset();
    // Only this dialog is closed; after a failed save another one may have taken its place.
    if (forms.dialog == Dialog::ConfirmDiscard) forms.dialog = Dialog::None;
  }
}

// Runs the dialogs for one frame: brings the toolkit's popup in line with forms.dialog, draws the
// card, then handles Escape, outside clicks and any change the body made.
void App::dialog_step() {
  track_dialog_focus();
  const Dialog d = forms.dialog;
  if (d == Dialog::None) {
    close_open_modal();
    return;
  }
  // Return goes to the primary button only while no widget has the focus; otherwise the key
  // belongs to that widget. It is noted before the body is drawn, since primary() reads it there.
  forms.pending_return = return_pressed(tk) && nothing_focused();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float top = panel_rects.title.height() > 0 ? panel_rects.title.y1 + BELOW_TITLE : vp->Pos.y + NO_TITLE_TOP;
  const Frame f = frame_of(d, *this);
  const float width = std::max(std::min(vp->Size.x - WINDOW_MARGIN, f.max_width), MIN_WIDTH);
  // The dialog's number makes a separate popup id for each dialog, so going from one to another
  // opens a new popup.
  const std::string id = "dialog##" + std::to_string(static_cast<int>(d));
  const ImGuiID popup = ImGui::GetID(id.c_str());
  // Opens on a change of dialog, and again if the toolkit closed the popup by itself while
  // forms.dialog still asks for it.
  if (g_open_modal != popup || !ImGui::IsPopupOpen(id.c_str())) {
    ImGui::OpenPopup(id.c_str());
    g_opened_frame = ImGui::GetFrameCount();
  }
  g_open_modal = popup;
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, top), ImGuiCond_Always, ImVec2(0.5f, 0));
  // Height 0 lets the window fit its content; the margins are added because width covers the
  // content alone.
  ImGui::SetNextWindowSize(ImVec2(width + 2 * CARD_MARGIN, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(CARD_MARGIN, CARD_MARGIN));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, CARD_RADIUS);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, w::col(palette().panel_fill));
  ImGui::PushStyleColor(ImGuiCol_Border, w::col(palette().weak_text));
  const bool open = ImGui::BeginPopupModal(
      id.c_str(), nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  // Popped straight after the begin call, open or not, so the pushes stay balanced and the card's
  // padding and border don't pass to windows begun inside it.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  if (open) {
    ImGuiWindow* win = ImGui::GetCurrentWindow();
    const std::size_t card = open_card(f.title, win);
    dialogs(d);
    close_card(card, win);
    // Escape, or a click on the dim beside the card.
    const bool outside_click =
        ImGui::IsMouseClicked(0) && !ImGui::IsMouseHoveringRect(win->Pos, ImVec2(win->Pos.x + win->Size.x, win->Pos.y + win->Size.y), false);
    // The test on forms.dialog skips this when the body has already changed the dialog in this
    // frame, so a newly chosen one isn't closed by the same click or key.
    if ((escape_pressed(tk) || outside_click) && forms.dialog == d && d != Dialog::Recover) {
      // Leaving the question this way means the same as its Cancel button and drops the same
      // state.
      if (d == Dialog::ConfirmDiscard) {
        pending_discard.reset();
        quit_queue.clear();
        staged_update.reset();
      }
      forms.dialog = Dialog::None;
    }
    // Holds for a change to None and to another dialog alike. With the id cleared, the next
    // frame's call opens the popup of the new dialog, if there is one.
    if (forms.dialog != d) {
      ImGui::CloseCurrentPopup();
      g_open_modal = 0;
    }
    shadow_under(win->Rect());
    ImGui::EndPopup();
  }
  // A Return that no button took ends with this frame and can't answer a later dialog.
  forms.pending_return = false;
  track_dialog_focus();
}

// Draws the progress card in the middle of the view and returns true in the frame Cancel is
// clicked; stopping the job is left to the caller. It is an ordinary window, not a modal popup, so
// it doesn't block the rest of the interface.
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
  ImGui::PushFont(ui::theme::font(ui::theme::Family::Proportional, 18));
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().text));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(ui::icons::glyph(GLYPH_JOB).c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  semibold(label, 13, palette().strong_text, JOB_WIDTH);
  ImGui::Dummy(ImVec2(JOB_WIDTH, 6 - ImGui::GetStyle().ItemSpacing.y));
  w::progress(label, static_cast<double>(fraction));
  ImGui::Dummy(ImVec2(JOB_WIDTH, 8 - ImGui::GetStyle().ItemSpacing.y));
  const float note_w = ImGui::GetContentRegionAvail().x - JOB_NOTE_ROOM;
  // The group makes the wrapped note one item, so SameLine() puts the button beside its first line
  // and not after its last.
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + note_w);
  w::faint("You can keep looking around; the design changes when it's done.");
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  ImGui::SameLine();
  const float button_w = ImGui::CalcTextSize("Cancel").x + 2 * ImGui::GetStyle().FramePadding.x;
  ImGui::SetCursorPosX(ImGui::GetStyle().WindowPadding.x + JOB_WIDTH - button_w);
  const bool cancel = plain_button("Cancel");
  close_card(card, win);
  // Needed whatever Begin() returned, so there must be no early return above it.
  ImGui::End();
  return cancel;
}

}  // namespace app
