/*
 * Reads typed values from JSON text in a single forward walk, keeping only a position, a nesting
 * depth and a flag for a container just opened. Cursor handles the syntax, and the free functions
 * build numbers, names, colours, variants and records on it. A container is read by open, then
 * more before each entry, with exactly one value consumed between two calls of more. Whatever does
 * not fit calls unreadable, whose exception abandons the read, so the position after a failure
 * does not matter.
 */
#include "design/project/json_events.hpp"

#include <charconv>

#include "text/utf8.hpp"

namespace design::project::json::events {

namespace {

// The tree reader's nesting limit: deeper text is left to it.
constexpr std::size_t kMaxDepth = 127;
// Escaped surrogates are left to the tree reader, which joins the pairs.
constexpr std::uint32_t kSurrogateFirst = 0xD800;
constexpr std::uint32_t kSurrogateLast = 0xDFFF;
constexpr std::size_t kHexDigits = 4;  // \uXXXX

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A code point of the Basic Multilingual Plane in UTF-8.
void append_utf8(std::string& out, std::uint32_t cp) {
  // The leading bits of the first byte tell the length, and each following byte carries six bits.
  // U+00E9 takes the second branch and becomes C3 A9; U+20AC takes the third and becomes E2 82 AC.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One escape after the backslash at raw[j]; gives the index of its last character.
std::size_t decode_escape(std::string_view raw, std::size_t j, std::string& out) {
  // raw[j + 1] exists for every backslash, because view steps over the character after one before
  // it looks for the closing quote.
  switch (raw[j + 1]) {
    case '"': out.push_back('"'); return j + 1;
    case '\\': out.push_back('\\'); return j + 1;
    case '/': out.push_back('/'); return j + 1;
    case 'b': out.push_back('\b'); return j + 1;
    case 'f': out.push_back('\f'); return j + 1;
    case 'n': out.push_back('\n'); return j + 1;
    case 'r': out.push_back('\r'); return j + 1;
    case 't': out.push_back('\t'); return j + 1;
    case 'u': break;
    default: unreadable();
  }
  if (j + 1 + kHexDigits >= raw.size()) unreadable();
  std::uint32_t cp = 0;
  for (std::size_t k = 0; k < kHexDigits; ++k) {
    const int h = hex_value(raw[j + 2 + k]);
    if (h < 0) unreadable();
    cp = cp << 4 | static_cast<std::uint32_t>(h);
  }
  if (cp >= kSurrogateFirst && cp <= kSurrogateLast) unreadable();
  append_utf8(out, cp);
  return j + 1 + kHexDigits;
}

std::size_t find_name(std::string_view got, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == got) return i;
  unreadable();
}

}  // namespace

void unreadable() { throw ReadError{}; }

Cursor::Cursor(std::string_view text) : text_(text) {}

// These four characters are the only white space JSON knows; a form feed or a no-break space stops
// the walk and then fails as a value.
void Cursor::skip_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++pos_;
  }
}

char Cursor::peek() {
  skip_space();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

void Cursor::expect(char c) {
  if (peek() != c) unreadable();
  ++pos_;
}

void Cursor::open(char open) {
  expect(open);
  // Depth counts objects and arrays together: the 127th level opens, the 128th is refused. This
  // also bounds the recursion of skip_value.
  if (++depth_ > kMaxDepth) unreadable();
  fresh_ = true;
}

// For [1,2] the calls give true for the 1, true after eating the comma, then false after eating
// the bracket. A trailing comma also gives true, and the read of the next key or value then fails
// on the closing character.
bool Cursor::more(char close) {
  const char c = peek();
  const bool first = fresh_;
  // Cleared on every call, so after an inner container has closed, even an empty one, the outer
  // one rightly asks for a comma.
  fresh_ = false;
  if (c == close) {
    ++pos_;
    --depth_;
    return false;
  }
  if (first) return true;
  if (c != ',') unreadable();
  ++pos_;
  return true;
}

// The caller must have peeked first, as white space is not skipped here. What follows the word is
// not looked at: in nullx the x fails at the next step.
void Cursor::literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) unreadable();
  pos_ += word.size();
}

