#include "ui/access.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace ui::access {
namespace {

std::vector<Node> g_nodes;

constexpr std::array<std::string_view, 10> ROLE_NAMES{
    "button", "label", "checkbox", "radio button", "combo box", "numeric field", "progress indicator",
    "slider", "colour well", "text field"};

}  // namespace

std::string_view role_name(Role r) { return ROLE_NAMES[static_cast<std::size_t>(r)]; }

void clear() { g_nodes.clear(); }
Node& add(Node node) { return g_nodes.emplace_back(std::move(node)); }
const std::vector<Node>& nodes() { return g_nodes; }

const Node* find(std::string_view name) {
  for (const Node& n : g_nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

std::string dump_json() {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const Node& n : g_nodes) {
    nlohmann::ordered_json j;
    j["id"] = n.id;
    j["role"] = role_name(n.role);
    j["name"] = n.name;
    j["enabled"] = n.enabled;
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
