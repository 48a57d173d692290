// Colours, lengths and style sheets of the SVG reader.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "formats/svg_style.hpp"

namespace formats::svg {

namespace {

struct NamedColor {
  std::string_view name;
  design::Rgb rgb;
};

// The CSS colour keywords.
constexpr std::array<NamedColor, 148> NAMED_COLORS{{
    {"aliceblue", {240, 248, 255}},
    {"antiquewhite", {250, 235, 215}},
    {"aqua", {0, 255, 255}},
    {"aquamarine", {127, 255, 212}},
    {"azure", {240, 255, 255}},
    {"beige", {245, 245, 220}},
    {"bisque", {255, 228, 196}},
    {"black", {0, 0, 0}},
    {"blanchedalmond", {255, 235, 205}},
    {"blue", {0, 0, 255}},
    {"blueviolet", {138, 43, 226}},
    {"brown", {165, 42, 42}},
    {"burlywood", {222, 184, 135}},
    {"cadetblue", {95, 158, 160}},
    {"chartreuse", {127, 255, 0}},
    {"chocolate", {210, 105, 30}},
    {"coral", {255, 127, 80}},
    {"cornflowerblue", {100, 149, 237}},
    {"cornsilk", {255, 248, 220}},
    {"crimson", {220, 20, 60}},
    {"cyan", {0, 255, 255}},
    {"darkblue", {0, 0, 139}},
    {"darkcyan", {0, 139, 139}},
    {"darkgoldenrod", {184, 134, 11}},
    {"darkgray", {169, 169, 169}},
    {"darkgreen", {0, 100, 0}},
    {"darkgrey", {169, 169, 169}},
    {"darkkhaki", {189, 183, 107}},
    {"darkmagenta", {139, 0, 139}},
    {"darkolivegreen", {85, 107, 47}},
    {"darkorange", {255, 140, 0}},
    {"darkorchid", {153, 50, 204}},
    {"darkred", {139, 0, 0}},
    {"darksalmon", {233, 150, 122}},
    {"darkseagreen", {143, 188, 143}},
    {"darkslateblue", {72, 61, 139}},
    {"darkslategray", {47, 79, 79}},
    {"darkslategrey", {47, 79, 79}},
    {"darkturquoise", {0, 206, 209}},
    {"darkviolet", {148, 0, 211}},
    {"deeppink", {255, 20, 147}},
    {"deepskyblue", {0, 191, 255}},
    {"dimgray", {105, 105, 105}},
    {"dimgrey", {105, 105, 105}},
    {"dodgerblue", {30, 144, 255}},
    {"firebrick", {178, 34, 34}},
    {"floralwhite", {255, 250, 240}},
    {"forestgreen", {34, 139, 34}},
    {"fuchsia", {255, 0, 255}},
    {"gainsboro", {220, 220, 220}},
    {"ghostwhite", {248, 248, 255}},
    {"gold", {255, 215, 0}},
    {"goldenrod", {218, 165, 32}},
    {"gray", {128, 128, 128}},
    {"green", {0, 128, 0}},
    {"greenyellow", {173, 255, 47}},
    {"grey", {128, 128, 128}},
    {"honeydew", {240, 255, 240}},
    {"hotpink", {255, 105, 180}},
    {"indianred", {205, 92, 92}},
    {"indigo", {75, 0, 130}},
    {"ivory", {255, 255, 240}},
    {"khaki", {240, 230, 140}},
    {"lavender", {230, 230, 250}},
    {"lavenderblush", {255, 240, 245}},
    {"lawngreen", {124, 252, 0}},
    {"lemonchiffon", {255, 250, 205}},
    {"lightblue", {173, 216, 230}},
    {"lightcoral", {240, 128, 128}},
    {"lightcyan", {224, 255, 255}},
    {"lightgoldenrodyellow", {250, 250, 210}},
    {"lightgray", {211, 211, 211}},
    {"lightgreen", {144, 238, 144}},
    {"lightgrey", {211, 211, 211}},
    {"lightpink", {255, 182, 193}},
    {"lightsalmon", {255, 160, 122}},
    {"lightseagreen", {32, 178, 170}},
    {"lightskyblue", {135, 206, 250}},
    {"lightslategray", {119, 136, 153}},
    {"lightslategrey", {119, 136, 153}},
    {"lightsteelblue", {176, 196, 222}},
    {"lightyellow", {255, 255, 224}},
    {"lime", {0, 255, 0}},
    {"limegreen", {50, 205, 50}},
    {"linen", {250, 240, 230}},
    {"magenta", {255, 0, 255}},
    {"maroon", {128, 0, 0}},
    {"mediumaquamarine", {102, 205, 170}},
    {"mediumblue", {0, 0, 205}},
    {"mediumorchid", {186, 85, 211}},
    {"mediumpurple", {147, 112, 219}},
    {"mediumseagreen", {60, 179, 113}},
    {"mediumslateblue", {123, 104, 238}},
    {"mediumspringgreen", {0, 250, 154}},
    {"mediumturquoise", {72, 209, 204}},
    {"mediumvioletred", {199, 21, 133}},
    {"midnightblue", {25, 25, 112}},
    {"mintcream", {245, 255, 250}},
    {"mistyrose", {255, 228, 225}},
    {"moccasin", {255, 228, 181}},
    {"navajowhite", {255, 222, 173}},
    {"navy", {0, 0, 128}},
    {"oldlace", {253, 245, 230}},
    {"olive", {128, 128, 0}},
    {"olivedrab", {107, 142, 35}},
    {"orange", {255, 165, 0}},
    {"orangered", {255, 69, 0}},
    {"orchid", {218, 112, 214}},
    {"palegoldenrod", {238, 232, 170}},
    {"palegreen", {152, 251, 152}},
    {"paleturquoise", {175, 238, 238}},
    {"palevioletred", {219, 112, 147}},
    {"papayawhip", {255, 239, 213}},
    {"peachpuff", {255, 218, 185}},
    {"peru", {205, 133, 63}},
    {"pink", {255, 192, 203}},
    {"plum", {221, 160, 221}},
    {"powderblue", {176, 224, 230}},
    {"purple", {128, 0, 128}},
    {"rebeccapurple", {102, 51, 153}},
    {"red", {255, 0, 0}},
    {"rosybrown", {188, 143, 143}},
    {"royalblue", {65, 105, 225}},
    {"saddlebrown", {139, 69, 19}},
    {"salmon", {250, 128, 114}},
    {"sandybrown", {244, 164, 96}},
    {"seagreen", {46, 139, 87}},
    {"seashell", {255, 245, 238}},
    {"sienna", {160, 82, 45}},
    {"silver", {192, 192, 192}},
    {"skyblue", {135, 206, 235}},
    {"slateblue", {106, 90, 205}},
    {"slategray", {112, 128, 144}},
    {"slategrey", {112, 128, 144}},
    {"snow", {255, 250, 250}},
    {"springgreen", {0, 255, 127}},
    {"steelblue", {70, 130, 180}},
    {"tan", {210, 180, 140}},
    {"teal", {0, 128, 128}},
    {"thistle", {216, 191, 216}},
    {"tomato", {255, 99, 71}},
    {"turquoise", {64, 224, 208}},
    {"violet", {238, 130, 238}},
    {"wheat", {245, 222, 179}},
    {"white", {255, 255, 255}},
    {"whitesmoke", {245, 245, 245}},
    {"yellow", {255, 255, 0}},
    {"yellowgreen", {154, 205, 50}},
}};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns -1 for anything but a hex digit; parse_color checks the digits with it before it
// computes with them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a number at the very start of s and sets used to the characters taken, counting a leading
// plus, so that s.substr(used) is the unit. On failure used is left alone.
std::optional<double> leading_number(std::string_view s, std::size_t& used) {
  std::size_t from = s.starts_with('+') ? 1 : 0;
  double v = 0.0;
  const auto r = std::from_chars(s.data() + from, s.data() + s.size(), v);
  // from_chars also accepts "inf" and "nan", which the finite test turns away.
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  used = static_cast<std::size_t>(r.ptr - s.data());
  return v;
}

// One channel of rgb(): a number 0..255 or a percentage.
std::optional<std::uint8_t> channel(std::string_view s) {
  s = trim(s);
  std::size_t used = 0;
  const auto v = leading_number(s, used);
  if (!v) return std::nullopt;
  const std::string_view unit = trim(s.substr(used));
  double x = *v;
  if (unit == "%") {
    x = x * 255.0 / 100.0;
  } else if (!unit.empty()) {
    return std::nullopt;
  }
  // Clamping before the cast keeps out-of-range input from wrapping: 300 gives 255 and -5 gives 0.
  // "50%" is 127.5 and rounds to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 255.0)));
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so names outside ASCII are read whole.
bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// One compound such as "path.cls-1#logo" (or "*"), counted into the
// specificity; none when it holds anything else (pseudo-classes, attributes).
std::optional<Compound> parse_compound(std::string_view text, Selector& counts) {
  // The counts add up in the selector that its compounds share; after a failure they may be
  // part-way, and parse_selector drops that selector.
  if (text.empty()) return std::nullopt;
  Compound c;
  std::size_t i = 0;
  auto ident = [&]() {
    const std::size_t from = i;
    while (i < text.size() && ident_char(text[i])) ++i;
    return text.substr(from, i - from);
  };
  if (text[0] == '*') {
    // The type stays empty, which matches any element, and "*" adds nothing to the specificity.
    i = 1;
  } else if (text[0] != '.' && text[0] != '#') {
    c.type = std::string(ident());
    if (c.type.empty()) return std::nullopt;
    ++counts.types;
  }
  while (i < text.size()) {
    // Each round takes a marker and the name after it: "path.cls-1#logo" leaves ".cls-1#logo"
    // after the type, then gives class "cls-1" and id "logo". A ':' or '[' falls through to the
    // refusal below.
    const char kind = text[i++];
    const std::string_view name = ident();
    if (name.empty()) return std::nullopt;
    if (kind == '#') {
      c.id = std::string(name);
      ++counts.ids;
    } else if (kind == '.') {
      c.classes.emplace_back(name);
      ++counts.classes;
    } else {
      return std::nullopt;
    }
  }
  return c;
}

// A selector such as "g.outline > rect" or "#logo .st0"; none when it uses
// anything beyond compounds joined by descendant and child combinators.
std::optional<Selector> parse_selector(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // Compounds from left to right, each with whether a ">" comes before it.
  std::vector<std::pair<std::string_view, bool>> parts;
  bool child = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (space(text[i])) {
      ++i;
    } else if (text[i] == '>') {
      if (parts.empty() || child) return std::nullopt;
      child = true;
      ++i;
    } else {
      const std::size_t from = i;
      while (i < text.size() && !space(text[i]) && text[i] != '>') ++i;
      parts.emplace_back(text.substr(from, i - from), child);
      child = false;
    }
  }
  if (parts.empty() || child) return std::nullopt;
  // For "g.outline > rect" parts holds ("g.outline", false) and ("rect", true): rect becomes the
  // subject, and g.outline the one context step, with child set.
  Selector sel;
  auto subject = parse_compound(parts.back().first, sel);
  if (!subject) return std::nullopt;
  sel.subject = std::move(*subject);
  // Walks from the compound left of the subject back to the first, so context comes out nearest
  // first. The decrement inside the test ends the loop at 0 with an unsigned k, and a single part
  // skips it.
  for (std::size_t k = parts.size() - 1; k-- > 0;) {
    auto c = parse_compound(parts[k].first, sel);
    if (!c) return std::nullopt;
    // The combinator written before the compound on this one's right.
    sel.context.push_back({std::move(*c), parts[k + 1].second});
  }
  return sel;
}

// Whether the context steps from `step` on match above chain[at], chain[at]
// having matched the compound right of that step. Each (step, at) pair is
// worked out once, so descendant steps never search the same ancestors again.
bool context_matches(const Selector& sel, std::size_t step, const std::vector<ElementFacts>& chain, std::size_t at,
                     std::vector<std::int8_t>& memo) {
  // Past the last step nothing is left to satisfy, so the whole selector matches.
  if (step == sel.context.size()) return true;
  // One row per step, one column per chain position; -1 marks a pair not yet worked out. The
  // reference stays valid through the recursion because memo is not resized.
  std::int8_t& known = memo[step * chain.size() + at];
  if (known >= 0) return known != 0;
  const Selector::Step& s = sel.context[step];
  bool found = false;
  // A descendant step may have to go past the nearest match. For "#a > g rect" with rect inside g
  // inside g inside #a, the inner g has no #a as parent, so the search goes on to the outer g,
  // which has.
  for (std::size_t up = at + 1; up < chain.size() && !found; ++up) {
    const ElementFacts& f = chain[up];
    found = s.compound.matches(f.type, f.id, f.classes) && context_matches(sel, step + 1, chain, up, memo);
    if (s.child) break;  // only the parent may match
  }
  // Failures are stored too; they are what would otherwise be searched again through other
  // ancestors.
  known = found ? 1 : 0;
  return found;
}

// The text with /* comments */ and the old <!-- --> markers blanked out.
std::string without_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    if (css.compare(i, 2, "/*") == 0) {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      out.push_back(' ');
      i = end + 2;
    } else if (css.compare(i, 4, "<!--") == 0) {
      // Only the marker goes; the rules between "<!--" and "-->" are kept.
      i += 4;
    } else if (css.compare(i, 3, "-->") == 0) {
      i += 3;
    } else {
      out.push_back(css[i++]);
    }
  }
  return out;
}

