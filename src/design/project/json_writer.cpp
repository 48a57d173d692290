/*
 * Turns a sequence of calls into JSON text, or in a measuring writer into a byte bound for it. A
 * value call first runs before_value(), which places the comma, line break and indent, then emits
 * its characters or adds their count. The empty_ stack holds one flag per open container; it
 * decides commas and gives the indent depth, so begin and end calls must pair up. key() writes the
 * separator itself and sets after_key_ so that the value after it adds none.
 */
#include "design/project/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "files/huge_pages.hpp"

namespace design::project::json {

namespace {

// Lays out the shortest scientific digits of to_chars ("-d.ddde-XX") by the
// document rules into `out` (at least 64 bytes); positional when lo <= exponent
// <= hi. Returns the length.
template <class F>
std::size_t layout(F x, int lo, int hi, char* out) {
  auto put = [&](std::string_view s) { return static_cast<std::size_t>(std::copy(s.begin(), s.end(), out) - out); };
  if (!std::isfinite(x)) return put("null");
  // -0.0 compares equal to 0, so the sign has to come from signbit.
  if (x == 0) return put(std::signbit(x) ? "-0.0" : "0.0");
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  char* o = out;
  if (*p == '-') *o++ = *p++;
  char digits[24];
  int n = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  ++p;  // 'e'
  // from_chars accepts a leading minus but not a plus.
  if (*p == '+') ++p;
  int exp = 0;
  std::from_chars(p, res.ptr, exp);
  if (exp >= lo && exp <= hi) {
    if (exp >= 0) {
      // Digits before the point; missing ones are filled with zeros. 1234.5 has digits 12345 and
      // exp 3, so four go before the point and "5" after it; 1e15 has the single digit 1 and gets
      // fifteen zeros, then ".0".
      const int whole = exp + 1;
      for (int i = 0; i < whole; ++i) *o++ = i < n ? digits[i] : '0';
      *o++ = '.';
      if (n > whole)
        for (int i = whole; i < n; ++i) *o++ = digits[i];
      else
        *o++ = '0';
    } else {
      *o++ = '0';
      *o++ = '.';
      // 0.00012 has digits 12 and exp -4: three zeros after the point, then "12".
      for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
      for (int i = 0; i < n; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      for (int i = 1; i < n; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    // Written again from the integer, which drops the zero padding of to_chars: "1e-07" becomes
    // "1e-7".
    o = std::to_chars(o, o + 8, exp < 0 ? -exp : exp).ptr;
  }
  return static_cast<std::size_t>(o - out);
}

template <class F>
std::string format(F x, int lo, int hi) {
  char out[64];
  return std::string(out, layout(x, lo, hi, out));
}

}  // namespace

std::string format_f64(double x) { return format(x, -5, 15); }
std::string format_f32(float x) { return format(x, -6, 12); }

namespace {

// The escape a byte needs inside a JSON string, or nothing when it stands for
// itself; `u` holds a \u00XX escape.
std::string_view escape(unsigned char c, char (&u)[6]) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    default:
      // Bytes from 0x80 up also pass unchanged, so UTF-8 text is kept as it is. The unsigned
      // parameter matters here: as negative chars they would fall below 0x20.
      if (c >= 0x20) return {};
      u[0] = '\\';
      u[1] = 'u';
      u[2] = '0';
      u[3] = '0';
      u[4] = hex[c >> 4];
      u[5] = hex[c & 15];
      // The view points into the caller's buffer and holds until the next call that uses it.
      return {u, 6};
  }
}

// The length append_string gives.
std::size_t quoted_size(std::string_view s) {
  char u[6];
  std::size_t n = 2;
  for (char ch : s) {
    const std::string_view e = escape(static_cast<unsigned char>(ch), u);
    n += e.empty() ? 1 : e.size();
  }
  return n;
}

// The longest number the writer gives: a sign, 17 significant digits, a
// point and a three-digit exponent ("-1.2345678901234567e-308"), or the
// zeros before 17 digits of a small positional value; 64-bit integers are shorter.
constexpr std::size_t kMaxNumberChars = 24;

}  // namespace

void append_string(std::string& out, std::string_view s) {
  char u[6];
  out.push_back('"');
  for (char ch : s) {
    const std::string_view e = escape(static_cast<unsigned char>(ch), u);
    if (e.empty())
      out.push_back(ch);
    else
      out.append(e);
  }
  out.push_back('"');
}

void Writer::reserve(std::size_t bytes) {
  // Reserving may move the buffer, so the advice below must come after it and use the new address.
  out_.reserve(files::huge_room(out_.size() + bytes));
  files::advise_huge_pages(out_.data(), out_.capacity());
}

Writer Writer::measuring(bool indented) {
  Writer w(indented);
  w.measuring_ = true;
  return w;
}

void Writer::put(char c) {
  if (measuring_)
    ++measured_;
  else
    out_.push_back(c);
}

void Writer::put(std::string_view s) {
  if (measuring_)
    measured_ += s.size();
  else
    out_.append(s);
}

void Writer::put_quoted(std::string_view s) {
  if (measuring_)
    measured_ += quoted_size(s);
  else
    append_string(out_, s);
}

void Writer::newline_indent(std::size_t depth) {
  if (measuring_) {
    measured_ += 1 + depth * 2;
    return;
  }
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

// Separates a value from what precedes it. After a key nothing is due, and clearing the flag here
// makes the next value count as a new entry again.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;  // top-level value
  if (!empty_.back()) put(',');
  empty_.back() = false;
  if (indented_) newline_indent(empty_.size());
}

void Writer::open(char c) {
  // Must run before the push: the comma and indent belong to the enclosing container.
  before_value();
  put(c);
  empty_.push_back(true);
}

// Needs an open container, and trusts the caller for the matching bracket. The pop comes before
// the line break so that the bracket lines up with the parent's level; an empty container stays on
// one line as "{}" or "[]".
void Writer::close(char c) {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  if (indented_ && !was_empty) newline_indent(empty_.size());
  put(c);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
  if (!empty_.back()) put(',');
  empty_.back() = false;
  if (indented_) newline_indent(empty_.size());
  put_quoted(k);
  put(indented_ ? ": " : ":");
  after_key_ = true;
}

void Writer::string(std::string_view s) {
  before_value();
  put_quoted(s);
}

void Writer::boolean(bool b) {
  before_value();
  put(b ? "true" : "false");
}

void Writer::u64(std::uint64_t v) {
  before_value();
  if (measuring_) {
    measured_ += kMaxNumberChars;
    return;
  }
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
}

void Writer::i64(std::int64_t v) {
  before_value();
  if (measuring_) {
    measured_ += kMaxNumberChars;
    return;
  }
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
}

void Writer::f64(double v) {
  before_value();
  // Noted before the measuring return, so a measuring pass reports non-finite values too.
  if (!std::isfinite(v)) non_finite_ = true;
  if (measuring_) {
    measured_ += kMaxNumberChars;
    return;
  }
  char buf[64];
  out_.append(buf, layout(v, -5, 15, buf));
}

void Writer::f32(float v) {
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  if (measuring_) {
    measured_ += kMaxNumberChars;
    return;
  }
  char buf[64];
  out_.append(buf, layout(v, -6, 12, buf));
}

void Writer::null() {
  before_value();
  put("null");
}

}  // namespace design::project::json
