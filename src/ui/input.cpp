/*
 * Queues scripted pointer, key, text and wheel events and plays them into the ImGui IO state a
 * frame at a time. The queue methods only append. feed takes events from the front and leaves the
 * first one that conflicts with this frame's changes, with everything behind it, for the next
 * call. Order is thus kept across frames, and a script is played out by calling feed once per
 * frame until the queue is empty.
 */
#include "ui/input.hpp"

#include <algorithm>
#include <vector>

namespace ui::input {
namespace {

// Identity of what an event changes, to see a second change in one frame.
struct Changed {
  std::vector<int> buttons;
  // Holds indices after KeyMap, not ImGuiKey values, so two keys mapped to one index count as the
  // same key.
  std::vector<int> keys;
  bool any_button = false;
  bool moved = false;
  bool modifiers = false;
};

bool seen(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// UTF-8 decoding for typed text; invalid bytes are skipped.
std::vector<unsigned> codepoints(const char* s) {
  std::vector<unsigned> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    unsigned c = *p;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      ++p;
      continue;
    }
    // Keeps the payload bits of the lead byte: for E2 82 AC, extra is 2 and the mask 0x0F leaves
    // 2, which the loop turns into 0x82 and then 0x20AC.
    c &= extra == 0 ? 0x7Fu : (0x3Fu >> extra);
    ++p;
    for (int i = 0; i < extra && *p; ++i, ++p) c = (c << 6) | (*p & 0x3Fu);
    out.push_back(c);
  }
  return out;
}

}  // namespace

void Queue::click(float x, float y, int b) {
  move(x, y);
  button(b, true);
  button(b, false);
}

void Queue::tap(ImGuiKey k) {
  key(k, true);
  key(k, false);
}

void Queue::type(const char* utf8) {
  for (unsigned c : codepoints(utf8)) events.emplace_back(Text{c});
}

int feed(Queue& q, ImGuiIO& io) {
  Changed changed;
  int applied = 0;
  while (!q.events.empty()) {
    const Event& e = q.events.front();
    bool stop = false;
    std::visit(
        [&](const auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, Move>) {
            stop = changed.any_button;
          } else if constexpr (std::is_same_v<T, Button>) {
            // A release waits for the frame after a move, so a drag reaches its end point.
            stop = seen(changed.buttons, ev.button) || (!ev.down && changed.moved);
          } else if constexpr (std::is_same_v<T, Key>) {
            stop = seen(changed.keys, io.KeyMap[ev.key]);
          } else if constexpr (std::is_same_v<T, Modifiers>) {
            stop = changed.modifiers;
          }
        },
        e);
    // The event stays in front. Changed starts fresh in each call, so a non-empty queue advances
    // by at least one event: a click at the start of a frame applies its move and press there and
    // its release in the next.
    if (stop) break;
    std::visit(
        [&](const auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, Move>) {
            io.MousePos = ImVec2(ev.x, ev.y);
            changed.moved = true;
          } else if constexpr (std::is_same_v<T, Button>) {
            io.MouseDown[ev.button] = ev.down;
            changed.buttons.push_back(ev.button);
            changed.any_button = true;
          } else if constexpr (std::is_same_v<T, Key>) {
            const int index = io.KeyMap[ev.key];
            // An unmapped key has a negative index; its event is consumed without touching
            // KeysDown.
            if (index >= 0) io.KeysDown[index] = ev.down;
            changed.keys.push_back(index);
          } else if constexpr (std::is_same_v<T, Modifiers>) {
            io.KeyShift = ev.shift;
            io.KeyCtrl = ev.ctrl;
            io.KeyAlt = ev.alt;
            io.KeySuper = ev.super;
            changed.modifiers = true;
          } else if constexpr (std::is_same_v<T, Text>) {
            io.AddInputCharacter(ev.codepoint);
          } else if constexpr (std::is_same_v<T, Wheel>) {
            io.MouseWheel += ev.dy;
          }
        },
        e);
    q.events.pop_front();
    ++applied;
  }
  return applied;
}

void use_identity_keymap(ImGuiIO& io) {
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
}

}  // namespace ui::input
