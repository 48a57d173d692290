#include "design/project/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace design::project::json {

namespace {

// Lays out the shortest scientific digits of to_chars ("-d.ddde-XX") by the
// document rules into `out` (at least 64 bytes); positional when lo <= exponent
// <= hi. Returns the length.
template <class F>
std::size_t layout(F x, int lo, int hi, char* out) {
  auto put = [&](std::string_view s) { return static_cast<std::size_t>(std::copy(s.begin(), s.end(), out) - out); };
  if (!std::isfinite(x)) return put("null");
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
  if (*p == '+') ++p;
  int exp = 0;
  std::from_chars(p, res.ptr, exp);
  if (exp >= lo && exp <= hi) {
    if (exp >= 0) {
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

void append_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void Writer::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;  // top-level value
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  if (indented_) newline_indent(empty_.size());
}

void Writer::open(char c) {
  before_value();
  out_.push_back(c);
  empty_.push_back(true);
}

void Writer::close(char c) {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  if (indented_ && !was_empty) newline_indent(empty_.size());
  out_.push_back(c);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  if (indented_) newline_indent(empty_.size());
  append_string(out_, k);
  out_ += indented_ ? ": " : ":";
  after_key_ = true;
}

void Writer::string(std::string_view s) {
  before_value();
  append_string(out_, s);
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
}

void Writer::i64(std::int64_t v) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
}

void Writer::f64(double v) {
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  char buf[64];
  out_.append(buf, layout(v, -5, 15, buf));
}

void Writer::f32(float v) {
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  char buf[64];
  out_.append(buf, layout(v, -6, 12, buf));
}

void Writer::null() {
  before_value();
  out_ += "null";
}

}  // namespace design::project::json