// Index just past the block that opens at `open` (a '{'), braces balanced.
std::size_t skip_block(std::string_view s, std::size_t open) {
  // The first character must be the opening brace, which takes depth to 1; nested blocks raise it,
  // so "{a{}b{}}" ends at the last brace. Without a matching brace the rest of the text counts as
  // the block.
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth == 0) return i + 1;
  }
  return s.size();
}

}  // namespace

// The result points into the caller's text, so it must not outlive it. Text of nothing but
// whitespace gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<design::Rgb> parse_color(std::string_view text) {
  const std::string s = lower(trim(text));
  if (s.starts_with('#')) {
    const std::string_view h = std::string_view(s).substr(1);
    for (char c : h) {
      if (hex_value(c) < 0) return std::nullopt;
    }
    if (h.size() == 3 || h.size() == 4) {
      // Multiplying by 17 doubles the digit: "#f80" is the same as "#ff8800", or 255, 136, 0. A
      // fourth digit, the alpha, is checked but dropped.
      return design::Rgb{static_cast<std::uint8_t>(hex_value(h[0]) * 17), static_cast<std::uint8_t>(hex_value(h[1]) * 17),
                         static_cast<std::uint8_t>(hex_value(h[2]) * 17)};
    }
    if (h.size() == 6 || h.size() == 8) {
      auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(hex_value(h[k]) * 16 + hex_value(h[k + 1])); };
      return design::Rgb{byte(0), byte(2), byte(4)};
    }
    return std::nullopt;
  }
  if (s.starts_with("rgb(") || s.starts_with("rgba(")) {
    if (!s.ends_with(')')) return std::nullopt;
    const std::size_t open = s.find('(');
    // Keeps what lies between the brackets: in "rgb(1,2,3)" size is 10 and open 3, which leaves 5
    // characters. The test for ')' above ensures the subtraction cannot wrap.
    std::string inner = s.substr(open + 1, s.size() - open - 2);
    if (const std::size_t slash = inner.find('/'); slash != std::string::npos) inner.resize(slash);  // alpha
    // Commas become spaces so that "1,2,3" and "1 2 3" split the same way.
    for (char& c : inner) {
      if (c == ',') c = ' ';
    }
    std::vector<std::string_view> parts;
    // The parts are views into inner, which must stay unchanged from here on.
    std::string_view rest = inner;
    while (!(rest = trim(rest)).empty()) {
      std::size_t end = 0;
      while (end < rest.size() && !space(rest[end])) ++end;
      parts.push_back(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;  // a fourth is alpha
    design::Rgb rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = channel(parts[k]);
      if (!v) return std::nullopt;
      rgb[k] = *v;
    }
    return rgb;
  }
  const auto it = std::find_if(NAMED_COLORS.begin(), NAMED_COLORS.end(),
                               [&](const NamedColor& n) { return n.name == s; });
  if (it != NAMED_COLORS.end()) return it->rgb;
  return std::nullopt;
}