// Finds the closing quote first and decodes only if a backslash was seen. Without escapes the
// result points into the text itself; with escapes it points into scratch_, which the next escaped
// string overwrites.
std::string_view Cursor::view() {
  expect('"');
  const std::size_t from = pos_;
  bool ascii = true;
  bool escaped = false;
  std::size_t i = from;
  for (;; ++i) {
    if (i >= text_.size()) unreadable();
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '"') break;
    if (c == '\\') {
      escaped = true;
      // The skipped character misses the tests for control and non-ASCII bytes, but decode_escape
      // refuses whatever is not one of its escape letters.
      ++i;  // the escaped character is never the closing quote
    } else if (c < 0x20) {
      unreadable();
    } else if (c >= 0x80) {
      ascii = false;
    }
  }
  const std::string_view raw = text_.substr(from, i - from);
  pos_ = i + 1;
  // Checked on the raw bytes, before decoding; decode_escape adds only well-formed UTF-8.
  if (!ascii && !text::utf8::valid(raw)) unreadable();
  if (!escaped) return raw;
  scratch_.clear();
  for (std::size_t j = 0; j < raw.size(); ++j) {
    if (raw[j] == '\\')
      j = decode_escape(raw, j, scratch_);
    else
      scratch_.push_back(raw[j]);
  }
  return scratch_;
}

std::string_view Cursor::key() {
  if (peek() != '"') unreadable();
  const std::string_view k = view();
  expect(':');
  return k;
}

std::string Cursor::string() {
  if (peek() != '"') unreadable();
  return std::string(view());
}

bool Cursor::take_null() {
  if (peek() != 'n') return false;
  literal("null");
  return true;
}

bool Cursor::boolean() {
  const char c = peek();
  if (c == 't') {
    literal("true");
    return true;
  }
  if (c != 'f') unreadable();
  literal("false");
  return false;
}

// The grammar of JSON numbers, and the tree reader's kinds: integers that fit
// 64 bits stay integers (unsigned unless negative), the rest are floats.
Cursor::Number Cursor::number() {
  peek();
  const std::size_t from = pos_;
  std::size_t p = pos_;
  const auto digit_at = [&](std::size_t k) { return k < text_.size() && is_digit(text_[k]); };
  const bool negative = p < text_.size() && text_[p] == '-';
  if (negative) ++p;
  if (!digit_at(p)) unreadable();
  // A leading zero stands alone. In 012 the number ends after the 0, and the 1 then fails as a
  // missing comma or closing bracket.
  if (text_[p] == '0')
    ++p;
  else
    while (digit_at(p)) ++p;
  bool integral = true;
  if (p < text_.size() && text_[p] == '.') {
    integral = false;
    if (!digit_at(++p)) unreadable();
    while (digit_at(p)) ++p;
  }
  if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
    integral = false;
    ++p;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (!digit_at(p)) unreadable();
    while (digit_at(p)) ++p;
  }
  pos_ = p;
  const char* first = text_.data() + from;
  const char* last = text_.data() + p;
  Number n{};
  if (integral) {
    // Two attempts, as from_chars takes a minus sign only for signed types. An integer too big for
    // 64 bits, such as 18446744073709551616, fails here and goes on to be read as a float.
    if (!negative && std::from_chars(first, last, n.u).ec == std::errc{}) {
      n.kind = Number::Kind::Unsigned;
      return n;
    }
    if (negative && std::from_chars(first, last, n.i).ec == std::errc{}) {
      n.kind = Number::Kind::Signed;
      return n;
    }
  }
  // Out of range either way (an overflow the tree refuses, an underflow it
  // keeps as zero): left to the tree reader.
  const auto res = std::from_chars(first, last, n.f);
  if (res.ec != std::errc{} || res.ptr != last) unreadable();
  n.kind = Number::Kind::Float;
  return n;
}

void Cursor::skip_value() {
  switch (peek()) {
    case '{':
      open('{');
      while (more('}')) {
        // The skipped key and value are still checked in full, so broken text inside an unknown
        // field is not passed over.
        key();
        skip_value();
      }
      return;
    case '[':
      open('[');
      while (more(']')) skip_value();
      return;
    case '"': view(); return;
    case 't':
    case 'f': boolean(); return;
    case 'n': literal("null"); return;
    default: number(); return;
  }
}

// Walks the whole array once and then puts position, depth and flag back, so its entries are
// scanned twice. The walk may overwrite scratch_, so a view taken earlier must not be used
// afterwards.
std::size_t Cursor::array_size_ahead() {
  const std::size_t pos = pos_, depth = depth_;
  const bool fresh = fresh_;
  std::size_t n = 0;
  open('[');
  while (more(']')) {
    skip_value();
    ++n;
  }
  pos_ = pos;
  depth_ = depth;
  fresh_ = fresh;
  return n;
}

