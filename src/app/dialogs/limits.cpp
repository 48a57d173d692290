// What a DST file can carry and how the EOX reads it: a card to read.
#include <imgui.h>

#include <string_view>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "ui/cards.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;
using ui::theme::palette;

// Draws a read-only reference card of fixed text: two lists of bullets under headings, then a
// note. The strings live in two constant arrays, and limits_dialog() hands shell() one callback
// that turns them into rows through bullet() and another that draws the Close button. Nothing is
// stored between frames; the only state written is forms.dialog, which closes the card.
constexpr std::string_view DST_FILE[] = {
    "Positions in 0.1 mm steps; Velmora rounds every point to that grid absolutely, so rounding never drifts.",
    "At most 12.1 mm per stitch or jump on each axis. Longer moves are split into even steps.",
    "No colours: only colour changes. A stop is the same command as a colour change, so pauses are extra steps on "
    "the same needle.",
    "No trim command: a trim is three jumps that cancel out.",
    "The header holds the label (16 characters), record and colour-change counts and the design's extents.",
    "Thread colours in TC header lines are an extension some software reads; it's off by default.",
};

// Each entry becomes one bullet. Adjacent literals join into one string, so only the comma ends an
// entry: dropping one silently merges two bullets.
constexpr std::string_view ON_THE_EOX[] = {
    "Reads DST and DSB only, from FAT32 USB sticks under 64 GB or over Wi-Fi (InStitch Cloud).",
    "Trims after 3 jumps in a row (its Jump Stitch setting); Velmora writes trims that way.",
    "At most 200 colour steps per design. Velmora's checks flag designs over that.",
    "Steps longer than 6.5 mm are split by the machine (Auto Jump); Velmora splits satins at 6.5 mm by default so "
    "you control where.",
    "Same-needle steps run on without stopping (Same Color Auto Start). For a pause, set the Appliqu\u00e9 flag "
    "on the step after it, or sew in A/M mode.",
    "Frame-out for applique happens on the panel (Set Offset or the Appliqu\u00e9 flag). DST has no frame-out "
    "command: a frame-forward move in a file is just a move.",
    "Choosing a cap frame rotates the design 180\u00b0. Don't rotate cap designs yourself.",
    "It adds its own lock stitches at trims (Trim Lock Stitch), on top of Velmora's ties.",
    "Largest built-in flat frame: 510 \u00d7 320 mm, though the machine's data sheet says 500 \u00d7 350.",
    "Unconfirmed: how the machine reads +Y/\u2212Y in the header. Velmora writes them as commercial DST files do "
    "(+Y is the extent above the start).",
};

constexpr float NOTE_GAP = 8;

// One bullet row: the mark at the top, the text wrapping beside it.
void bullet(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, w::col(palette().faint_text));
  ImGui::TextUnformatted("\u2022");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  // Zero wraps at the right edge of the content region, here the scrolling body that shell()
  // opens, so rows follow the card's width.
  ImGui::PushTextWrapPos(0);
  ImGui::BeginGroup();
  w::text(text);
  ImGui::EndGroup();
  ImGui::PopTextWrapPos();
}

}  // namespace

void App::limits_dialog() {
  // shell() runs both callbacks before it returns, so capturing by reference is enough.
  shell(
      Dialog::Limits,
      [](float) {
        dlg::heading("The DST file");
        for (std::string_view b : DST_FILE) bullet(b);
        dlg::heading("On the Poolin EOX");
        for (std::string_view b : ON_THE_EOX) bullet(b);
        // ImGui adds the item spacing after the dummy, so it is subtracted here: with a spacing of
        // 3, a height of 5 moves the cursor by 8.
        ImGui::Dummy(ImVec2(0, NOTE_GAP - ImGui::GetStyle().ItemSpacing.y));
        dlg::note(dlg::GLYPH_INFO, palette().text,
                  "None of this has been sewn on an EOX yet: physical sew-out tests are listed as pending in "
                  "docs/SEWOUT_CHECKS.md.");
      },
      [&](float) {
        w::push_right(dlg::primary_width("Close"), [&] {
          // Also true for a plain Return press while no widget has focus. The popup itself closes
          // in dialog_step(), once it sees that the dialog value changed.
          if (primary(true, "Close")) forms.dialog = Dialog::None;
        });
      });
}

}  // namespace app