// No result means the text could not be read, which differs from a paint of kind None, the
// explicit wish to draw nothing.
std::optional<Paint> parse_paint(std::string_view text, design::Rgb current_color) {
  const std::string s = lower(trim(text));
  if (s == "none" || s == "transparent") return Paint{Paint::Kind::None, {}};
  if (s == "currentcolor") return Paint{Paint::Kind::Color, current_color};
  if (s.starts_with("url(")) return Paint{Paint::Kind::Other, {}};  // gradient or pattern, fallback or not
  if (const auto c = parse_color(s)) return Paint{Paint::Kind::Color, *c};
  return std::nullopt;
}

std::optional<double> parse_length(std::string_view text, double percent_of) {
  const std::string_view s = trim(text);
  std::size_t used = 0;
  const auto v = leading_number(s, used);
  if (!v) return std::nullopt;
  // "2em" reads as 2 and "em" because from_chars takes an 'e' as an exponent only before digits;
  // the result is 32. Space before the unit is allowed.
  const std::string unit = lower(trim(s.substr(used)));
  // User units per unit: 96 per inch.
  constexpr double PER_INCH = 96.0;
  // Font-relative units against the initial font size of 16 user units.
  constexpr double EM = 16.0;
  // Factors follow from the inch: "25.4mm", "72pt" and "6pc" all give 96, and "50%" with
  // percent_of 200 gives 100. An unknown unit fails instead of counting as user units.
  double k = 1.0;
  if (unit.empty() || unit == "px") k = 1.0;
  else if (unit == "in") k = PER_INCH;
  else if (unit == "cm") k = PER_INCH / 2.54;
  else if (unit == "mm") k = PER_INCH / 25.4;
  else if (unit == "q") k = PER_INCH / 101.6;
  else if (unit == "pt") k = PER_INCH / 72.0;
  else if (unit == "pc") k = PER_INCH / 6.0;
  else if (unit == "em") k = EM;
  else if (unit == "ex") k = EM / 2.0;
  else if (unit == "%") k = percent_of / 100.0;
  else return std::nullopt;
  return *v * k;
}

