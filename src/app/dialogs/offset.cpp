// Offset and remove overlaps: one number each before the shape operation runs.
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "app/app.hpp"
#include "app/dialogs/frame.hpp"
#include "app/dialogs/parts.hpp"
#include "ops/region.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/widgets.hpp"

namespace app {
namespace {

namespace w = ui::widgets;
namespace dlg = dialogs;

// The value is in millimetres whatever unit is shown: offset_done divides it by 25.4 for inches.
// Ranges that reach below zero let one field both shrink and grow, and run_offset passes the sign
// on unchanged.
const w::Param DISTANCE{1.0,
                        {-10, 10},
                        {-50, 50},
                        "Distance",
                        "Positive grows the shape, negative shrinks it.",
                        0.05,
                        std::pair<std::string, std::string>{"Shrink", "Grow"},
                        w::Unit::Length};
// Unlike the distance, this range starts at 0, so the margin is an amount to keep and has no
// direction.
const w::Param OVERLAP{0.4,
                       {0, 1.5},
                       {0, 5},
                       "Keep an overlap of",
                       "A little overlap stops fabric showing between neighbours.",
                       0.05,
                       std::nullopt,
                       w::Unit::Length};

constexpr double MM_PER_INCH = 25.4;

}  // namespace

namespace dialogs {

// The sign goes into the word and only the size into the number: -2.54 with the inch display gives
// "Shrunk by 0.10 in". A distance of 0 counts as growth and reads "Grown by 0.0 mm".
std::string offset_done(double distance, bool inches) {
  const double magnitude = std::abs(distance);
  char amount[48];
  if (inches) {
    std::snprintf(amount, sizeof amount, "%.2f in", magnitude / MM_PER_INCH);
  } else {
    std::snprintf(amount, sizeof amount, "%.1f mm", magnitude);
  }
  return std::string(distance >= 0 ? "Grown" : "Shrunk") + " by " + amount;
}

std::string overlaps_done(std::size_t cut) {
  if (cut == 0) return "Nothing was hidden, so nothing changed";
  return "Trimmed " + std::to_string(cut) + " shape" + plural(cut);
}

}  // namespace dialogs

// Closes the dialog before the operation runs, so it is closed when the operation fails too.
void App::run_offset() {
  forms.dialog = Dialog::None;
  const double distance = forms.offset_distance;
  if (auto ids = op(dlg::offset_done(distance, library.units == production::Units::Inches),
                    [&](design::Design& d, const std::vector<std::uint64_t>& sel) {
                      return ops::offset(d, sel, forms.offset_replace, distance);
                    })) {
    // Without ids there is nothing new to select, so this method then leaves the selection as it
    // was.
    selection = std::move(*ids);
  }
}

// Does not go through op as run_offset does, so it reports its own error, prunes the selection and
// marks the edit itself.
void App::run_remove_overlaps() {
  forms.dialog = Dialog::None;
  // Cutting nothing is no edit: no undo step and no unsaved mark.
  const auto cut = ops::remove_overlaps(design, selection, forms.overlap_margin);
  if (!cut) {
    toast_err(cut.error());
    return;
  }
  if (*cut > 0) {
    prune_selection();
    mark_edited();
  }
  toast(dlg::overlaps_done(*cut));
}

void App::offset_dialog() {
  // One dialog serves both operations. The flag is read once per frame, so the fields, the
  // button's caption and the action agree.
  const bool overlaps = forms.offset_overlaps;
  const bool inches = library.units == production::Units::Inches;
  const auto body = [&](float) {
    if (overlaps) {
      w::param(forms.overlap_margin, OVERLAP, inches, false);
    } else {
      w::param(forms.offset_distance, DISTANCE, inches, false);
      w::checkbox(forms.offset_replace, "Replace the shape instead of adding a copy");
    }
  };
  const auto footer = [&](float) {
    // Neither run method checks for an empty selection itself; the footer does it by passing this
    // flag to the primary button.
    const bool ready = !selection.empty();
    if (!ready) {
      ImGui::SameLine();
      ImGui::AlignTextToFramePadding();
      dlg::faint("Select shapes first.");
    }
    const char* go = overlaps ? "Remove overlaps" : "Offset";
    bool run = false, cancel = false;
    // The row's width must be known before it is drawn, so the captions measured here have to be
    // the ones drawn inside.
    w::push_right(dlg::plain_width("Cancel") + ImGui::GetStyle().ItemSpacing.x + dlg::primary_width(go), [&] {
      cancel = dlg::plain_button("Cancel");
      ImGui::SameLine();
      run = primary(ready, go);
    });
    // The buttons only set flags, and the action follows once the row is laid out.
    if (run) {
      if (overlaps) {
        run_remove_overlaps();
      } else {
        run_offset();
      }
    } else if (cancel) {
      forms.dialog = Dialog::None;
    }
  };
  shell(Dialog::Offset, body, footer);
}

}  // namespace app
