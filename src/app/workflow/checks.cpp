// Expectations: one check of a workflow against the application and the
// controls of the last frame.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/workflow/run.hpp"
#include "ui/editors.hpp"

namespace app {
namespace {

namespace wf = workflow;
namespace check = workflow::check;

// An angle check passes within this many degrees.
constexpr double ANGLE_TOLERANCE = 0.5;
// A value check's numbers agree within this.
constexpr double VALUE_TOLERANCE = 1e-6;

// The note carries what was measured, such as a count or an angle, for a check that passes by more
// than plain equality.
wf::Verdict pass(std::string note = {}) { return {true, std::move(note)}; }
wf::Verdict fail(std::string message) { return {false, std::move(message)}; }

std::string one_decimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The shortest decimal text that reads back as the number (12.5, 3, 0.1).
std::string shortest(double v) {
  char buf[64];
  // Seventeen significant digits are enough to restore any finite double, so the loop needs no
  // more. For 12.5 one digit reads back as 10 and two as 12; three give "12.5" and stop it.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::optional<double> number(std::string_view text) {
  // strtod needs a terminated string, which a view doesn't promise. The whole text has to be
  // consumed: "12 mm" stops early and gives nothing, as do empty text, "inf" and "nan".
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// App::check indexes this list by the active tool's number, so the order must follow the tool
// enum, and a new tool needs its name at the matching place.
constexpr std::string_view TOOL_NAMES[] = {"Select", "Points", "Stitches", "Run",     "Satin", "Fill",
                                            "Shape",  "Text",   "Angle",    "Measure", "Pan"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only ASCII letters change; the bytes of other UTF-8 characters fall outside this range and
    // pass through intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool on_screen(const std::vector<wf::Control>& cs, std::string_view name) {
  // The wanted name goes through plain() just as control_of did for the captured names and values,
  // so both sides compare in the same form. The whole text must match, unlike in holding().
  const std::string want = wf::plain(name);
  for (const wf::Control& c : cs) {
    if (c.name == want || (c.value && *c.value == want)) return true;
  }
  return false;
}

// The first control whose name or value holds the text.
const wf::Control* holding(const std::vector<wf::Control>& cs, std::string_view text) {
  const std::string want = wf::plain(text);
  for (const wf::Control& c : cs) {
    if (c.name.find(want) != std::string::npos || (c.value && c.value->find(want) != std::string::npos)) return &c;
  }
  return nullptr;
}

std::string displayed(const wf::Control& c) {
  // The number is preferred to the field's text, so the message shows its shortest form: 12.5 even
  // if the field reads 12.50.
  if (c.numeric) return shortest(*c.numeric);
  return c.value.value_or("");
}

std::string no_item(std::string_view title) { return "the menu bar has no " + wf::quoted(title); }

}  // namespace

workflow::Verdict App::check(const workflow::Check& which, const std::vector<workflow::Control>& cs,
                             std::optional<std::uint64_t> focus) {

  // Each kind of check has one branch, chosen at compile time from the variant's alternative. A
  // branch either passes or fails with a sentence that says what was found, so that a failed
  // workflow can be understood without running it again.
  return std::visit(
      [&](const auto& c) -> wf::Verdict {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, check::Angle>) {
          // The first selected object answers for the whole selection. A selected id that is no
          // longer in the design gives null and the same failure as an empty selection.
          const design::EmbObject* o = selection.empty() ? nullptr : design.find(selection.front());
          if (!o) return fail("nothing is selected");
          const double actual = o->params.angle;
          const double d = ui::widgets::normalise_angle(actual - c.degrees);
          // The limit is inclusive and applies in both directions: a difference of 0.5 or -0.5
          // passes, 0.6 fails.
          if (std::abs(d) <= ANGLE_TOLERANCE) return pass(one_decimal(actual) + "\u00b0");
          return fail("the stitch direction is " + one_decimal(actual) + "\u00b0, not " + shortest(c.degrees) + "\u00b0");
        } else if constexpr (std::is_same_v<T, check::Focused>) {
          const wf::Control* owner = nullptr;
          for (const wf::Control& k : cs) {
            // Without a focus, or with a focused id that is not among the captured controls, no
            // owner is found and the check fails as if nothing had the keyboard.
            if (focus && k.id == *focus) {
              owner = &k;
              break;
            }
          }
          if (!owner) return fail("nothing has the keyboard (wanted " + wf::quoted(c.name) + ")");
          if (owner->name == wf::plain(c.name)) return pass();
          return fail(wf::quoted(owner->name) + " has the keyboard, not " + wf::quoted(c.name));
        } else if constexpr (std::is_same_v<T, check::Objects>) {
          const std::size_t n = design.objects.size();
          if (n == c.count) return pass();
          return fail(std::to_string(n) + " objects, not " + std::to_string(c.count));
        } else if constexpr (std::is_same_v<T, check::ObjectsOver>) {
          const std::size_t n = design.objects.size();
          // Strictly more is needed: 5 objects are not over 5.
          if (n > c.count) return pass(std::to_string(n));
          return fail(std::to_string(n) + " objects, not over " + std::to_string(c.count));
        } else if constexpr (std::is_same_v<T, check::Selected>) {
          if (selection.size() == c.count) return pass();
          return fail(std::to_string(selection.size()) + " selected, not " + std::to_string(c.count));
        } else if constexpr (std::is_same_v<T, check::StitchesOver>) {
          // rebuild() runs before pattern is read, so the count is taken from what it leaves there
          // and not from an earlier state of the design.
          rebuild();
          std::uint64_t n = 0;
          // The comparison adds 1 or 0, so entries with any other command are left out of the
          // count.
          for (const auto& s : pattern.stitches) n += s.cmd == stitch::Cmd::Stitch;
          if (n > c.count) return pass(std::to_string(n));
          return fail(std::to_string(n) + " stitches, not over " + std::to_string(c.count));
        } else if constexpr (std::is_same_v<T, check::Shown>) {
          if (on_screen(cs, c.name)) return pass();
          return fail(wf::quoted(c.name) + " isn't on screen");
        } else if constexpr (std::is_same_v<T, check::Hidden>) {
          if (!on_screen(cs, c.name)) return pass();
          return fail(wf::quoted(c.name) + " is still on screen");
        } else if constexpr (std::is_same_v<T, check::Contains>) {
          if (holding(cs, c.text)) return pass();
          return fail("no text on screen contains " + wf::quoted(c.text));
        } else if constexpr (std::is_same_v<T, check::Lacks>) {
          // The message names the control found, which may not itself contain the text, because
          // holding() also searches values.
          if (const wf::Control* k = holding(cs, c.text)) return fail(wf::quoted(k->name) + " is on screen");
          return pass();
        } else if constexpr (std::is_same_v<T, check::Value>) {
          const auto field = wf::field_after(cs, c.label);
          if (!field) return fail("no field after " + wf::quoted(c.label));
          const std::string shown = displayed(*field);
          const auto want = number(c.text);
          // Numbers are compared when the field has one and the wanted text reads as one, so
          // "12.50" matches 12.5. Otherwise the displayed text must be equal after plain().
          const bool same = field->numeric && want ? std::abs(*field->numeric - *want) < VALUE_TOLERANCE
                                                   : wf::plain(shown) == wf::plain(c.text);
          if (same) return pass(shown);
          return fail("the field after " + wf::quoted(c.label) + " holds " + wf::quoted(shown) + ", not " + wf::quoted(c.text));
        } else if constexpr (std::is_same_v<T, check::Saved>) {
          // The two flags have opposite senses, so they must differ to pass: a wanted saved of
          // true needs unsaved to be false.
          if (unsaved != c.saved) return pass();
          return fail(c.saved ? "the design has unsaved changes" : "the design has no unsaved changes");
        } else if constexpr (std::is_same_v<T, check::File>) {
          std::error_code ec;
          // The error_code form reports a missing file without throwing. On an error the size is
          // meaningless, so ec is tested first; an empty file counts as not written.
          const auto size = std::filesystem::file_size(c.path, ec);
          if (!ec && size > 0) return pass(std::to_string(size) + " bytes");
          return fail(c.path + " wasn't written");
        } else if constexpr (std::is_same_v<T, check::Tool>) {
          const std::string active = lower(TOOL_NAMES[static_cast<std::size_t>(tool)]);
          if (active == lower(c.name)) return pass();
          return fail("the " + active + " tool is active");
        } else if constexpr (std::is_same_v<T, check::Toast>) {
          std::string list;
          for (const Toast& t : toasts) {
            if (t.text.find(c.text) != std::string::npos) return pass();
            // The texts passed over are collected for the failure message, which then shows what
            // was on display instead.
            list += (list.empty() ? "" : ", ") + wf::quoted(t.text);
          }
          return fail("no message saying " + wf::quoted(c.text) + "; showing: [" + list + "]");
        } else if constexpr (std::is_same_v<T, check::Font>) {
          const std::string font = selected_font();
          if (font == c.name) return pass();
          return fail("the selected lettering uses " + wf::quoted(font));
        } else if constexpr (std::is_same_v<T, check::Tabs>) {
          if (tab_count() == c.count) return pass();
          return fail(std::to_string(tab_count()) + " designs are open, not " + std::to_string(c.count));
        } else if constexpr (std::is_same_v<T, check::Front>) {
          const std::string label = tab_name();
          if (label == c.name) return pass();
          return fail(wf::quoted(label) + " is in front, not " + wf::quoted(c.name));
        } else if constexpr (std::is_same_v<T, check::Menu>) {
          // Menu, Checked and Greyed answer from the in-window menu model.
          if (menu::menu_item_enabled(menu_model(), c.title)) return pass();
          // Reached only when the menu has no such item. The test above asks whether there is an
          // answer and not what it is, so a greyed item passes too.
          return fail(no_item(c.title));
        } else if constexpr (std::is_same_v<T, check::Checked>) {
          const auto ticked = menu::menu_item(menu_model(), c.title);
          if (!ticked) return fail(no_item(c.title));
          // An empty optional meant no such item, handled above; the value inside it is the tick
          // itself.
          if (*ticked == c.checked) return pass();
          return fail(wf::quoted(c.title) + " is " + (*ticked ? "ticked" : "not ticked"));
        } else {
          // This last branch takes whatever is left, so the assertion makes a newly added kind of
          // check fail to compile until it has a branch of its own.
          static_assert(std::is_same_v<T, check::Greyed>);
          const auto enabled = menu::menu_item_enabled(menu_model(), c.title);
          if (!enabled) return fail(no_item(c.title));
          if (!*enabled) return pass();
          return fail(wf::quoted(c.title) + " can be chosen");
        }
      },
      which);
}

std::string App::selected_font() {
  // As in the angle check, only the first selected object counts. With no selection, an object
  // that isn't text, or lettering with no font set, the answer is the built-in sans.
  const design::EmbObject* o = selection.empty() ? nullptr : design.find(selection.front());
  const auto* text = o ? std::get_if<design::Text>(&o->shape.v) : nullptr;
  if (!text || !text->lettering.font) return std::string(lettering::BUILTIN_SANS);
  const std::string& name = *text->lettering.font;
  if (!name.starts_with(lettering::STITCH_FONT_PREFIX)) return name;
  // Stitch fonts are stored as a prefix and a key. The key is looked up to give the font's own
  // name; if no such font is found, the stored text is returned with its prefix.
  if (const auto* f = fonts.stitch_font(name.substr(lettering::STITCH_FONT_PREFIX.size()))) return f->name;
  return name;
}

}  // namespace app
