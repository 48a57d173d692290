#include "app/input.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace app {
namespace {

// The keys the toolkit knows, by key code.
constexpr std::array<std::pair<platform::Key, ImGuiKey>, 22> TOOLKIT_KEYS{{
    {platform::KEY_TAB, ImGuiKey_Tab},
    {platform::KEY_LEFT, ImGuiKey_LeftArrow},
    {platform::KEY_RIGHT, ImGuiKey_RightArrow},
    {platform::KEY_UP, ImGuiKey_UpArrow},
    {platform::KEY_DOWN, ImGuiKey_DownArrow},
    {platform::KEY_PAGE_UP, ImGuiKey_PageUp},
    {platform::KEY_PAGE_DOWN, ImGuiKey_PageDown},
    {platform::KEY_HOME, ImGuiKey_Home},
    {platform::KEY_END, ImGuiKey_End},
    {platform::KEY_INSERT, ImGuiKey_Insert},
    {platform::KEY_DELETE, ImGuiKey_Delete},
    {platform::KEY_BACKSPACE, ImGuiKey_Backspace},
    {platform::KEY_SPACE, ImGuiKey_Space},
    {platform::KEY_ENTER, ImGuiKey_Enter},
    {platform::KEY_ESCAPE, ImGuiKey_Escape},
    {platform::KEY_KP_ENTER, ImGuiKey_KeyPadEnter},
    {'A', ImGuiKey_A},
    {'C', ImGuiKey_C},
    {'V', ImGuiKey_V},
    {'X', ImGuiKey_X},
    {'Y', ImGuiKey_Y},
    {'Z', ImGuiKey_Z},
}};

std::optional<ImGuiKey> toolkit_key(platform::Key k) {
  for (const auto& [key, imgui] : TOOLKIT_KEYS) {
    if (key == k) return imgui;
  }
  return std::nullopt;
}

// The modifier keys and the held modifier each one sets.
constexpr std::array<std::pair<platform::Key, bool platform::Mods::*>, 8> MODIFIER_KEYS{{
    {platform::KEY_LEFT_SHIFT, &platform::Mods::shift},
    {platform::KEY_RIGHT_SHIFT, &platform::Mods::shift},
    {platform::KEY_LEFT_CONTROL, &platform::Mods::ctrl},
    {platform::KEY_RIGHT_CONTROL, &platform::Mods::ctrl},
    {platform::KEY_LEFT_ALT, &platform::Mods::alt},
    {platform::KEY_RIGHT_ALT, &platform::Mods::alt},
    {platform::KEY_LEFT_SUPER, &platform::Mods::super},
    {platform::KEY_RIGHT_SUPER, &platform::Mods::super},
}};

bool is_modifier(platform::Key key) {
  return std::ranges::any_of(MODIFIER_KEYS, [&](const auto& m) { return m.first == key; });
}

// What a frame's shortcuts act on: a key pressed, or a clipboard command.
bool is_command(const platform::Event& e) {
  switch (e.kind) {
    case platform::Event::Kind::Keyboard:
      return e.key.down && !is_modifier(e.key.key);
    case platform::Event::Kind::Copy:
    case platform::Event::Kind::Cut:
    case platform::Event::Kind::Paste:
      return true;
    default:
      return false;
  }
}

// A modifier key itself changes the held modifiers.
void track_modifier(platform::Mods& held, platform::Key key, bool down) {
  for (const auto& [k, held_by] : MODIFIER_KEYS) {
    if (k == key) held.*held_by = down;
  }
}

void send_modifiers(ui::input::Queue& q, const platform::Mods& m, platform::Mods& sent) {
  if (m == sent) return;
  q.modifiers({m.shift, m.ctrl, m.alt, m.super});
  sent = m;
}

}  // namespace

void take_input(Toolkit& tk, platform::RawInput& raw, ui::input::Queue& queue, platform::Mods& held) {
  tk.presses.clear();
  tk.copy = tk.cut = false;
  tk.paste.reset();
  tk.close_requested = raw.close_requested;
  tk.close_cancelled = false;
  for (auto& p : raw.dropped) tk.dropped.push_back(std::move(p));
  raw.dropped.clear();
  platform::Mods sent = held;
  const float zoom = tk.zoom > 0 ? tk.zoom : 1.0f;
  for (const platform::Event& e : raw.events) {
    switch (e.kind) {
      case platform::Event::Kind::Keyboard: {
        const platform::KeyEvent& k = e.key;
        if (k.down) tk.presses.push_back(k);
        platform::Mods m = k.mods;
        track_modifier(m, k.key, k.down);
        held = m;
        send_modifiers(queue, m, sent);
        if (k.key == platform::KEY_TAB && m.ctrl) {
          // Ctrl+Tab switches tabs; the toolkit's own window switching stays off.
        } else if (k.repeat) {
          // A held key repeats in the toolkit as a release and a press.
          if (auto ik = toolkit_key(k.key)) {
            queue.key(*ik, false);
            queue.key(*ik, true);
          }
        } else if (auto ik = toolkit_key(k.key)) {
          queue.key(*ik, k.down);
        }
        break;
      }
      case platform::Event::Kind::Text: queue.events.emplace_back(ui::input::Text{e.text.codepoint}); break;
      case platform::Event::Kind::Pointer: queue.move(e.pointer.x / zoom, e.pointer.y / zoom); break;
      case platform::Event::Kind::Button:
        held = e.button.mods;
        send_modifiers(queue, held, sent);
        queue.button(e.button.button, e.button.down);
        break;
      case platform::Event::Kind::Wheel: queue.events.emplace_back(ui::input::Wheel{e.wheel.dy}); break;
      // The toolkit's text fields copy and cut on their own keys; pasted text is typed.
      case platform::Event::Kind::Copy:
      case platform::Event::Kind::Cut: {
        (e.kind == platform::Event::Kind::Copy ? tk.copy : tk.cut) = true;
        const ImGuiKey k = e.kind == platform::Event::Kind::Copy ? ImGuiKey_C : ImGuiKey_X;
        queue.modifiers({false, true, false, false});
        queue.tap(k);
        queue.modifiers({held.shift, held.ctrl, held.alt, held.super});
        break;
      }
      case platform::Event::Kind::Paste:
        tk.paste = e.paste;
        queue.type(e.paste.c_str());
        break;
    }
  }
}

std::vector<platform::Event> take_frame_events(std::deque<platform::Event>& waiting) {
  std::vector<platform::Event> out;
  bool command = false;
  std::optional<platform::Key> pressed;  // the key of the frame's command
  while (!waiting.empty()) {
    const platform::Event& e = waiting.front();
    if (is_command(e)) {
      const bool keyboard = e.kind == platform::Event::Kind::Keyboard;
      // A held key's repeats join its frame, as a frame acts on a key once:
      // a slow frame leaves no backlog of repeats to act on after the release.
      const bool repeat = keyboard && e.key.repeat && pressed == e.key.key;
      if (command && !repeat) break;
      if (!command && keyboard) pressed = e.key.key;
      command = true;
    }
    out.push_back(std::move(waiting.front()));
    waiting.pop_front();
  }
  return out;
}

}  // namespace app
