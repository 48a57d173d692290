/*
 * Turns script names into controls of a captured frame and controls into text for messages. A name
 * from a script goes through plain() and is then compared with the control names as they are
 * stored, so both sides must be in that same form to match. find() picks a control by its own
 * name, while field_after() starts from a label and relies on the order of the list. Nothing is
 * kept between calls, and the lookups return copies, so a result outlives the list it came from.
 */
#include "app/workflow/controls.hpp"

#include <algorithm>
#include <cstdio>

#include "text/utf8.hpp"

namespace app::workflow {
namespace {

// Icon-font glyphs live in the private-use area.
constexpr char32_t PRIVATE_FIRST = 0xE000, PRIVATE_LAST = 0xF8FF;
// A control smaller than this on either side is not on screen.
constexpr float MIN_SIDE = 0.5f;

bool is_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view role_name(Role r) {
  switch (r) {
    case Role::Unknown: return "Unknown";
    case Role::Button: return "Button";
    case Role::CheckBox: return "CheckBox";
    case Role::RadioButton: return "RadioButton";
    case Role::Label: return "Label";
    case Role::ComboBox: return "ComboBox";
    case Role::TextInput: return "TextInput";
    case Role::MultilineTextInput: return "MultilineTextInput";
    case Role::SearchInput: return "SearchInput";
    case Role::Slider: return "Slider";
    case Role::SpinButton: return "SpinButton";
    case Role::ProgressIndicator: return "ProgressIndicator";
    case Role::ColorWell: return "ColorWell";
    case Role::Menu: return "Menu";
    case Role::MenuItem: return "MenuItem";
    case Role::Dialog: return "Dialog";
    case Role::Canvas: return "Canvas";
    case Role::Window: return "Window";
  }
  return "Unknown";
}

// Sliders and spin buttons count too, so field_after() can return them to the Set step, which
// clicks the field and types the value.
bool text_entry(Role r) {
  return r == Role::TextInput || r == Role::MultilineTextInput || r == Role::SearchInput || r == Role::Slider ||
         r == Role::SpinButton;
}

bool Control::visible_enabled() const {
  return rect && rect->x1 - rect->x0 > MIN_SIDE && rect->y1 - rect->y0 > MIN_SIDE && !disabled;
}

std::string plain(std::string_view text) {
  // Walks the bytes: labels are rebuilt several times a frame, so no decoded copy.
  std::string out;
  if (text.size() > out.capacity()) out.reserve(text.size());
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // the common case, without decoding
      if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) {
        // Only noted here and written before the next visible character, so leading and trailing
        // white space vanish: "  Save \t As " becomes "Save As".
        gap = !out.empty();
      } else {
        if (gap) out += ' ';
        gap = false;
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t n = text::utf8::sequence_length(text, i);
    if (n == 0) {
      if (gap) out += ' ';
      gap = false;
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no sequence
      // Moves one byte only, so decoding picks up again at the next byte and each bad byte gets
      // its own mark.
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    // Strips the length bits from the lead byte; the loop then adds six bits per following byte.
    // For C2 A0: 2 shifted left by 6 is 0x80, and 0x20 makes it U+00A0, a space.
    char32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1Fu) : n == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    // Leaves gap as it was, so an icon between two spaces still yields one space, and an icon
    // inside a word yields none.
    if (c >= PRIVATE_FIRST && c <= PRIVATE_LAST) {
      i += n;
      continue;
    }
    if (is_space(c)) {
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::optional<Control> find(const std::vector<Control>& controls, std::string_view name, std::uint64_t n) {
  const std::string want = plain(name);
  std::vector<const Control*> found;
  for (const Control& c : controls) {
    if (c.visible_enabled() && c.name == want) found.push_back(&c);
  }
  // Prefixes count only when no exact match is usable, so "Save" never competes with "Save As"
  // while both are showing.
  if (found.empty()) {
    for (const Control& c : controls) {
      if (c.visible_enabled() && c.name.starts_with(want)) found.push_back(&c);
    }
  }
  if (found.empty()) return std::nullopt;
  // Matches on lower layers are dropped before counting: with layers 0, 0 and 1, only the last
  // remains and n = 2 finds nothing.
  const std::uint8_t top = (*std::ranges::max_element(found, {}, &Control::layer))->layer;
  std::erase_if(found, [&](const Control* c) { return c->layer != top; });
  // A label sharing its text with a button would otherwise take up a number in the count.
  if (std::ranges::any_of(found, &Control::clickable)) std::erase_if(found, [](const Control* c) { return !c->clickable; });
  if (n == 0 || n > found.size()) return std::nullopt;
  return *found[n - 1];
}

std::optional<Control> field_after(const std::vector<Control>& controls, std::string_view label) {
  const std::string want = plain(label);
  // The first exact match settles the place, visible or not; later duplicates are not tried.
  const auto at = std::ranges::find_if(controls, [&](const Control& c) { return c.name == want; });
  if (at == controls.end()) return std::nullopt;
  // Starts at the match itself, so a field that carries the name is its own answer.
  for (auto it = at; it != controls.end(); ++it) {
    if (text_entry(it->role) && it->rect) return *it;
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and get escaped as control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string short_description(const Control& c) { return std::string(role_name(c.role)) + " " + quoted(c.name); }

std::string long_description(const Control& c) {
  std::string s = short_description(c);
  if (c.toggled == 1) s += " (on)";
  if (c.toggled == 0) s += " (off)";
  return s;
}

}  // namespace app::workflow
