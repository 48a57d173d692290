#pragma once
// Accessibility registry: what each control of the current frame is, so tests
// and scripted workflows find controls by name. Filled by the naming helpers
// of the widgets; cleared at the start of every frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::access {

enum class Role : std::uint8_t {
  Button,
  Label,
  Checkbox,
  RadioButton,
  ComboBox,
  NumericField,
  ProgressIndicator,
  Slider,
  ColourWell,
  TextField,
};

std::string_view role_name(Role r);

struct Node {
  std::uint32_t id = 0;
  Role role = Role::Label;
  std::string name;
  bool enabled = true;
  std::optional<bool> selected;
  bool focused = false;                // has the keyboard focus
  std::optional<std::string> value;    // current value as text
  std::optional<double> numeric;       // current value as a number
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle in window pixels
};

// Starts a new frame's registry.
void clear();
// Adds a node; the reference stays valid until the next add or clear.
Node& add(Node node);
const std::vector<Node>& nodes();
// The first node with that name, if any.
const Node* find(std::string_view name);
// Every node as a JSON array of objects (id, role, name, enabled, selected,
// value, focused, rect as [x0, y0, x1, y1]); absent optional fields and an
// unfocused state are left out.
std::string dump_json();

}  // namespace ui::access
