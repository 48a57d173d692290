// The window system's events split into frames: one shortcut press per frame,
// in the order pressed.
#include "app/input.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/harness.hpp"

namespace {

using app::platform::Event;
using app::platform::Key;
using app::platform::Mods;
using app::platform::RawInput;

constexpr Mods CTRL{false, true, false, false};

// Each event as one letter: a key press is its key, a release its key in
// lower case, a modifier key "^" or "v", a pointer move "m", text "t", a copy "c".
std::string letters(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Kind::Keyboard:
        if (e.key.key == app::platform::KEY_LEFT_CONTROL) {
          out += e.key.down ? '^' : 'v';
        } else {
          out += static_cast<char>(e.key.down ? e.key.key : e.key.key - 'A' + 'a');
        }
        break;
      case Event::Kind::Pointer:
        out += 'm';
        break;
      case Event::Kind::Text:
        out += 't';
        break;
      case Event::Kind::Copy:
        out += 'c';
        break;
      default:
        out += '?';
        break;
    }
  }
  return out;
}

Event of(Event::Kind kind) {
  Event e;
  e.kind = kind;
  return e;
}

Event repeat(Key k) {
  Event e = of(Event::Kind::Keyboard);
  e.key.key = k;
  e.key.down = true;
  e.key.repeat = true;
  return e;
}

std::vector<std::string> frames(std::deque<Event> waiting) {
  std::vector<std::string> out;
  while (!waiting.empty()) out.push_back(letters(app::take_frame_events(waiting)));
  return out;
}

TEST(FrameEvents, OnePressPerFrameInOrder) {
  RawInput burst;  // Ctrl+A, Ctrl+D, Ctrl+S typed while one frame was drawn
  for (Key k : {'A', 'D', 'S'}) {
    burst.push_key(app::platform::KEY_LEFT_CONTROL, CTRL, true);
    burst.press(k, CTRL);
    burst.release(k, CTRL);
    burst.push_key(app::platform::KEY_LEFT_CONTROL, {}, false);
  }
  burst.events.push_back(of(Event::Kind::Pointer));
  EXPECT_EQ(frames({burst.events.begin(), burst.events.end()}), (std::vector<std::string>{"^Aav^", "Ddv^", "Ssvm"}));

  // Typing: a press, its text and its release travel together; a copy is a
  // command of its own; moves and modifiers alone are one frame.
  RawInput typed;
  typed.press('H');
  typed.events.push_back(of(Event::Kind::Text));
  typed.release('H');
  typed.events.push_back(of(Event::Kind::Copy));
  typed.events.push_back(of(Event::Kind::Pointer));
  typed.press('I');
  EXPECT_EQ(frames({typed.events.begin(), typed.events.end()}), (std::vector<std::string>{"Hth", "cm", "I"}));
  // A held key's repeats join its frame; another key's press does not.
  RawInput held;
  held.press('R');
  for (int i = 0; i < 3; ++i) held.events.push_back(repeat('R'));
  held.press('L');
  held.events.push_back(repeat('L'));
  held.events.push_back(repeat('R'));
  held.release('R');
  EXPECT_EQ(frames({held.events.begin(), held.events.end()}), (std::vector<std::string>{"RRRR", "LL", "Rr"}));
  RawInput quiet;
  quiet.events = {of(Event::Kind::Pointer), of(Event::Kind::Pointer)};
  quiet.push_key(app::platform::KEY_LEFT_CONTROL, CTRL, true);
  EXPECT_EQ(frames({quiet.events.begin(), quiet.events.end()}), (std::vector<std::string>{"mm^"}));
}

// Select all, then duplicate twice (each copy duplicating the copy selected
// before it), arriving in one burst: taken a frame at a time, every press
// acts, where one frame would act on the first alone.
TEST(FrameEvents, ABurstOfShortcutsActsOnEveryPress) {
  apptest::Harness h(1600, 1000, apptest::setup_done);
  app::App& a = *h.app;
  a.design.add(design::Shape{design::Path{design::geometry::corners({{0, 0}, {10, 0}}), false}},
               design::params::Style::Run, 0);
  h.frame();
  RawInput burst;
  for (Key k : {'A', 'D', 'D'}) {
    burst.press(k, CTRL);
    burst.release(k, CTRL);
  }
  std::deque<Event> waiting(burst.events.begin(), burst.events.end());
  while (!waiting.empty()) {
    RawInput raw;
    raw.events = app::take_frame_events(waiting);
    h.frame(raw);
  }
  h.settle();
  EXPECT_EQ(a.design.objects.size(), 3u);
}

}  // namespace