void Cursor::finish() {
  skip_space();
  if (pos_ != text_.size()) unreadable();
}

bool is_null(Cursor& c) { return c.take_null(); }
bool is_array(Cursor& c) { return c.peek() == '['; }

double read_f64(Cursor& c) {
  const Cursor::Number n = c.number();
  switch (n.kind) {
    case Cursor::Number::Kind::Unsigned: return static_cast<double>(n.u);
    case Cursor::Number::Kind::Signed: return static_cast<double>(n.i);
    default: return n.f;
  }
}

float read_f32(Cursor& c) { return saturate_f32(read_f64(c)); }

bool read_bool(Cursor& c) { return c.boolean(); }

std::uint64_t read_uint(Cursor& c, std::uint64_t max) {
  const Cursor::Number n = c.number();
  if (n.kind == Cursor::Number::Kind::Unsigned && n.u <= max) return n.u;
  // "-0" is a signed zero integer, not negative.
  if (n.kind == Cursor::Number::Kind::Signed && n.i == 0) return 0;
  unreadable();
}

std::string read_string(Cursor& c) { return c.string(); }

Rgb read_rgb(Cursor& c) {
  Rgb out{};
  std::size_t n = 0;
  c.open('[');
  while (c.more(']')) {
    // Tested before the store, so a fourth value fails instead of being written past the end; the
    // test after the loop catches fewer than three.
    if (n == out.size()) unreadable();
    out[n++] = static_cast<std::uint8_t>(read_uint(c, 255));
  }
  if (n != out.size()) unreadable();
  return out;
}

// Accepts "Rect" or {"Rect": null}. The first more refuses an empty object, the second one any
// further entry.
std::size_t read_unit_enum(Cursor& c, std::span<const std::string_view> names) {
  if (c.peek() == '"') return find_name(c.view(), names);
  c.open('{');
  if (!c.more('}')) unreadable();
  const std::size_t i = find_name(c.key(), names);
  if (!c.take_null() || c.more('}')) unreadable();
  return i;
}

std::size_t read_variant(Cursor& c, std::span<const std::string_view> names, std::span<const bool> carries,
                         FnRef<void(std::size_t, Cursor&)> data) {
  if (c.peek() == '"') {
    const std::size_t i = find_name(c.view(), names);
    if (carries[i]) unreadable();
    return i;
  }
  c.open('{');
  if (!c.more('}')) unreadable();
  const std::size_t i = find_name(c.key(), names);
  if (!carries[i]) {
    if (!c.take_null()) unreadable();
  } else {
    // data must consume exactly the value after the key, or the check for the closing brace fails.
    data(i, c);
  }
  if (c.more('}')) unreadable();
  return i;
}

void read_array(Cursor& c, FnRef<void(std::size_t, Cursor&)> each) {
  c.open('[');
  for (std::size_t i = 0; c.more(']'); ++i) each(i, c);
}

std::size_t array_size(Cursor& c) { return c.array_size_ahead(); }

void read_record(Cursor& c, const RecordForm& form, FnRef<void(std::size_t, Cursor&)> field) {
  const std::size_t n = form.keys.size();
  const char first = c.peek();
  if (first == '{') {
    std::uint32_t seen = 0;
    c.open('{');
    while (c.more('}')) {
      // k may point into scratch_, so it is matched against the form's keys before the value is
      // read. A repeated key calls field again, and the later value replaces the earlier one.
      const std::string_view k = c.key();
      std::size_t i = 0;
      while (i < n && form.keys[i] != k) ++i;
      if (i == n) {
        c.skip_value();  // a key of another version
        continue;
      }
      seen |= 1u << i;
      field(i, c);
    }
    // Leaves the required bits that were not seen. A thread with only a name has seen 0b01 against
    // 0b11, which leaves 0b10, so the missing rgb is refused.
    if ((form.required & ~seen) != 0) unreadable();
    return;
  }
  if (!form.positional || first != '[') unreadable();
  std::size_t count = 0;
  c.open('[');
  while (c.more(']')) {
    if (count == n) unreadable();
    field(count++, c);
  }
  if (count < form.min_values) unreadable();
}

void fail_type(Cursor&, std::string_view) { unreadable(); }

}  // namespace design::project::json::events