// Repeated properties are all kept in order, so which one wins is left to the reader of the list.
Declarations parse_declarations(std::string_view text) {
  Declarations out;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view decl = text.substr(0, end);
    // Steps over the ';' but not past the end, where remove_prefix would be undefined. This runs
    // before the tests below, so a skipped declaration cannot stall the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lower(trim(decl.substr(0, colon)));
    std::string_view value = trim(decl.substr(colon + 1));
    // Anything from '!' on goes, so a value of just "!important" becomes empty and is dropped
    // below.
    if (const std::size_t bang = value.find('!'); bang != std::string_view::npos) value = trim(value.substr(0, bang));
    if (name.empty() || value.empty()) continue;
    out.push_back({std::move(name), std::string(value)});
  }
  return out;
}

StyleSheet parse_style_sheet(std::string_view css_text) {
  StyleSheet sheet;
  // The views below point into this local copy; selectors and declarations are stored as strings,
  // so the sheet may outlive it.
  const std::string css = without_comments(css_text);
  const std::string_view s = css;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == '@') {
      // At-rules (@import, @media, @font-face …) are never followed.
      const std::size_t semi = s.find(';', i), brace = s.find('{', i);
      // A '{' before the next ';' means a block, as in "@media print { … }", skipped with its
      // nested rules; otherwise the at-rule ends at the ';' as "@import" does.
      if (brace != std::string_view::npos && (semi == std::string_view::npos || brace < semi)) {
        i = skip_block(s, brace);
      } else {
        i = semi == std::string_view::npos ? s.size() : semi + 1;
      }
      continue;
    }
    const std::size_t open = s.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = s.find('}', open);
    const std::string_view selectors = s.substr(i, open - i);
    const std::string_view body =
        s.substr(open + 1, (close == std::string_view::npos ? s.size() : close) - open - 1);
    i = close == std::string_view::npos ? s.size() : close + 1;
    auto decls = std::make_shared<const Declarations>(parse_declarations(body));
    if (decls->empty()) continue;  // a rule that declares nothing changes nothing
    std::string_view rest = selectors;
    while (!rest.empty()) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      // The list is taken selector by selector; one that parse_selector refuses is left out, and
      // the others still get the rule.
      if (auto sel = parse_selector(rest.substr(0, comma))) {
        sheet.rules.push_back({std::move(*sel), decls});
      }
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  // Later and more specific rules win: apply in this order.
  std::stable_sort(sheet.rules.begin(), sheet.rules.end(), [](const Rule& a, const Rule& b) {
    // Tuples compare ids first, then classes, then types, so one id (1,0,0) sorts after ten
    // classes (0,10,0).
    return std::tuple(a.selector.ids, a.selector.classes, a.selector.types) <
           std::tuple(b.selector.ids, b.selector.classes, b.selector.types);
  });
  return sheet;
}

bool Selector::matches(const std::vector<ElementFacts>& chain) const {
  // The subject is tested first, so the memo is allocated only when the element itself fits and
  // the selector has context.
  if (chain.empty() || !subject.matches(chain[0].type, chain[0].id, chain[0].classes)) return false;
  if (context.empty()) return true;
  std::vector<std::int8_t> memo(context.size() * chain.size(), -1);
  return context_matches(*this, 0, chain, 0, memo);
}

bool Compound::matches(std::string_view element, std::string_view element_id,
                       const std::vector<std::string_view>& element_classes) const {
  // An empty type or id places no demand on the element; comparison is case-sensitive.
  if (!type.empty() && type != element) return false;
  if (!id.empty() && id != element_id) return false;
  // Each class of the selector must be present, in any order; further classes of the element do
  // not matter.
  for (const std::string& c : classes) {
    if (std::find(element_classes.begin(), element_classes.end(), c) == element_classes.end()) return false;
  }
  return true;
}

}  // namespace formats::svg
