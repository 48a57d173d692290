#pragma once
// The frame as a workflow captures it: the accessibility registry of the last
// frame copied into a tree at the end of every frame, and its controls.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/workflow/controls.hpp"

namespace app::workflow {

// One node of a captured frame.
struct Node {
  std::uint64_t id = 0;
  Role role = Role::Unknown;
  std::optional<std::string> label, value;
  std::optional<double> numeric;
  std::optional<bool> toggled;
  std::optional<RectF> bounds;  // window points
  bool click = false;           // supports the click action
  bool disabled = false;
  std::vector<std::uint64_t> children;
};

// One frame's accessibility update: the nodes, the root (the window) and the
// focused node, with the widgets the toolkit reported under the pointer.
struct Tree {
  std::vector<Node> nodes;
  std::optional<std::uint64_t> root;
  std::optional<std::uint64_t> focus;
  std::vector<std::uint64_t> hovered;
};

// The shared slot the end of each frame fills.
struct Slot {
  std::mutex lock;
  std::optional<Tree> tree;
};

// Id of the window's root node: no widget or text has it.
inline constexpr std::uint64_t ROOT_ID = ~std::uint64_t{0};

// The kit's registry of the frame just drawn, as a tree under the window.
Tree capture_registry();
// The controls of a captured tree in pre-order (a node before its children);
// an id with no node is skipped with everything under it.
std::vector<Control> controls(const Tree& tree);
// Registers the capture with the frame's end: the slot gets every frame's tree.
void install_capture(const std::shared_ptr<Slot>& slot);

}  // namespace app::workflow
