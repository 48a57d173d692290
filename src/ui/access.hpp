#pragma once
// Accessibility registry: what each control of the current frame is, so tests
// and scripted workflows find controls by name. Filled by the naming helpers
// of the widgets; cleared at the start of every frame. Dialogs and menus are
// containers: the nodes added while one is open belong to it. The registry also
// keeps the widgets the toolkit reported under the pointer this frame, and the
// actions asked of widgets for the next frame.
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
  MultilineTextField,
  Menu,
  MenuItem,
  Dialog,
  Canvas,
};

std::string_view role_name(Role r);

// Ids of nodes that are not widgets (texts, containers) lie above every widget id.
inline constexpr std::uint64_t FIRST_TEXT_ID = std::uint64_t{1} << 32;

struct Node {
  std::uint64_t id = 0;  // the widget's id; FIRST_TEXT_ID and above for texts and containers
  Role role = Role::Label;
  std::string name;
  bool enabled = true;
  std::optional<bool> selected;
  bool focused = false;                // has the keyboard focus
  std::optional<std::string> value;    // current value as text
  std::optional<double> numeric;       // current value as a number
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle in window pixels
  bool clickable = false;              // reacts to clicks
  std::int32_t parent = -1;            // index of the container holding it; -1 at the top
};

// Starts a new frame's registry (nodes, containers, hovered set).
void clear();
// Adds a node inside the open container; the reference stays valid until the
// next add or clear.
Node& add(Node node);
const std::vector<Node>& nodes();
// The first node with that name, if any.
const Node* find(std::string_view name);
// A fresh id for a node that is not a widget.
std::uint64_t next_text_id();

// Opens a container node: nodes added until the matching close belong to it.
// Returns its index for later changes (its rectangle once known).
std::size_t open_container(Node node);
void close_container();
Node& at(std::size_t index);

// Widgets the toolkit reported under the pointer this frame.
void hovered(std::uint64_t id);
const std::vector<std::uint64_t>& hovered_ids();

// Actions asked of a widget; it carries them out in the next frame it draws.
enum class Action : std::uint8_t { Click, Focus, ScrollIntoView };
void request(std::uint64_t id, Action action);
// True once for a request of that widget and action, which is then gone.
bool take(std::uint64_t id, Action action);
// Drops the requests no widget took this frame.
void drop_requests();

// Every node as a JSON array of objects (id, role, name, enabled, selected,
// value, focused, rect as [x0, y0, x1, y1]); absent optional fields and an
// unfocused state are left out.
std::string dump_json();

}  // namespace ui::access
