#pragma once
// Synthetic input for the toolkit. The toolkit reads input as state once per
// frame, so a press and its release in one frame would be lost: the queue hands
// events over frame by frame, never changing one button or key twice in a frame.
#include <imgui.h>

#include <deque>
#include <variant>

namespace ui::input {

struct Move {
  float x, y;
};
struct Button {
  int button;  // 0 primary, 1 secondary, 2 middle
  bool down;
};
struct Key {
  ImGuiKey key;
  bool down;
};
struct Modifiers {
  bool shift = false, ctrl = false, alt = false, super = false;
};
struct Text {
  unsigned codepoint;
};
struct Wheel {
  float dy;
};
using Event = std::variant<Move, Button, Key, Modifiers, Text, Wheel>;

struct Queue {
  std::deque<Event> events;

  void move(float x, float y) { events.emplace_back(Move{x, y}); }
  void button(int b, bool down) { events.emplace_back(Button{b, down}); }
  // Pointer to a point, press and release there.
  void click(float x, float y, int b = 0);
  // Press and release of a key.
  void tap(ImGuiKey key);
  void key(ImGuiKey key, bool down) { events.emplace_back(Key{key, down}); }
  void modifiers(Modifiers m) { events.emplace_back(m); }
  void type(const char* utf8);
  bool empty() const { return events.empty(); }
};

// Hands this frame's share of the queue to the toolkit: events in order until one
// would change a button or key already changed this frame, a pointer move
// follows a button change, or a release follows a move (the toolkit samples one
// pointer position per frame).
// Returns how many events were applied.
int feed(Queue& q, ImGuiIO& io);

// For a context without a platform backend: each named key is its own index.
void use_identity_keymap(ImGuiIO& io);

}  // namespace ui::input
