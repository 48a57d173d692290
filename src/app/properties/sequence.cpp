// The sequence card: how the object joins its neighbours in the sewing order,
// its sequencing settings on a working copy, and its place in the order.
#include <imgui.h>

#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/segmented.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;
using design::params::Seq;
using design::params::Tie;
using design::params::Travel;
using design::params::Trim;
using ui::theme::palette;

constexpr float ICON_BUTTON = 32;
// Entry and exit points stay within a metre of the origin; dragging moves them 0.1 mm a step.
constexpr w::Range POINT_RANGE{-1000, 1000};
constexpr double POINT_SPEED = 0.1;
constexpr char32_t AUTOMATIC_GLYPH = 0xE4F6, PICK_GLYPH = 0xE1D6;

// What the card asks for beside the edited copy.
struct Requests {
  // The end of the object, entry or exit, to be set by the next click on the canvas.
  std::optional<MarkerPick::End> pick;
  // The index the object should have once it has moved, as move_object takes it.
  std::optional<std::size_t> move_to;
};

// The arrival of every object after `index`, the first that has one.
struct Next {
  std::size_t index = 0;
  stitch::plan::Arrival arrival;
};
// Skips objects that have no arrival: from index 2, with nothing at 3 and an arrival at 4, it
// returns index 4. The loop is bounded by both lists because they may differ in length, and the
// caller uses the index on `design.objects`. Gives nullopt when no later object has an arrival.
std::optional<Next> next_arrival(const App& app, std::size_t index) {
  for (std::size_t j = index + 1; j < app.arrivals.size() && j < app.design.objects.size(); ++j) {
    if (app.arrivals[j]) return Next{j, *app.arrivals[j]};
  }
  return std::nullopt;
}

// A point row: two fields and the button back to automatic, or "Automatic" and "Pick".
void point_row(std::string_view label, std::optional<geom::Pt>& point, geom::Pt& edited, MarkerPick::End end,
               bool inches, Requests& req) {
  // The label's two ends are passed because a string_view need not end in a null. The id keeps the
  // widgets of "Starts at" and "Ends at" apart, since both rows use the same buttons.
  ImGui::PushID(label.data(), label.data() + label.size());
  w::row_label(label, ImGui::GetContentRegionAvail().x);
  if (point) {
    // Refreshes the copy from the object's own point each frame. The copy is shared by whichever
    // object is shown, so without this the fields would show the previous object's values.
    edited = *point;
    // Leaves room for the button and two gaps. With 300 points available and a spacing of 8, each
    // field gets (300 - 32) / 2 - 8 = 126, and 126 + 8 + 126 + 8 + 32 fills the 300.
    const float field = (ImGui::GetContentRegionAvail().x - ICON_BUTTON) / 2 - ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetNextItemWidth(field);
    w::name_value(w::length(edited.x, POINT_RANGE, inches, POINT_SPEED), fill("{} X", {label}), edited.x);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(field);
    w::name_value(w::length(edited.y, POINT_RANGE, inches, POINT_SPEED), fill("{} Y", {label}), edited.y);
    ImGui::SameLine();
    // Must come before the button: writing the copy back after `reset()` would bring the point
    // straight back.
    point = edited;
    if (w::icon_button_sized(ui::icons::glyph(AUTOMATIC_GLYPH), "Back to automatic", false, ICON_BUTTON).clicked) {
      point.reset();
    }
  } else {
    ImGui::AlignTextToFramePadding();
    note("Automatic", palette().text, BODY_PT);
    ImGui::SameLine();
    if (small_button(ui::icons::label(ui::icons::glyph(PICK_GLYPH), "Pick"), true, "Click the spot on the canvas")) {
      req.pick = end;
    }
  }
  ImGui::PopID();
}

struct MoveButton {
  char32_t glyph;
  std::string_view tip;
};

// Takes a zero-based index and shows it counted from one, so index 0 of 5 reads "Sewn 1 of 5".
void move_row(std::size_t index, std::size_t count, Requests& req) {
  const std::string place = fill("Sewn {} of {}", {num(index + 1), num(count)});
  ImGui::AlignTextToFramePadding();
  note(place, palette().text, BODY_PT);
  // A lone object is both first and last, which disables all four buttons.
  const bool first = index == 0, last = index + 1 >= count;
  // `to` is the index after the move. For index 2 of 5 the targets are 1, 3, 0 and 4. The test in
  // "Sew earlier" keeps `index - 1` from wrapping round at index 0, as the table is filled in even
  // for disabled buttons.
  const struct {
    MoveButton button;
    bool enabled;
    std::size_t to;
  } moves[] = {
      {{0xE08E, "Sew earlier"}, !first, first ? 0 : index - 1},
      {{0xE03E, "Sew later"}, !last, index + 1},
      {{0xE066, "Sew first"}, !first, 0},
      {{0xE05C, "Sew last"}, !last, count - 1},
  };
  for (const auto& m : moves) {
    wrap_next(ICON_BUTTON, false);
    ImGui::BeginDisabled(!m.enabled);
    const w::Response r = w::icon_button_sized(ui::icons::glyph(m.button.glyph), m.button.tip, false, ICON_BUTTON);
    ImGui::EndDisabled();
    if (r.clicked && m.enabled) req.move_to = m.to;
  }
}

