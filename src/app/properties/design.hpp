#pragma once
// The properties panel with nothing selected: the design settings tab (hoop,
// artwork, fabric and thread, joining settings, keyboard shortcuts) and the
// production tab (job, machine, output), with the rules they follow.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "formats/format.hpp"
#include "production/library.hpp"
#include "production/presets.hpp"
#include "ui/param.hpp"

namespace app {
class App;
}

namespace app::properties {

// Hoop shapes: the choice's caption and the glyph of the hoop menu's lines.
std::string_view hoop_shape_label(design::HoopShape shape);
char32_t hoop_shape_glyph(design::HoopShape shape);
// The hoop menu: the built-in hoops, then the library's.
std::vector<design::Hoop> hoop_entries(std::span<const design::Hoop> library_hoops);
// "{}  {}": the shape's glyph and the hoop's name.
std::string hoop_line(const design::Hoop& hoop);
// The Hoop card's collapsed summary: the name and the shape in lower case.
std::string hoop_summary(const design::Hoop& hoop);
// The size rows of a hoop: "Field …" for a round hoop, else "Sewing …".
ui::widgets::Param hoop_width_param(design::HoopShape shape);
ui::widgets::Param hoop_height_param(design::HoopShape shape);
// "Custom {} × {} mm" in shortest decimals.
std::string custom_hoop_name(double width, double height);
// Writes a size typed into the rows back when it differs from the hoop's,
// naming the hoop by its custom size; false when the size is unchanged.
bool resize_hoop(design::Hoop& hoop, double width, double height);

// The artwork's file name: the path's last component (invalid UTF-8 replaced),
// empty without one.
std::string artwork_name(std::string_view path);
// The artwork rows' numbers: opacity in percent, width in millimetres.
ui::widgets::Param artwork_opacity_param();
ui::widgets::Param artwork_width_param();
// The stored opacity of a percentage, within 0..1.
float opacity_of_percent(double percent);

// "Set up for {}: pull compensation {:.2} mm, spacing ×{:.2}{}".
std::string fabric_message(const production::FabricPreset& fabric);
// The fabric menu: the built-in fabrics, then the library's.
std::vector<production::FabricPreset> fabric_entries(std::span<const production::FabricPreset> library_fabrics);
// The name of the built-in weight of that number, else "{} wt".
std::string weight_caption(std::uint16_t weight);
// Applies a picked weight; the toast "Spacing set for {}", or none when the
// design already has that weight (nothing changes then).
std::optional<std::string> pick_weight(design::Design& design, const production::ThreadPreset& weight);

// The joining rows: longest move sewn before a trim, gap sewn over, longest stitch.
ui::widgets::Param trim_param();
ui::widgets::Param sew_gap_param();
ui::widgets::Param max_move_param();

// One row of the keyboard-shortcut card: the keys and what they do.
struct Shortcut {
  std::string keys;
  std::string_view does;
};
// The nineteen rows, with the modifier keys named as on this keyboard.
const std::vector<Shortcut>& shortcuts();

// Production tab: the Job card's summary, the revision row's text, the
// failing-checks sentence (none when nothing fails) and the export button's
// caption.
std::string job_summary(const design::Production& info);
std::string revision_text(std::uint32_t revision);
std::optional<std::string> failing_sentence(std::size_t errors);
std::string export_button_caption(formats::Format format);

// The no-selection view: heading, tab switch and the chosen tab's cards.
void no_selection(App& app);
void design_cards(App& app);
void production_cards(App& app);

}  // namespace app::properties
