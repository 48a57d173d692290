/*
 * Keeps the registry in file-level vectors that all functions share, with no locking. A frame
 * starts with clear(); add() then appends nodes, taking each parent from the top of the stack that
 * open_container() and close_container() maintain. Requests live apart from the nodes and wait
 * until take() or drop_requests() removes them.
 */
#include "ui/access.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace ui::access {
namespace {

std::vector<Node> g_nodes;
std::vector<std::int32_t> g_open;  // indices of the open containers, innermost last
std::uint64_t g_next_text = FIRST_TEXT_ID;
std::vector<std::uint64_t> g_hovered;
std::vector<std::pair<std::uint64_t, Action>> g_requests;

// Indexed by the value of Role, so the order must match the enum and a new role needs its name at
// the same position.
constexpr std::array<std::string_view, 15> ROLE_NAMES{
    "button",        "label",      "checkbox", "radio button", "combo box",
    "numeric field", "progress indicator", "slider", "colour well", "text field",
    "multiline text field", "menu", "menu item", "dialog", "canvas"};

}  // namespace

std::string_view role_name(Role r) { return ROLE_NAMES[static_cast<std::size_t>(r)]; }

// g_requests is left alone, because a request made in one frame is meant for the next.
void clear() {
  g_nodes.clear();
  g_open.clear();
  g_next_text = FIRST_TEXT_ID;
  g_hovered.clear();
}

Node& add(Node node) {
  node.parent = g_open.empty() ? -1 : g_open.back();
  return g_nodes.emplace_back(std::move(node));
}

const std::vector<Node>& nodes() { return g_nodes; }

const Node* find(std::string_view name) {
  for (const Node& n : g_nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

std::uint64_t next_text_id() { return g_next_text++; }

std::size_t open_container(Node node) {
  if (node.id == 0) node.id = next_text_id();
  // Added before its own index is pushed, so the container's parent is the one enclosing it and
  // not itself.
  add(std::move(node));
  const std::size_t index = g_nodes.size() - 1;
  g_open.push_back(static_cast<std::int32_t>(index));
  return index;
}

void close_container() {
  if (!g_open.empty()) g_open.pop_back();
}

// Throws std::out_of_range for an index left over from a longer, earlier frame.
Node& at(std::size_t index) { return g_nodes.at(index); }

void hovered(std::uint64_t id) {
  if (std::ranges::find(g_hovered, id) == g_hovered.end()) g_hovered.push_back(id);
}

const std::vector<std::uint64_t>& hovered_ids() { return g_hovered; }

void request(std::uint64_t id, Action action) { g_requests.emplace_back(id, action); }

bool take(std::uint64_t id, Action action) {
  const auto it = std::ranges::find(g_requests, std::pair{id, action});
  if (it == g_requests.end()) return false;
  // Removes a single entry, so a request made twice is taken twice.
  g_requests.erase(it);
  return true;
}

void drop_requests() { g_requests.clear(); }

std::string dump_json() {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const Node& n : g_nodes) {
    nlohmann::ordered_json j;
    j["id"] = n.id;
    j["role"] = role_name(n.role);
    j["name"] = n.name;
    j["enabled"] = n.enabled;
    // Tests whether a state is present, not its value: a selected of false is still written.
    if (n.selected) j["selected"] = *n.selected;
    if (n.value) j["value"] = *n.value;
    if (n.numeric) j["numeric"] = *n.numeric;
    if (n.focused) j["focused"] = true;
    j["rect"] = {n.x0, n.y0, n.x1, n.y1};
    all.push_back(std::move(j));
  }
  return all.dump(2);
}

}  // namespace ui::access
