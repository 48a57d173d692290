// Commands that replace much of a design at once, confirmed in a dialog: the
// proposed sewing order and the personalization grid, and the lettering that
// holds the personalization field.
#include "app/app.hpp"
#include "app/io.hpp"
#include "production/patch.hpp"
#include "production/presets.hpp"

namespace app {
namespace {

// The built-in style new name lettering takes: "Lettering satin (8–25 mm)".
constexpr std::size_t LETTERING_STYLE = 1;
// The name lettering's look: height in mm, spacing and line spacing.
constexpr double NAME_HEIGHT = 10.0, NAME_LETTER_SPACING = 0.6, NAME_LINE_SPACING = 1.5;

}  // namespace

void App::sort_by_color() {
  rebuild();
  proposal = stitch::optimize::optimize(design, design.sewing);
  forms.dialog = Dialog::Optimize;
}

void App::apply_proposal() {
  if (auto p = std::exchange(proposal, std::nullopt)) {
    stitch::optimize::apply(design, p->order);
    mark_edited();
    toast("Sequence optimised: " + std::to_string(p->before.color_changes) + " → " +
          std::to_string(p->after.color_changes) + " colour changes, " + std::to_string(p->before.trims) + " → " +
          std::to_string(p->after.trims) + " trims");
  }
  forms.dialog = Dialog::None;
}

void App::make_name_grid() {
  std::vector<std::string> names = io::names_of(forms.names_text);
  if (names.empty()) {
    toast_err("Add some names first, one per line.");
    return;
  }
  const std::size_t count = names.size();
  production::Personalize request;
  request.field = forms.field_name;
  request.values = std::move(names);
  request.columns = std::max<std::size_t>(forms.grid_columns, 1);
  request.gap = forms.grid_gap;
  design = production::grid(design, request, fonts);
  selection.clear();
  mark_edited();
  fit_pending = true;
  forms.dialog = Dialog::None;
  toast("Laid out " + std::to_string(count) + " copies");
}

void App::add_name_lettering() {
  design::Lettering l;
  l.text = "{" + forms.field_name + "}";
  l.origin = {0, 0};
  l.height = NAME_HEIGHT;
  l.letter_spacing = NAME_LETTER_SPACING;
  l.line_spacing = NAME_LINE_SPACING;
  l.align = design::Align::Center;
  const auto styles = production::builtin_styles();
  const design::params::Params params = styles.size() > LETTERING_STYLE
                                            ? styles[LETTERING_STYLE].params
                                            : design::params::Params::for_style(design::params::Style::SatinFill);
  const std::uint64_t id = design.add_with(design::Shape{design::Text{std::move(l)}},
                                           design::params::Style::SatinFill, params, current_thread);
  selection = {id};
  mark_edited();
}

}  // namespace app