// Edits `s` in place and returns what can't be expressed there: picking a point and moving the
// object. The app is const here, so sequence_card makes the actual changes.
Requests card_body(const App& app, std::size_t index, Seq& s, bool inches) {
  Requests req;
  // `arrivals` may be shorter than the list of objects, hence the check; an index past its end
  // counts as having no arrival.
  const std::optional<stitch::plan::Arrival> arrival =
      index < app.arrivals.size() ? app.arrivals[index] : std::nullopt;
  const std::optional<Next> next = next_arrival(app, index);
  if (auto t = w::choice_of<Travel>(
          "Travel in", s.travel,
          {{Travel::Auto, "Under stitching", "Run under this object's stitching when it covers the way in; otherwise jump"},
           {Travel::Jump, "Jump", ""}})) {
    s.travel = *t;
  }
  // The outcome lines are read from `app.arrivals`, not from `s`, so a choice made in this frame
  // doesn't show in them yet.
  if (arrival) outcome(arrival_text(*arrival, inches));
  if (auto t = w::choice_of<Trim>(
          "Trim after", s.trim,
          {{Trim::Auto, "Auto", "When the next object is far away"}, {Trim::Always, "Always", ""}, {Trim::Never, "Never", ""}})) {
    s.trim = *t;
  }
  outcome(next ? next_text(app.design.objects[next->index].name, &next->arrival, inches) : next_text({}, nullptr, inches));
  const std::vector<std::pair<Tie, std::string>> ties{{Tie::Off, "Off"}, {Tie::Small, "Small"}, {Tie::Lock, "Lock"}};
  w::choice("Tie in", s.tie_in, ties);
  w::choice("Tie off", s.tie_off, ties);
  w::checkbox(s.stop_after, "Stop the machine after this object");
  // The fields' identities follow their addresses: these places last.
  static geom::Pt entry_edit, exit_edit;
  point_row("Starts at", s.entry, entry_edit, MarkerPick::End::Entry, inches, req);
  point_row("Ends at", s.exit, exit_edit, MarkerPick::End::Exit, inches, req);
  if (s.exit) faint_note("An end point is honoured when the object sews as one piece (no underlay).");
  w::tip(w::checkbox(s.locked, "Keep in place when optimizing"), "Sequence optimization won't move this object");
  w::tip(w::checkbox(s.branch, "Branch into the next object"),
         "No trim to the next object (same thread): the thread travels inside the shapes, hidden under stitching "
         "still to come where it can");
  move_row(index, app.design.objects.size(), req);
  return req;
}

}  // namespace

std::string arrival_text(const stitch::plan::Arrival& arrival, bool inches) {
  if (arrival.first) return "It's the first object sewn.";
  return "Coming in: " + lower_first(arrival.describe(inches));
}

// A null `next` means that no later object has an arrival, and `name` is then ignored; card_body
// passes an empty one.
std::string next_text(std::string_view name, const stitch::plan::Arrival* next, bool inches) {
  if (!next) return "It's the last object sewn.";
  return fill("Then into \u201c{}\u201d: {}", {name, lower_first(next->describe(inches))});
}

// `to` counts positions after the object has been taken out, which makes it the object's final
// index. Moving A from 0 to 2 in A, B, C, D leaves B, C, D, and inserting at 2 gives B, C, A, D. A
// `from` outside the list does nothing.
void move_object(design::Design& design, std::size_t from, std::size_t to) {
  if (from >= design.objects.size()) return;
  design::EmbObject moved = std::move(design.objects[from]);
  design.objects.erase(design.objects.begin() + static_cast<std::ptrdiff_t>(from));
  // Measured after the erase, so a target that is too large appends the object at the end instead
  // of inserting past it.
  to = std::min(to, design.objects.size());
  design.objects.insert(design.objects.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

// Draws the card on a copy of the settings, then applies the results in a fixed order: edited
// settings, point picking, move. The move comes last because it changes which object sits at
// `index`.
void sequence_card(App& app, std::size_t index) {
  if (index >= app.design.objects.size()) return;
  Seq working = app.design.objects[index].seq;
  // Kept for comparison, so that a frame in which nothing was changed neither drops the stitches
  // nor marks the design as edited.
  const Seq snapshot = working;
  const bool inches = app.library.units == production::Units::Inches;
  const std::string summary = fill("Sewn {} of {}", {num(index + 1), num(app.design.objects.size())});
  const Requests req = w::card_with("card_seq", "Sequence", true, summary, [&] {
                         return card_body(app, index, working, inches);
                       }).value_or(Requests{});
  // This reference names a slot in the vector. After move_object the slot may hold another object,
  // so `o` must not be used beyond that call.
  design::EmbObject& o = app.design.objects[index];
  if (working != snapshot) {
    o.seq = working;
    // Ties and the entry and exit points shape the object's own stitches.
    o.invalidate();
    app.mark_edited();
  }
  if (req.pick) {
    app.set_tool(Tool::Select);
    // Stores the object's id and not its index, as the index can change with a later reordering.
    app.marker_pick = MarkerPick{*req.pick, o.id};
  }
  // A move to the object's present place is ignored, so it doesn't count as an edit.
  if (req.move_to && *req.move_to != index) {
    move_object(app.design, index, *req.move_to);
    app.mark_edited();
  }
}

}  // namespace app::properties
