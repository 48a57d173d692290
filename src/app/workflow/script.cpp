/*
 * Turns the text of a workflow script into typed steps, refusing a malformed line before anything
 * runs. parse cuts the text into lines, drops comments, splits a line into words and only then
 * expands variables, so a value with spaces stays one word. build picks the step by the first word
 * and leaves "expect" lines to check_of. Errors travel back as strings that begin with the line
 * number, and the first one ends the parse without any entries. The key table behind keys() is
 * built once, and a parsed key step refers to it by row.
 */
#include "app/workflow/script.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/utf8.hpp"

namespace app::workflow {
namespace {

// Key codes of the window system for the keys that are not characters.
constexpr platform::Key F1 = 290, CAPS_LOCK = 280, SCROLL_LOCK = 281, NUM_LOCK = 282, PRINT_SCREEN = 283,
                        PAUSE = 284, MENU = 348, LAST_F = 314;  // F25

// A row holds two accepted spellings, the key code and, for some, a mark that Shift is part of the
// key: Colon is the ';' key with the mark set. A row with no code still lets the script name the
// key, so the name parses. key_combination takes the first row that matches, so a spelling added
// twice would reach only the earlier row.
std::vector<KeyName> make_keys() {
  using std::nullopt;
  std::vector<KeyName> k{
      {"Down", "ArrowDown", platform::KEY_DOWN},
      {"Left", "ArrowLeft", platform::KEY_LEFT},
      {"Right", "ArrowRight", platform::KEY_RIGHT},
      {"Up", "ArrowUp", platform::KEY_UP},
      {"Escape", "Escape", platform::KEY_ESCAPE},
      {"Tab", "Tab", platform::KEY_TAB},
      {"Backspace", "Backspace", platform::KEY_BACKSPACE},
      {"Enter", "Enter", platform::KEY_ENTER},
      {"Space", "Space", platform::KEY_SPACE},
      {"Insert", "Insert", platform::KEY_INSERT},
      {"Delete", "Delete", platform::KEY_DELETE},
      {"Home", "Home", platform::KEY_HOME},
      {"End", "End", platform::KEY_END},
      {"PageUp", "PageUp", platform::KEY_PAGE_UP},
      {"PageDown", "PageDown", platform::KEY_PAGE_DOWN},
      {"Copy", "Copy", nullopt},
      {"Cut", "Cut", nullopt},
      {"Paste", "Paste", nullopt},
      {"Colon", "Colon", ';', true},
      {"Comma", "Comma", ','},
      {"Backslash", "Backslash", '\\'},
      {"Slash", "Slash", '/'},
      {"Pipe", "Pipe", '\\', true},
      {"Questionmark", "Questionmark", '/', true},
      {"Exclamationmark", "Exclamationmark", '1', true},
      {"OpenBracket", "OpenBracket", '['},
      {"CloseBracket", "CloseBracket", ']'},
      {"OpenCurlyBracket", "OpenCurlyBracket", '[', true},
      {"CloseCurlyBracket", "CloseCurlyBracket", ']', true},
      {"Backtick", "Backtick", '`'},
      {"Minus", "Minus", platform::KEY_MINUS},
      {"Period", "Period", '.'},
      {"Plus", "Plus", platform::KEY_EQUAL, true},
      {"Equals", "Equals", platform::KEY_EQUAL},
      {"Semicolon", "Semicolon", ';'},
      {"Quote", "Quote", '\''},
  };
  static const char* const DIGITS[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const NUMS[] = {"Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9"};
  // Both "7" and "Num7" lead to the code '0' + 7, the character '7'.
  for (int d = 0; d < 10; ++d) k.push_back({DIGITS[d], NUMS[d], '0' + d});
  static const char* const LETTERS[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  for (int c = 0; c < 26; ++c) k.push_back({LETTERS[c], LETTERS[c], 'A' + c});
  static const char* const FS[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",
                                   "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18",
                                   "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27",
                                   "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35"};
  // The codes run on from F1 = 290, so F25 gets 290 + 24 = 314, which is LAST_F. F26 would be 315
  // and is stored without a code.
  for (int f = 0; f < 35; ++f) {
    const platform::Key code = F1 + f;
    k.push_back({FS[f], FS[f], code <= LAST_F ? std::optional<platform::Key>(code) : nullopt});
  }
  for (const char* n : {"BrowserBack", "BrowserForward", "BrowserRefresh", "BrowserSearch", "BrowserHome",
                        "BrowserFavorites", "BrowserStop", "MediaPlayPause", "MediaTrackNext", "MediaTrackPrevious",
                        "MediaStop", "AudioVolumeMute", "AudioVolumeDown", "AudioVolumeUp", "LaunchMail",
                        "LaunchApp1", "LaunchApp2"}) {
    k.push_back({n, n, nullopt});
  }
  // These rows make a modifier the key itself, as in "key ShiftLeft". The prefixes before a '+'
  // are other words, such as "shift", and are matched in key_combination.
  const std::pair<const char*, platform::Key> mods[] = {
      {"ShiftLeft", platform::KEY_LEFT_SHIFT},     {"ShiftRight", platform::KEY_RIGHT_SHIFT},
      {"ControlLeft", platform::KEY_LEFT_CONTROL}, {"ControlRight", platform::KEY_RIGHT_CONTROL},
      {"AltLeft", platform::KEY_LEFT_ALT},         {"AltRight", platform::KEY_RIGHT_ALT},
      {"SuperLeft", platform::KEY_LEFT_SUPER},     {"SuperRight", platform::KEY_RIGHT_SUPER}};
  for (const auto& [n, code] : mods) k.push_back({n, n, code});
  k.push_back({"IntlBackslash", "IntlBackslash", nullopt});
  k.push_back({"CapsLock", "CapsLock", CAPS_LOCK});
  k.push_back({"NumLock", "NumLock", NUM_LOCK});
  k.push_back({"ScrollLock", "ScrollLock", SCROLL_LOCK});
  k.push_back({"PrintScreen", "PrintScreen", PRINT_SCREEN});
  k.push_back({"Pause", "Pause", PAUSE});
  k.push_back({"Menu", "Menu", MENU});
  for (const char* n : {"Fn", "Eject", "Help", "Power", "Sleep", "Clear"}) k.push_back({n, n, nullopt});
  return k;
}

// The length test comes first because the loop indexes both strings by the length of a. The casts
// matter as well: tolower is undefined for a negative char.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Unicode white space as UTF-8: the ASCII spaces, NEL, NBSP and the spaces of
// the U+2000 block, line and paragraph separators, and the ideographic space.
std::size_t white_len(std::string_view s, std::size_t i) {
  // Gives the byte length of the white-space character at i, or 0 if there is none; i must lie
  // inside s. The unsigned copy is needed because a plain char may be negative and would never
  // equal 0xC2.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (d == 0x85 || d == 0xA0) return 2;
  }
  if (c == 0xE1 && s.substr(i, 3) == "\xE1\x9A\x80") return 3;  // U+1680
  if (c == 0xE2 && i + 2 < s.size()) {
    const auto d = static_cast<unsigned char>(s[i + 1]), e = static_cast<unsigned char>(s[i + 2]);
    if (d == 0x80 && (e <= 0x8A || e == 0xA8 || e == 0xA9 || e == 0xAF)) return 3;  // U+2000..200A, 2028, 2029, 202F
    if (d == 0x81 && e == 0x9F) return 3;                                            // U+205F
  }
  if (c == 0xE3 && s.substr(i, 3) == "\xE3\x80\x80") return 3;  // U+3000
  return 0;
}

std::string_view trim(std::string_view s) {
  for (;;) {
    if (s.empty()) return s;
    if (const std::size_t n = white_len(s, 0)) {
      s.remove_prefix(n);
      continue;
    }
    break;
  }
  // From the end: step back over whole white-space characters.
  for (;;) {
    bool cut = false;
    // The length of the last character is unknown, so 1, 2 and 3 bytes are tried, and a cut needs
    // a white-space character of exactly that length. For a trailing NBSP (C2 A0) the try at 1
    // sees A0 and fails, and the try at 2 sees the whole character and removes it.
    for (std::size_t n : {1u, 2u, 3u}) {
      if (s.size() >= n && white_len(s, s.size() - n) == n) {
        s.remove_suffix(n);
        cut = true;
        break;
      }
    }
    if (!cut) return s;
  }
}

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// from_chars skips neither blanks nor a '+', so both are removed first. The whole text must be
// used up: "+2.5" gives 2.5, "2.5mm" gives nothing. The words "inf" and "nan" do parse, so a
// caller that needs a finite value must test for it, as seconds does.
std::optional<double> number(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const char* end = s.data() + s.size();
  const char* first = s.data();
  if (*first == '+') ++first;  // a sign the number reader takes
  auto [p, ec] = std::from_chars(first, end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// Durations: finite, not negative, and within what a clock can count.
std::optional<Seconds> seconds(std::string_view s) {
  constexpr double LONGEST = 1e9;  // about 31 years
  const auto v = number(s);
  // NaN is neither below 0 nor above LONGEST, so only the isfinite test stops it. Both 0 and
  // LONGEST itself are accepted.
  if (!v || !std::isfinite(*v) || *v < 0 || *v > LONGEST) return std::nullopt;
  return Seconds(*v);
}

// Stricter than number: no blanks are trimmed, and "-1", "3.0" or a value beyond 64 bits gives
// nothing. "+3" gives 3.
std::optional<std::uint64_t> count_of(std::string_view w) {
  std::string_view d = w;
  if (!d.empty() && d.front() == '+') d.remove_prefix(1);
  if (d.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  if (ec != std::errc() || p != d.data() + d.size()) return std::nullopt;
  return v;
}

// text is the line as written, before expansion, and words are what the variables became, so the
// two can differ. number counts from 1.
struct Line {
  std::uint64_t number;
  std::string text;
  std::vector<std::string> words;  // expanded; words[0] the keyword
};

using Built = std::expected<Step, std::string>;

// An argument error: "line N: missing argument" or another inner sentence.
struct Fail {
  // Only a reference, so a Fail must not outlive its Line; the messages it returns are strings of
  // their own.
  const Line& l;
  std::string missing() const { return "line " + std::to_string(l.number) + ": " + l.text + ": missing argument"; }
  std::string say(const std::string& inner) const { return "line " + std::to_string(l.number) + ": " + inner; }
};

std::expected<std::uint64_t, std::string> count_word(const std::string& w) {
  if (auto c = count_of(w)) return *c;
  return std::unexpected(w + ": expected a number");
}

// Splits at each '+' and takes the last piece as the key, the ones before it as modifiers:
// "cmd+shift+s" gives cmd, shift and s. The plus key therefore has to be written by name, as in
// "ctrl+Plus". Case does not matter on either side, and without a '+' the only piece is the key.
std::expected<step::Key, std::string> key_combination(const std::string& combo) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = combo.find('+', start);
    pieces.push_back(combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  step::Key k;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    const std::string m = ascii_lower(pieces[i]);
    if (m == "command" || m == "cmd") {
      k.mods.mac_cmd = k.mods.command = true;
    } else if (m == "control" || m == "ctrl") {
      k.mods.ctrl = true;
    } else if (m == "option" || m == "alt" || m == "opt") {
      k.mods.alt = true;
    } else if (m == "shift") {
      k.mods.shift = true;
    } else {
      return std::unexpected("unknown modifier " + m);
    }
  }
  const std::string& key = pieces.back();
  const auto& table = keys();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (ascii_iequal(key, table[i].name) || ascii_iequal(key, table[i].ident)) {
      // Stores the row and not the key code, so a key without a code can be carried too and the
      // row's Shift mark stays within reach.
      k.key = i;
      return k;
    }
  }
  return std::unexpected("unknown key " + key);
}

// words[0] is "expect" and words[1] names the check, so arguments start at 2. Words beyond those a
// check reads are ignored.
std::expected<Check, std::string> check_of(const Line& l, const Fail& f) {
  const auto& w = l.words;
  if (w.size() < 2) return std::unexpected(f.missing());
  const std::string& word = w[1];
  auto arg = [&](std::size_t i) -> std::expected<std::string, std::string> {
    if (w.size() <= i) return std::unexpected(f.missing());
    return w[i];
  };
  auto count_at = [&](std::size_t i) -> std::expected<std::uint64_t, std::string> {
    auto a = arg(i);
    if (!a) return std::unexpected(a.error());
    auto c = count_word(*a);
    if (!c) return std::unexpected(f.say(c.error()));
    return *c;
  };
// Both macros declare a variable in the surrounding scope and return from check_of on an error.
// They expand to several statements, so they must stand inside braces, and a variable name can be
// used once per block.
#define VELMORA_ARG(i, var)              \
  auto var = arg(i);                     \
  if (!var) return std::unexpected(var.error());
#define VELMORA_COUNT(i, var)            \
  auto var = count_at(i);                \
  if (!var) return std::unexpected(var.error());
  if (word == "angle") {
    VELMORA_ARG(2, a)
    const auto v = number(*a);
    if (!v) return std::unexpected(f.say("expect angle wants degrees"));
    return check::Angle{*v};
  }
  if (word == "focused") {
    VELMORA_ARG(2, a)
    return check::Focused{*a};
  }
  if (word == "objects") {
    // The ">" has to be a word of its own: "objects > 5" reads the count from word 3, while
    // "objects >5" tries ">5" as the count and is refused.
    if (w.size() > 2 && w[2] == ">") {
      VELMORA_COUNT(3, c)
      return check::ObjectsOver{*c};
    }
    VELMORA_COUNT(2, c)
    return check::Objects{*c};
  }
  if (word == "selected") {
    VELMORA_COUNT(2, c)
    return check::Selected{*c};
  }
  if (word == "stitches" && w.size() > 2 && w[2] == ">") {
    VELMORA_COUNT(3, c)
    return check::StitchesOver{*c};
  }
  if (word == "shown") {
    VELMORA_ARG(2, a)
    return check::Shown{*a};
  }
  if (word == "hidden") {
    VELMORA_ARG(2, a)
    return check::Hidden{*a};
  }
  if (word == "contains") {
    VELMORA_ARG(2, a)
    return check::Contains{*a};
  }
  if (word == "lacks") {
    VELMORA_ARG(2, a)
    return check::Lacks{*a};
  }
  if (word == "value") {
    VELMORA_ARG(2, a)
    VELMORA_ARG(3, b)
    return check::Value{*a, *b};
  }
  if (word == "saved" || word == "unsaved") return check::Saved{word == "saved"};
  if (word == "file") {
    VELMORA_ARG(2, a)
    return check::File{*a};
  }
  if (word == "tool") {
    VELMORA_ARG(2, a)
    return check::Tool{*a};
  }
  if (word == "toast") {
    VELMORA_ARG(2, a)
    return check::Toast{*a};
  }
  if (word == "font") {
    VELMORA_ARG(2, a)
    return check::Font{*a};
  }
  if (word == "tabs") {
    VELMORA_COUNT(2, c)
    return check::Tabs{*c};
  }
  if (word == "front") {
    VELMORA_ARG(2, a)
    return check::Front{*a};
  }
  if (word == "menu") {
    VELMORA_ARG(2, a)
    return check::Menu{*a};
  }
  if (word == "checked" || word == "unchecked") {
    VELMORA_ARG(2, a)
    return check::Checked{*a, word == "checked"};
  }
  if (word == "greyed") {
    VELMORA_ARG(2, a)
    return check::Greyed{*a};
  }
#undef VELMORA_ARG
#undef VELMORA_COUNT
  return std::unexpected(f.say("unknown check " + word));
}

// Reads words[0] unchecked, so the line must have at least one word; parse sees to that.
Built build(const Line& l) {
  const Fail f{l};
  const auto& w = l.words;
  const std::string& kw = w[0];
  auto need = [&](std::size_t n) { return w.size() > n; };
  if (kw == "click" || kw == "double-click") {
    if (!need(1)) return std::unexpected(f.missing());
    std::uint64_t n = 1;
    if (need(2)) {
      // A repeat word that is no positive number is passed over: "click Save 3" gives 3, but
      // "click Save 0" and "click Save x" keep 1.
      if (auto c = count_of(w[2]); c && *c > 0) n = *c;
    }
    return step::Click{w[1], n, kw == "double-click"};
  }
  if (kw == "press" || kw == "focus" || kw == "type" || kw == "drop" || kw == "menu" || kw == "wait-gone" ||
      kw == "screenshot") {
    if (!need(1)) return std::unexpected(f.missing());
    const std::string& a = w[1];
    if (kw == "press") return step::Press{a};
    if (kw == "focus") return step::Focus{a};
    if (kw == "type") return step::Type{a};
    if (kw == "drop") return step::Drop{a};
    if (kw == "menu") return step::Menu{a};
    if (kw == "wait-gone") return step::WaitGone{a};
    return step::Screenshot{a};
  }
  if (kw == "set") {
    if (!need(2)) return std::unexpected(f.missing());
    return step::Set{w[1], w[2]};
  }
  if (kw == "key") {
    if (!need(1)) return std::unexpected(f.missing());
    auto k = key_combination(w[1]);
    if (!k) return std::unexpected(f.say(k.error()));
    return *k;
  }
  if (kw == "click-at") {
    if (!need(1)) return std::unexpected(f.missing());
    // The pair must arrive as one word. "click-at 10, 20" hands over "10," and fails with a bad y,
    // while "10, 20" in quotes works because number trims.
    auto p = mm(w[1]);
    if (!p) return std::unexpected(f.say(p.error()));
    return step::ClickAt{p->first, p->second};
  }
  if (kw == "drag") {
    if (!need(2)) return std::unexpected(f.missing());
    auto a = mm(w[1]);
    if (!a) return std::unexpected(f.say(a.error()));
    auto b = mm(w[2]);
    if (!b) return std::unexpected(f.say(b.error()));
    return step::Drag{a->first, a->second, b->first, b->second};
  }
  // Word 1 is the control, word 2 the mode and word 3 its value, as in "drag-control Handle by
  // 5,-3 hold". The fifth word counts only when it is exactly "hold"; anything else there leaves
  // the flag false.
  if (kw == "drag-control") {
    if (!need(3)) return std::unexpected(f.missing());
    const std::string& mode = w[2];
    DragTo to;
    if (mode == "to") {
      auto p = mm(w[3]);
      if (!p) return std::unexpected(f.say(p.error()));
      to.v = DragTo::To{p->first, p->second};
    } else if (mode == "by") {
      auto p = mm(w[3]);
      if (!p) return std::unexpected(f.say(p.error()));
      to.v = DragTo::By{static_cast<float>(p->first), static_cast<float>(p->second)};
    } else if (mode == "to-angle") {
      const auto deg = number(w[3]);
      if (!deg) return std::unexpected(f.say("to-angle wants degrees"));
      to.v = DragTo::ToAngle{*deg};
    } else {
      return std::unexpected(
          f.say("drag-control wants \"to X,Y\", \"by DX,DY\" or \"to-angle DEG\", not " + mode));
    }
    return step::DragControl{w[1], to, need(4) && w[4] == "hold"};
  }
  if (kw == "answer") {
    if (!need(1)) return std::unexpected(f.missing());
    // Compared after quotes are gone and variables expanded, so a quoted "cancel" also cancels. A
    // file of that name can be given as "./cancel".
    if (w[1] == "cancel") return step::Answer{std::nullopt};
    return step::Answer{std::filesystem::path(w[1])};
  }
  if (kw == "open-in-finder") {
    step::OpenInFinder o;
    for (std::size_t i = 1; i < w.size(); ++i) o.paths.emplace_back(w[i]);
    return o;
  }
  if (kw == "wait") {
    if (!need(1)) return std::unexpected(f.missing());
    if (!need(2)) return step::Wait{w[1], std::nullopt};
    // A word that is no number keeps the default; a number that is no duration
    // (NaN, infinite, negative) is refused as "hold" refuses it.
    const auto s = seconds(w[2]);
    // "wait Save soon" keeps the default, "wait Save 2.5" waits with 2.5, and "wait Save -1" is an
    // error, since -1 is a number but not a duration.
    if (!s && number(w[2])) return std::unexpected(f.say("wait wants seconds"));
    return step::Wait{w[1], s};
  }
  if (kw == "hold") {
    if (!need(1)) return std::unexpected(f.missing());
    const auto s = seconds(w[1]);
    if (!s) return std::unexpected(f.say("hold wants seconds"));
    return step::Hold{*s};
  }
  if (kw == "release") return step::Release{};
  if (kw == "close-window") return step::CloseWindow{};
  if (kw == "terminate") return step::Terminate{};
  if (kw == "expect-exit") return step::ExpectExit{};
  if (kw == "expect") {
    auto c = check_of(l, f);
    if (!c) return std::unexpected(c.error());
    return step::Expect{*c};
  }
  return std::unexpected(f.say("unknown step " + kw));
}

}  // namespace

// The table is built on the first call and never changes, so the reference and the rows kept in
// steps stay valid while the process runs.
const std::vector<KeyName>& keys() {
  static const std::vector<KeyName> table = make_keys();
  return table;
}

// Replaces $NAME and ${NAME} in a single pass; an inserted value is not scanned again, so a '$'
// inside it stays. An unset variable, or one whose value is not valid UTF-8, leaves nothing in its
// place.
std::string expand(std::string_view word) {
  std::string out;
  std::size_t i = 0;
  while (i < word.size()) {
    const char c = word[i];
    if (c != '$') {
      out += c;
      ++i;
      continue;
    }
    std::string name;
    std::size_t after = i + 1;
    if (after < word.size() && word[after] == '{') {
      const std::size_t close = word.find('}', after + 1);
      // In braces only the first character is checked, and the rest up to '}' is the name. With
      // "${}" or "${1}" the name stays empty.
      if (close != std::string_view::npos && close > after + 1 && name_start(word[after + 1])) {
        name = std::string(word.substr(after + 1, close - after - 1));
        after = close + 1;
      }
    } else if (after < word.size() && name_start(word[after])) {
      std::size_t e = after;
      while (e < word.size() && name_char(word[e])) ++e;
      name = std::string(word.substr(after, e - after));
      after = e;
    }
    // No name followed, so the '$' is plain text. Moving on by one character lets the rest be
    // copied as it stands: "$5" stays "$5".
    if (name.empty()) {
      out += '$';
      ++i;
      continue;
    }
    const char* v = std::getenv(name.c_str());
    if (v && text::utf8::valid(v)) out += v;
    i = after;
  }
  return out;
}

// Splits at the first comma, so "1,2,3" leaves "2,3" for y and is refused. Errors quote the whole
// pair.
std::expected<std::pair<double, double>, std::string> mm(std::string_view pair) {
  const std::size_t comma = pair.find(',');
  const std::string whole(pair);
  if (comma == std::string_view::npos) return std::unexpected(whole + ": expected x,y in mm");
  const auto x = number(pair.substr(0, comma));
  if (!x) return std::unexpected(whole + ": bad x");
  const auto y = number(pair.substr(comma + 1));
  if (!y) return std::unexpected(whole + ": bad y");
  return std::pair{*x, *y};
}

// A quote only switches the mode: an opening one does not end the word before it, but a closing
// one always ends the word. So a"b c"d gives "ab c" and "d". Inside quotes white space is kept,
// and there is no escape for a quote. An unclosed quote takes the rest of the line as one word.
std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, have = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '"') {
      if (quoted) {
        words.push_back(cur);  // a closing quote keeps even an empty word
        cur.clear();
        have = false;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted) {
      if (const std::size_t n = white_len(line, i)) {
        if (have) words.push_back(cur);
        cur.clear();
        have = false;
        i += n;
        continue;
      }
    }
    cur += line[i];
    have = true;
    ++i;
  }
  if (have) words.push_back(cur);
  return words;
}

std::expected<std::vector<Entry>, std::string> parse(std::string_view script) {
  std::vector<Entry> entries;
  std::uint64_t number = 0;
  std::size_t start = 0;
  // The test is <= so that empty text, or the empty piece after a final newline, still gets its
  // turn; the break on last ends the loop there.
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = script.size();
    std::string_view raw = script.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Blank lines and comments count too, so the number matches what an editor shows.
    ++number;
    // A comment needs a space before its '#', so "a#1" stays whole. A line that starts with '#' is
    // caught after trimming.
    if (const std::size_t cut = raw.find(" #"); cut != std::string_view::npos) raw = raw.substr(0, cut);
    const std::string_view text = trim(raw);
    if (!text.empty() && text.front() != '#') {
      Line l{number, std::string(text), {}};
      for (const std::string& w : split_words(text)) l.words.push_back(expand(w));
      if (l.words.empty()) {
        // Only an unclosed quote: nothing to run.
        return std::unexpected("line " + std::to_string(number) + ": " + l.text + ": no step on this line");
      }
      auto step = build(l);
      if (!step) return std::unexpected(step.error());
      // The entry keeps the text as written, so the report shows $HOME and not its value.
      entries.push_back({number, l.text, std::move(*step)});
    }
    if (last) break;
    start = end + 1;
  }
  return entries;
}

}  // namespace app::workflow
