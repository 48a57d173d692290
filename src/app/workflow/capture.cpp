/*
 * Turns the interface's accessibility registry into data that a workflow can search and check. At
 * the end of each frame the registry is copied into a tree under a made-up window node and placed
 * in a slot shared under a lock. A reader later flattens such a tree into a list of controls, in
 * reading order, each with the layer it lies on. The copy owns its strings, so it stays usable
 * after the registry moves on to another frame.
 */
#include "app/workflow/capture.hpp"

#include <algorithm>

#include "ui/access.hpp"
#include "ui/frame.hpp"

namespace app::workflow {
namespace {

Role role_of(ui::access::Role r) {
  using A = ui::access::Role;
  switch (r) {
    case A::Button: return Role::Button;
    case A::Label: return Role::Label;
    case A::Checkbox: return Role::CheckBox;
    case A::RadioButton: return Role::RadioButton;
    case A::ComboBox: return Role::ComboBox;
    case A::NumericField: return Role::SpinButton;
    case A::ProgressIndicator: return Role::ProgressIndicator;
    case A::Slider: return Role::Slider;
    case A::ColourWell: return Role::ColorWell;
    case A::TextField: return Role::TextInput;
    case A::MultilineTextField: return Role::MultilineTextInput;
    case A::Menu: return Role::Menu;
    case A::MenuItem: return Role::MenuItem;
    case A::Dialog: return Role::Dialog;
    case A::Canvas: return Role::Canvas;
  }
  return Role::Unknown;
}

// A node's own layer: menus 2, dialogs 1.
std::uint8_t own_layer(Role r) {
  constexpr std::uint8_t MENU_LAYER = 2, DIALOG_LAYER = 1;
  return r == Role::Menu ? MENU_LAYER : r == Role::Dialog ? DIALOG_LAYER : 0;
}

Control control_of(const Node& n, std::uint8_t inherited) {
  Control c;
  c.numeric = n.numeric;
  c.name = n.label ? plain(*n.label) : std::string();
  // Labels and combo boxes without a name of their own go by their value, so they can be found by
  // the text they show.
  if (c.name.empty() && (n.role == Role::Label || n.role == Role::ComboBox) && n.value) c.name = plain(*n.value);
  if (n.value) {
    std::string v = plain(*n.value);
    if (!v.empty()) c.value = std::move(v);
  }
  c.id = n.id;
  c.rect = n.bounds;
  c.disabled = n.disabled;
  c.clickable = n.click;
  // 1 is on, 0 is off and 2 means the control has no such state.
  c.toggled = n.toggled ? (*n.toggled ? 1 : 0) : 2;
  c.role = n.role;
  // Layers don't drop on the way down: a plain button in a menu gets max(2, 0) = 2.
  c.layer = std::max(inherited, own_layer(n.role));
  return c;
}

}  // namespace

Tree capture_registry() {
  const auto& all = ui::access::nodes();
  Tree t;
  t.nodes.reserve(all.size() + 1);
  Node root;
  root.id = ROOT_ID;
  root.role = Role::Window;
  t.nodes.push_back(std::move(root));
  t.root = ROOT_ID;
  for (const ui::access::Node& a : all) {
    Node n;
    n.id = a.id;
    n.role = role_of(a.role);
    if (!a.name.empty()) n.label = a.name;
    n.value = a.value;
    n.numeric = a.numeric;
    n.toggled = a.selected;
    n.bounds = RectF{a.x0, a.y0, a.x1, a.y1};
    n.click = a.clickable;
    n.disabled = !a.enabled;
    if (a.focused) t.focus = a.id;
    // Node i of the registry is node i + 1 here; its container's likewise.
    t.nodes[a.parent < 0 ? 0 : static_cast<std::size_t>(a.parent) + 1].children.push_back(a.id);
    t.nodes.push_back(std::move(n));
  }
  t.hovered = ui::access::hovered_ids();
  return t;
}

std::vector<Control> controls(const Tree& tree) {
  std::vector<Control> out;
  if (tree.nodes.empty()) return out;
  // Nodes by id: a sorted index, found by halving (no allocation per node).
  std::vector<std::pair<std::uint64_t, const Node*>> by_id;
  by_id.reserve(tree.nodes.size());
  for (const Node& n : tree.nodes) by_id.emplace_back(n.id, &n);
  // A stable sort with lower_bound makes the earliest node win when two share an id.
  std::ranges::stable_sort(by_id, {}, &std::pair<std::uint64_t, const Node*>::first);
  const std::optional<std::uint64_t> start = tree.root ? tree.root : tree.focus;
  if (!start) return out;
  out.reserve(tree.nodes.size());
  std::vector<std::pair<std::uint64_t, std::uint8_t>> stack{{*start, 0}};
  while (!stack.empty()) {
    const auto [id, layer] = stack.back();
    stack.pop_back();
    const auto it = std::ranges::lower_bound(by_id, id, {}, &std::pair<std::uint64_t, const Node*>::first);
    if (it == by_id.end() || it->first != id) continue;
    const Node& n = *it->second;
    out.push_back(control_of(n, layer));
    const std::uint8_t child_layer = out.back().layer;
    // Pushed in reverse because the stack pops the last first: for children A and B, A comes out
    // with all its descendants before B.
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.emplace_back(*c, child_layer);
  }
  return out;
}

void install_capture(const std::shared_ptr<Slot>& slot) {
  ui::on_frame_end([slot] {
    // The tree is built before the lock is taken, so a reader waits only for the move.
    Tree t = capture_registry();
    const std::scoped_lock hold(slot->lock);
    slot->tree = std::move(t);
  });
}

}  // namespace app::workflow
