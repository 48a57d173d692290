#pragma once
// Workflow scripts: the text of a script as the ordered steps it drives the
// window with.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/platform.hpp"

namespace app::workflow {

// One key of the script language: its short name, its identifier and its
// code on this keyboard (none for keys an X keyboard does not have).
struct KeyName {
  std::string_view name;
  std::string_view ident;
  std::optional<platform::Key> code;
  bool shifted = false;  // typed with Shift on a US layout: sent as the base key with Shift
};
// The 145 keys, in the toolkit's order.
const std::vector<KeyName>& keys();

// Modifiers of a key step, as in the toolkit's modifier record.
struct KeyMods {
  bool alt = false, ctrl = false, shift = false, mac_cmd = false, command = false;
  bool operator==(const KeyMods&) const = default;
};

using Seconds = std::chrono::duration<double>;

namespace drag {
struct To {
  double x = 0, y = 0;  // mm on the design
  bool operator==(const To&) const = default;
};
struct By {
  float dx = 0, dy = 0;  // screen points
  bool operator==(const By&) const = default;
};
struct ToAngle {
  double degrees = 0;
  bool operator==(const ToAngle&) const = default;
};
}  // namespace drag

struct DragTo {
  using To = drag::To;
  using By = drag::By;
  using ToAngle = drag::ToAngle;
  std::variant<To, By, ToAngle> v;
  bool operator==(const DragTo&) const = default;
};

namespace check {
struct Angle { double degrees; bool operator==(const Angle&) const = default; };
struct Focused { std::string name; bool operator==(const Focused&) const = default; };
struct Objects { std::uint64_t count; bool operator==(const Objects&) const = default; };
struct ObjectsOver { std::uint64_t count; bool operator==(const ObjectsOver&) const = default; };
struct Selected { std::uint64_t count; bool operator==(const Selected&) const = default; };
struct StitchesOver { std::uint64_t count; bool operator==(const StitchesOver&) const = default; };
struct Shown { std::string name; bool operator==(const Shown&) const = default; };
struct Hidden { std::string name; bool operator==(const Hidden&) const = default; };
struct Contains { std::string text; bool operator==(const Contains&) const = default; };
struct Lacks { std::string text; bool operator==(const Lacks&) const = default; };
struct Value { std::string label, text; bool operator==(const Value&) const = default; };
struct Saved { bool saved; bool operator==(const Saved&) const = default; };
struct File { std::string path; bool operator==(const File&) const = default; };
struct Tool { std::string name; bool operator==(const Tool&) const = default; };
struct Toast { std::string text; bool operator==(const Toast&) const = default; };
struct Font { std::string name; bool operator==(const Font&) const = default; };
struct Tabs { std::uint64_t count; bool operator==(const Tabs&) const = default; };
struct Front { std::string name; bool operator==(const Front&) const = default; };
struct Menu { std::string title; bool operator==(const Menu&) const = default; };
struct Checked { std::string title; bool checked; bool operator==(const Checked&) const = default; };
struct Greyed { std::string title; bool operator==(const Greyed&) const = default; };
}  // namespace check

using Check = std::variant<check::Angle, check::Focused, check::Objects, check::ObjectsOver, check::Selected,
                           check::StitchesOver, check::Shown, check::Hidden, check::Contains, check::Lacks,
                           check::Value, check::Saved, check::File, check::Tool, check::Toast, check::Font,
                           check::Tabs, check::Front, check::Menu, check::Checked, check::Greyed>;

namespace step {
struct Click { std::string name; std::uint64_t occurrence = 1; bool twice = false; bool operator==(const Click&) const = default; };
struct Press { std::string name; bool operator==(const Press&) const = default; };
struct Key { KeyMods mods; std::size_t key = 0; bool operator==(const Key&) const = default; };  // index into keys()
struct Type { std::string text; bool operator==(const Type&) const = default; };
struct Set { std::string label, value; bool operator==(const Set&) const = default; };
struct ClickAt { double x = 0, y = 0; bool operator==(const ClickAt&) const = default; };
struct Drag { double x1 = 0, y1 = 0, x2 = 0, y2 = 0; bool operator==(const Drag&) const = default; };
struct DragControl { std::string name; DragTo to; bool hold = false; bool operator==(const DragControl&) const = default; };
struct Release { bool operator==(const Release&) const = default; };
struct Focus { std::string name; bool operator==(const Focus&) const = default; };
struct Drop { std::string path; bool operator==(const Drop&) const = default; };
struct OpenInFinder { std::vector<std::filesystem::path> paths; bool operator==(const OpenInFinder&) const = default; };
struct Answer { std::optional<std::filesystem::path> path; bool operator==(const Answer&) const = default; };
struct Menu { std::string title; bool operator==(const Menu&) const = default; };
struct CloseWindow { bool operator==(const CloseWindow&) const = default; };
struct Terminate { bool operator==(const Terminate&) const = default; };
struct Wait { std::string name; std::optional<Seconds> timeout; bool operator==(const Wait&) const = default; };
struct Hold { Seconds time{0}; bool operator==(const Hold&) const = default; };
struct WaitGone { std::string name; bool operator==(const WaitGone&) const = default; };
struct Expect { Check check; bool operator==(const Expect&) const = default; };
struct ExpectExit { bool operator==(const ExpectExit&) const = default; };
struct Screenshot { std::string path; bool operator==(const Screenshot&) const = default; };
}  // namespace step

using Step = std::variant<step::Click, step::Press, step::Key, step::Type, step::Set, step::ClickAt, step::Drag,
                          step::DragControl, step::Release, step::Focus, step::Drop, step::OpenInFinder,
                          step::Answer, step::Menu, step::CloseWindow, step::Terminate, step::Wait, step::Hold,
                          step::WaitGone, step::Expect, step::ExpectExit, step::Screenshot>;

// One step line of a script.
struct Entry {
  std::uint64_t line = 0;  // 1-based, blank and comment lines counted
  std::string text;        // the line without its comment, trimmed, before expansion
  Step step;
};

// The steps of a script, or one sentence beginning "line ".
std::expected<std::vector<Entry>, std::string> parse(std::string_view script);
// A word with its environment-variable references replaced.
std::string expand(std::string_view word);
// A coordinate pair "X,Y" in millimetres.
std::expected<std::pair<double, double>, std::string> mm(std::string_view pair);
// The words of one line, before expansion; none for a blank line.
std::vector<std::string> split_words(std::string_view line);

}  // namespace app::workflow
