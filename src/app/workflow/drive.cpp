// The workflow executor: one step's share of work per frame, run in the raw
// input hook before the toolkit sees the input.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "app/app.hpp"
#include "app/workflow/files.hpp"
#include "app/workflow/run.hpp"
#include "text/utf8.hpp"
#include "ui/access.hpp"

namespace app {
namespace {

namespace wf = workflow;
namespace step = workflow::step;
using wf::Point;
using wf::Seconds;

// Timing of the steps, from the start of the step.
constexpr Seconds APPEAR{10.0};        // a control (or the canvas) to appear, the pointer to get over it
constexpr Seconds WAIT_DEFAULT{10.0};  // "wait" without seconds
constexpr Seconds GONE{10.0};          // a control to go
constexpr Seconds RETRY{3.0};          // expectations and menu picks
constexpr Seconds WATCHDOG{20.0};      // any step
constexpr Seconds WATCHDOG_EXTRA{10.0};  // beyond a hold or a wait of its own
constexpr Seconds EXIT_AFTER_FAILURE{5.0};
constexpr double HOLD_REPAINT = 0.25;  // seconds between frames while a hold runs
constexpr double FAILED_REPAINT = 0.25;  // and after a failure, until the process ends
constexpr std::uint8_t SETTLE_SCREENSHOT = 4;  // frames after a screenshot step
constexpr std::uint8_t DRAG_MOVES = 8, DRAG_CONTROL_MOVES = 10;
// A hand's press lasts several frames: the button stays down this many frames
// before a single click lets go and before a drag starts moving, and a drag
// rests this many frames on its end point before it lets go.
constexpr std::uint8_t HELD_FRAMES = 6;
constexpr std::uint8_t POINTER_ATTEMPTS = 8;  // frames before a covered control fails
constexpr std::uint8_t SETTLING = 7;  // the phase of the settle frames
constexpr std::string_view CANVAS = "Design canvas";

// How the current screenshot step's picture was saved, once its pixels came.
thread_local std::shared_ptr<std::optional<std::expected<void, std::string>>> t_screenshot;

platform::Mods mods_of(const wf::KeyMods& m) {
  // On Linux Command is Ctrl.
  return {m.shift, m.ctrl || m.command || m.mac_cmd, m.alt, false};
}

std::string point_text(Point p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

Point centre(const wf::Control& c) {
  return c.rect ? Point{(c.rect->x0 + c.rect->x1) / 2, (c.rect->y0 + c.rect->y1) / 2} : Point{};
}

bool is_hold(const wf::Workflow& w) {
  return !w.finished && w.index < w.steps.size() && std::holds_alternative<step::Hold>(w.steps[w.index].step);
}

Seconds watchdog(const wf::Step& s) {
  if (const auto* h = std::get_if<step::Hold>(&s)) return h->time + WATCHDOG_EXTRA;
  if (const auto* w = std::get_if<step::Wait>(&s); w && w->timeout) return std::max(*w->timeout + WATCHDOG_EXTRA, WATCHDOG);
  return WATCHDOG;
}

bool text_editing() {
  const ImGuiContext& g = *GImGui;
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

std::optional<std::uint64_t> keyboard_focus() {
  const ImGuiContext& g = *GImGui;
  if (g.NavId != 0) return g.NavId;
  if (g.ActiveId != 0) return g.ActiveId;
  return std::nullopt;
}

// One frame of the current step.
struct Run {
  App& app;
  wf::Workflow& w;
  platform::RawInput& raw;
  std::vector<wf::Control> cs;
  Seconds elapsed;

  // Synthetic input, in window points for the window system.
  void move(Point p) {
    platform::Event e;
    e.kind = platform::Event::Kind::Pointer;
    e.pointer = {p.x * app.tk.zoom, p.y * app.tk.zoom};
    raw.events.push_back(e);
  }
  void button(bool down) {
    platform::Event e;
    e.kind = platform::Event::Kind::Button;
    e.button = {0, down, mods_of(w.modifiers)};
    raw.events.push_back(e);
  }
  void key(platform::Key k, bool down, const wf::KeyMods& m) { raw.push_key(k, mods_of(m), down); }
  void type(std::string_view t) {
    for (char32_t c : text::utf8::decode(t)) {
      platform::Event e;
      e.kind = platform::Event::Kind::Text;
      e.text.codepoint = static_cast<unsigned>(c);
      raw.events.push_back(e);
    }
  }
  bool under_pointer(const wf::Control& c) const {
    const auto ids = w.hovered();
    return std::ranges::find(ids, c.id) != ids.end();
  }
  std::string hovered_list() const {
    std::string out;
    const auto ids = w.hovered();
    for (const wf::Control& c : cs) {
      if (std::ranges::find(ids, c.id) != ids.end()) out += (out.empty() ? "" : ", ") + wf::quoted(wf::short_description(c));
    }
    return "[" + out + "]";
  }
  // Waits until `limit` has passed, then fails.
  void wait_or_fail(Seconds limit, const std::string& message) {
    if (elapsed >= limit) w.fail(message);
  }
  std::optional<wf::Control> named(std::string_view name) const {
    const std::string want = wf::plain(name);
    for (const wf::Control& c : cs) {
      if (c.name == want) return c;
    }
    return std::nullopt;
  }

  // Press and release at `pointer`; ends by passing, or in phase 3 when `then` is false.
  // A single click holds its press for some frames; a double click's presses are quick.
  void pointer_click(int clicks, bool then_pass = true) {
    if (w.phase < 2) {
      move(w.pointer);
      button(true);
      w.phase = 2;
      w.count = 1;
    } else if (w.phase == 2 && clicks == 1) {
      if (w.count < HELD_FRAMES) {
        ++w.count;
        return;
      }
      button(false);
      w.phase = 3;
    } else if (w.phase == 2) {
      button(false);
      if (w.count < clicks) {
        button(true);
        ++w.count;
      } else {
        w.phase = 3;
      }
    } else if (then_pass) {
      w.pass();
    }
  }

  // The pointer to `p`, remembered as the place the press goes: the toolkit's
  // report of what is under the pointer is about the last place moved to.
  void aim(Point p) {
    move(p);
    w.pointer = p;
  }

  // The pointer onto the control (its centre or a given point), then the click.
  // A control the pointer misses is scrolled into view and aimed at again
  // where it now is.
  void click_through(const wf::Control& c, std::optional<Point> at, int clicks, bool then_pass = true) {
    if (w.phase >= 2) return pointer_click(clicks, then_pass);
    const Point target = at.value_or(centre(c));
    if (w.phase == 0) {
      aim(target);
      w.phase = 1;
      w.count = 0;
      return;
    }
    if (under_pointer(c)) return pointer_click(clicks, then_pass);
    if (at) {
      aim(target);
      if (elapsed >= APPEAR) w.fail("something else stayed over " + wf::quoted(c.name) + " at " + point_text(target));
      return;
    }
    if (w.count >= POINTER_ATTEMPTS) {
      w.fail(wf::quoted(c.name) + " is on screen at " + point_text(target) + " but the pointer there is over " +
             hovered_list());
      return;
    }
    if (w.count == 0) ui::access::request(c.id, ui::access::Action::ScrollIntoView);
    aim(target);
    ++w.count;
  }

  Point screen(double x, double y) const {
    const ImVec2 p = app.screen_at({x, y});
    return {p.x, p.y};
  }

  void operator()(const step::Click& s) {
    if (w.phase == 2 || w.phase == 3) return pointer_click(s.twice ? 2 : 1);
    if (auto c = wf::find(cs, s.name, s.occurrence)) return click_through(*c, std::nullopt, s.twice ? 2 : 1);
    wait_or_fail(APPEAR, "no visible, enabled control named " + wf::quoted(s.name));
  }
  void operator()(const step::Press& s) {
    if (auto c = wf::find(cs, s.name)) {
      ui::access::request(c->id, ui::access::Action::Click);
      return w.pass();
    }
    wait_or_fail(APPEAR, "no control named " + wf::quoted(s.name) + " to press");
  }
  void operator()(const step::Focus& s) {
    if (auto c = wf::find(cs, s.name)) {
      ui::access::request(c->id, ui::access::Action::Focus);
      return w.pass();
    }
    wait_or_fail(APPEAR, "no control named " + wf::quoted(s.name) + " to focus");
  }
  void operator()(const step::Key& s) {
    const wf::KeyName& k = wf::keys()[s.key];
    if (!k.code) return w.fail("there is no " + std::string(k.name) + " key on this keyboard");
    wf::KeyMods m = s.mods;
    m.shift = m.shift || k.shifted;
    if (w.phase == 0) {
      w.modifiers = m;
      if (auto events = wf::clipboard_events(*k.code, m)) {
        for (auto& e : *events) raw.events.push_back(std::move(e));
      } else {
        key(*k.code, true, m);
      }
      w.phase = 3;
      return;
    }
    key(*k.code, false, {});
    w.modifiers = {};
    w.pass();
  }
  void operator()(const step::Type& s) {
    type(s.text);
    w.pass();
  }
  void operator()(const step::Set& s) {
    const auto field = wf::field_after(cs, s.label);
    if (!field) return wait_or_fail(APPEAR, "no field after a label " + wf::quoted(s.label));
    if (w.phase < 3) return click_through(*field, std::nullopt, 1, false);
    const wf::KeyMods command{false, false, false, true, true};
    switch (w.phase) {
      case 3:
        if (!text_editing()) {
          return wait_or_fail(APPEAR, "clicking the " + wf::quoted(s.label) + " field didn't start editing it");
        }
        key('A', true, command);
        w.phase = 4;
        return;
      case 4:
        key('A', false, {});
        w.phase = 5;
        return;
      case 5:
        type(s.value);
        w.phase = 6;
        return;
      default:
        if (field->role != wf::Role::MultilineTextInput) {
          key(platform::KEY_ENTER, true, {});
          key(platform::KEY_ENTER, false, {});
        }
        w.pass();
    }
  }
  void operator()(const step::ClickAt& s) {
    if (w.phase == 2 || w.phase == 3) return pointer_click(1);
    if (auto c = wf::find(cs, CANVAS)) return click_through(*c, screen(s.x, s.y), 1);
    wait_or_fail(APPEAR, "the canvas isn't showing");
  }
  void operator()(const step::Drag& s) {
    const auto canvas = wf::find(cs, CANVAS);
    if (!canvas) return wait_or_fail(APPEAR, "the canvas isn't showing");
    const Point a = screen(s.x1, s.y1), b = screen(s.x2, s.y2);
    switch (w.phase) {
      case 0:
        move(a);
        w.phase = 1;
        return;
      case 1:
        if (under_pointer(*canvas)) {
          move(a);
          button(true);
          w.phase = 2;
          w.count = 0;
          return;
        }
        move(a);
        if (elapsed >= APPEAR) w.fail("something else stayed over the canvas at " + point_text(a));
        return;
      case 2: {
        // Still, then the moves, then still on the end point.
        ++w.count;
        const int moved = std::clamp(w.count - HELD_FRAMES, 0, static_cast<int>(DRAG_MOVES));
        if (w.count > HELD_FRAMES + DRAG_MOVES + HELD_FRAMES) {
          button(false);
          w.phase = 3;
        } else if (moved > 0 && w.count <= HELD_FRAMES + DRAG_MOVES) {
          const float f = static_cast<float>(moved) / DRAG_MOVES;
          move({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
        }
        return;
      }
      default: w.pass();
    }
  }
  void operator()(const step::DragControl& s) {
    std::optional<wf::Control> c = w.phase < 2 ? wf::find(cs, s.name) : w.drag_control;
    if (!c) return wait_or_fail(APPEAR, "no control called " + wf::quoted(s.name) + " to drag");
    if (!c->rect) return w.fail(wf::quoted(c->name) + " has no place on screen");
    const Point start = centre(*c);
    if (w.phase == 0) {
      Point end = start;
      if (const auto* to = std::get_if<wf::DragTo::To>(&s.to.v)) {
        end = screen(to->x, to->y);
      } else if (const auto* by = std::get_if<wf::DragTo::By>(&s.to.v)) {
        end = {start.x + by->dx, start.y + by->dy};
      } else {
        const auto far = wf::find(cs, c->name + ", far end");
        if (!far || !far->rect) return w.fail(wf::quoted(c->name) + " has no far end to turn round");
        const Point f = centre(*far);
        const Point mid{(start.x + f.x) / 2, (start.y + f.y) / 2};
        const float r = std::hypot(start.x - mid.x, start.y - mid.y);
        const double t = std::get<wf::DragTo::ToAngle>(s.to.v).degrees * std::numbers::pi / 180;
        end = {mid.x + r * static_cast<float>(std::cos(t)), mid.y + r * static_cast<float>(std::sin(t))};
      }
      w.drag_target = end;
      w.drag_control = c;
      move(start);
      w.phase = 1;
      w.pointer = start;
      return;
    }
    if (w.phase == 1) {
      if (under_pointer(*c)) {
        move(start);
        button(true);
        w.phase = 2;
        w.count = 0;
        return;
      }
      move(start);
      if (elapsed >= APPEAR) w.fail("something else stayed over " + wf::quoted(c->name));
      return;
    }
    const Point end = w.drag_target.value_or(start);
    if (w.phase == 2) {
      // Still, then the moves, then (unless held) still on the end point before letting go.
      ++w.count;
      const int moved = w.count - HELD_FRAMES;
      if (moved <= 0) return;
      if (moved <= DRAG_CONTROL_MOVES) {
        const float f = static_cast<float>(moved) / DRAG_CONTROL_MOVES;
        move({w.pointer.x + (end.x - w.pointer.x) * f, w.pointer.y + (end.y - w.pointer.y) * f});
        if (moved < DRAG_CONTROL_MOVES) return;
        if (s.hold) {
          w.held = end;
          w.drag_control.reset();
          return w.pass("held");
        }
        return;
      }
      if (moved > DRAG_CONTROL_MOVES + HELD_FRAMES) {
        button(false);
        w.phase = 3;
      }
      return;
    }
    w.drag_control.reset();
    w.drag_target.reset();
    w.pass();
  }
  void operator()(const step::Release&) {
    if (!w.held) return w.fail("nothing is held down to release");
    move(*std::exchange(w.held, std::nullopt));
    button(false);
    w.pass();
  }
  void operator()(const step::Drop& s) {
    std::error_code ec;
    if (!std::filesystem::exists(s.path, ec)) return w.fail(s.path + " doesn't exist");
    raw.dropped.emplace_back(s.path);
    w.pass();
  }
  void operator()(const step::OpenInFinder& s) {
    std::error_code ec;
    const bool all = !s.paths.empty() && std::ranges::all_of(s.paths, [&](const auto& p) {
      return std::filesystem::exists(p, ec);
    });
    if (!all) {
      std::string list;
      for (const auto& p : s.paths) list += (list.empty() ? "" : ", ") + wf::quoted(p.string());
      return w.fail("open-in-finder needs files that exist: [" + list + "]");
    }
    if (auto r = platform::send_open_documents(s.paths); !r) {
      return w.fail("the files couldn't be handed to the window: " + r.error());
    }
    w.pass();
  }
  void operator()(const step::Answer& s) {
    wf::queue_answer(s.path);
    w.pass();
  }
  void operator()(const step::Menu& s) {
    // The in-window menu model stands in for a native menu bar.
    auto picked = menu::pick_menu_item(app.menu_model(), s.title);
    if (picked) return w.pass();
    wait_or_fail(RETRY, picked.error());
  }
  void operator()(const step::CloseWindow&) {
    if (auto r = platform::close_button(); !r) return w.fail(r.error());
    w.pass();
  }
  void operator()(const step::Terminate&) {
    w.pass();
    platform::terminate();
  }
  void operator()(const step::Wait& s) {
    if (wf::find(cs, s.name) || named(s.name)) return w.pass();
    wait_or_fail(s.timeout.value_or(WAIT_DEFAULT), wf::quoted(s.name) + " never appeared");
  }
  void operator()(const step::Hold& s) {
    if (elapsed >= s.time) w.pass();
  }
  void operator()(const step::WaitGone& s) {
    if (!wf::find(cs, s.name) && !named(s.name)) return w.pass();
    wait_or_fail(GONE, wf::quoted(s.name) + " was still there after " +
                           std::to_string(static_cast<int>(GONE.count())) + " s");
  }
  void operator()(const step::Expect& s) {
    const wf::Verdict v = app.check(s.check, cs, keyboard_focus());
    if (v.passed) return w.pass(v.text);
    wait_or_fail(RETRY, v.text);
  }
  void operator()(const step::ExpectExit&) {
    w.expect_exit = true;
    w.pass();
  }
  // Passes once the picture is saved; a save that fails fails the step.
  void operator()(const step::Screenshot& s) {
    if (!w.screenshot) return settle_after_screenshot();
    if (w.phase == 0) {
      auto saved = std::make_shared<std::optional<std::expected<void, std::string>>>();
      t_screenshot = saved;
      w.screenshot([path = s.path, saved](const imageio::Image& image) { *saved = wf::write_png(image, path); });
      w.phase = 1;
      return;
    }
    if (!t_screenshot || !*t_screenshot) return;  // the pixels come on a later frame; the watchdog bounds the wait
    const std::expected<void, std::string> saved = std::move(**t_screenshot);
    t_screenshot.reset();
    if (!saved) return w.fail("couldn't save the screenshot to " + s.path + ": " + saved.error());
    settle_after_screenshot();
  }
  void settle_after_screenshot() {
    w.pass();
    w.count = SETTLE_SCREENSHOT;
  }
};

}  // namespace

std::optional<std::vector<platform::Event>> workflow::clipboard_events(platform::Key key, const workflow::KeyMods& m) {
  if (!m.command || m.alt || m.shift) return std::nullopt;
  platform::Event e;
  if (key == 'C') {
    e.kind = platform::Event::Kind::Copy;
  } else if (key == 'X') {
    e.kind = platform::Event::Kind::Cut;
  } else if (key == 'V') {
    auto text = platform::clipboard_text();
    if (!text) return std::vector<platform::Event>{};
    std::string clean;
    for (std::size_t i = 0; i < text->size(); ++i) {
      if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
      clean += (*text)[i];
    }
    e.kind = platform::Event::Kind::Paste;
    e.paste = std::move(clean);
  } else {
    return std::nullopt;
  }
  return std::vector<platform::Event>{std::move(e)};
}

void App::drive(workflow::Workflow& w, platform::RawInput& raw) {
  // Real input is dropped except during a hold; clipboard events stay.
  if (!is_hold(w)) {
    std::erase_if(raw.events, [](const platform::Event& e) {
      using K = platform::Event::Kind;
      return e.kind != K::Copy && e.kind != K::Cut && e.kind != K::Paste;
    });
  }
  const workflow::Instant now = w.now();
  // 2-3. After a failure only the screenshot's arrival, or its time-out, ends the run.
  if (w.finished_at) {
    if (now - *w.finished_at > EXIT_AFTER_FAILURE) return w.end_process(1);
    // Frames keep coming while the failure screenshot is awaited.
    tk.request_repaint(FAILED_REPAINT);
    return;
  }
  if (w.finished) return;
  tk.request_repaint();
  // A file dialog found no answer.
  if (wf::take_unanswered()) return w.fail("a file dialog opened with no `answer` queued for it");
  // Settle frames after a pass.
  if (w.phase == SETTLING) {
    if (w.count <= 1) {
      w.phase = 0;
    } else {
      --w.count;
    }
    return;
  }
  // The end of the script.
  if (w.index >= w.steps.size()) {
    w.log.emplace_back();
    w.write_report("PASSED");
    w.finished = true;
    return w.end_process(0);
  }
  // The watchdog.
  const Seconds elapsed = now - w.step_started;
  const wf::Step& s = w.steps[w.index].step;
  if (elapsed > watchdog(s)) {
    return w.fail("the step was still going after " + std::to_string(static_cast<long long>(elapsed.count())) + " s");
  }
  // The step.
  Run run{*this, w, raw, w.controls(), elapsed};
  std::visit(run, s);
  // A running hold asks for frames less often.
  if (is_hold(w)) tk.repaint_after = HOLD_REPAINT;
}

}  // namespace app
