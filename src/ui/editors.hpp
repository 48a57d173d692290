#pragma once
// Value editors: numeric fields, reset button, arrow keys, sliders, the angle
// dial and row, and the parameter row.
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/param.hpp"
#include "ui/widgets.hpp"

namespace ui::widgets {

// A mixed field edits this placeholder; still equal to it means not edited.
inline constexpr double MIXED_PLACEHOLDER = std::numeric_limits<double>::lowest();

// Typed text read back as a value in stored units (millimetres for lengths):
// blanks trimmed, the unit's suffix ("in" with the inch display) removed from
// the end as often as it occurs, the rest read as a decimal number. None when
// it holds no number or not-a-number; infinities come back as they are.
std::optional<double> parse_typed(std::string_view text, Unit unit, bool inches);
// Clamps into a range.
double clamp_to(double v, Range r);

// The text a parameter field shows: "Mixed", inches with three decimals, or
// the value with the parameter's decimals (none for counts) and its suffix.
std::string field_text(double v, const Param& p, bool inches, bool mixed);

Response param_field(double& value, const Param& p, bool inches, bool mixed, float width);
Response length(double& mm, Range range, bool inches, double speed);
Response value(double& v, Range range, std::string_view suffix, double speed);
// The same showing a number of decimals.
Response value(double& v, Range range, std::string_view suffix, double speed, int decimals);

// Shown when a default exists and the field is mixed or off the default by
// more than 1 % of a step.
bool reset_visible(double value, const Param& p, bool mixed);
Response reset_button(double& value, const Param& p, bool inches, bool mixed);

// Arrow keys stay with a focused widget instead of moving the focus.
void keep_arrows(const Response& r);
struct ArrowPresses {
  bool decrease = false, increase = false, shift = false;
};
ArrowPresses arrow_presses();
// x: Right 1, Left -1; y: Down 1, Up -1; both or neither 0.
ImVec2 arrows();

// Sliders.
double slider_snap(double c, double step, Range r);
Response slider(double& v, Range range, std::string_view label, bool mixed, double step, float width);
Response slider_at(ImVec2 min, ImVec2 max, Response r, double& v, Range range, std::string_view label, bool mixed,
                   double step);
void slider_ends(const Response& r, const Param& p);

// Angles: within (-180, 180].
double normalise_angle(double degrees);
inline constexpr double PRESET_ANGLES[] = {0, 45, 90, -45};
std::optional<std::size_t> preset_index(double value, bool mixed);
std::vector<std::string> angle_captions(const std::vector<double>& angles);
Response dial(double& v, std::string_view label, bool mixed, float size);
Response angle_param(double& v, const Param& p, bool mixed);

// The parameter row.
std::string row_tooltip(const Param& p, bool inches);
enum class RowLayout { OneLine, TwoLines };
RowLayout param_layout(float caption_width, float available);
Response param(double& v, const Param& p, bool inches, bool mixed);

}  // namespace ui::widgets
