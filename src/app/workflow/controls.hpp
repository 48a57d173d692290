#pragma once
// What a workflow sees of the window: the controls of the last frame, found by
// the names a script gives them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::workflow {

// Roles as reports name them.
enum class Role : std::uint8_t {
  Unknown,
  Button,
  CheckBox,
  RadioButton,
  Label,
  ComboBox,
  TextInput,
  MultilineTextInput,
  SearchInput,
  Slider,
  SpinButton,
  ProgressIndicator,
  ColorWell,
  Menu,
  MenuItem,
  Dialog,
  Canvas,
  Window,
};
std::string_view role_name(Role r);
// Roles a value is typed into.
bool text_entry(Role r);

struct RectF {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const RectF&) const = default;
};

// One control of the captured frame.
struct Control {
  std::optional<double> numeric;
  std::string name;
  std::optional<std::string> value;
  std::uint64_t id = 0;
  std::optional<RectF> rect;
  bool disabled = false;
  bool clickable = false;
  std::uint8_t toggled = 2;  // 0 off, 1 on (also mixed), 2 not a toggle
  Role role = Role::Unknown;
  std::uint8_t layer = 0;  // 2 in a menu, 1 in a dialog, 0 elsewhere

  // A rectangle wider and taller than half a point, and enabled.
  bool visible_enabled() const;
};

// A label's plain form: icon glyphs removed, white space runs made one space, trimmed.
std::string plain(std::string_view text);
// The n-th (from 1) control a script name means, or none.
std::optional<Control> find(const std::vector<Control>& controls, std::string_view name, std::uint64_t n = 1);
// The text field that belongs to a label, or none.
std::optional<Control> field_after(const std::vector<Control>& controls, std::string_view label);
// Role and quoted name; the long form adds " (on)" or " (off)" for toggles.
std::string short_description(const Control& c);
std::string long_description(const Control& c);
// A text as a double-quoted string with backslash escapes.
std::string quoted(std::string_view text);

}  // namespace app::workflow
