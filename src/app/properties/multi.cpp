// The stitch settings of several selected objects at once.
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/properties/cards.hpp"
#include "app/properties/parts.hpp"
#include "ui/cards.hpp"
#include "ui/editors.hpp"

namespace app::properties {
namespace {

namespace w = ui::widgets;

// The reset angle of the direction row of a mixed-type selection.
constexpr double MIXED_TYPES_ANGLE = 45;

}  // namespace

// Nothing when the styles differ, and also when no object of the design is selected; the two cases
// look the same to the caller.
std::optional<Style> common_style(const design::Design& design, std::span<const std::uint64_t> selection) {
  std::optional<Style> out;
  const IdSet chosen(selection);
  for (const design::EmbObject& o : design.objects) {
    if (!chosen.has(o.id)) continue;
    if (out && *out != o.style) return std::nullopt;
    out = o.style;
  }
  return out;
}

void multi_settings(App& app, std::optional<Style> common) {
  const std::vector<design::EmbObject*> targets = multi_targets(app.design, app.selection);
  if (targets.empty()) return;
  std::vector<Params> all;
  all.reserve(targets.size());
  for (const design::EmbObject* t : targets) all.push_back(t->params);
  const Mixed mixed = Mixed::of(all);
  // The rows start from the first target's values; `mixed` marks the fields in which the targets
  // differ, and `edited` collects those the user touches, so the write-back can tell an edit from
  // a value that is merely the first object's.
  Params working = targets.front()->params;
  const Params snapshot = working;
  Mixed edited;
  SettingsAction action = SettingsAction::None;
  const bool inches = app.library.units == production::Units::Inches;
  if (common) {
    const bool is_line = std::ranges::all_of(targets, [](const auto* t) { return t->shape.template is<design::Path>(); });
    const bool free = std::ranges::all_of(targets, [](const auto* t) { return direction_state(*t) == DirectionState::Free; });
    // Free only when every target is; otherwise the first target speaks for all, whatever the
    // state of the others.
    const DirectionState direction = free ? DirectionState::Free : direction_state(*targets.front());
    const bool guides = std::ranges::any_of(targets, [](const auto* t) { return t->guide.has_value(); });
    const std::string summary = mixed.spacing ? std::string("Mixed") : settings_summary(*common, working, inches);
    action = w::card_with("card_stitch_multi", "Stitch settings", true, summary, [&] {
               const SettingsAction a = settings_rows(*common, is_line, direction, working, app.design.threads, inches,
                                                      mixed, edited, guides);
               faint_note("Changes apply to every selected object.");
               return a;
             }).value_or(SettingsAction::None);
  } else {
    const std::size_t count = direction_count(targets);
    // With no target that takes a direction there is nothing to set, so no card appears.
    if (count == 0) return;
    w::card("card_stitch_multi", "Stitch settings", true, [&] {
      // With mixed types the angle is the only setting offered, so its flag is the only one that
      // can be set here.
      if (w::angle_param(working.angle, direction_param(MIXED_TYPES_ANGLE), mixed.angle).changed) edited.angle = true;
      faint_note(multi_direction_note(count));
    });
  }
  if (action == SettingsAction::RemoveGuides) {
    for (design::EmbObject* t : targets) {
      // Objects without a guide are skipped, so they aren't invalidated for nothing.
      if (!t->guide) continue;
      t->guide.reset();
      t->invalidate();
    }
    app.mark_edited();
  }
  if (multi_write_back(targets, common.has_value(), working, snapshot, edited)) app.mark_edited();
}

}  // namespace app::properties
