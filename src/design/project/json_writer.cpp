#include "design/project/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace design::project::json {

namespace {

// Lays out the shortest scientific digits of to_chars ("-d.ddde-XX") by the
// document rules; positional when lo <= exponent <= hi.
template <class F>
std::string layout(F x, int lo, int hi) {
  if (!std::isfinite(x)) return "null";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (s.front() == '-') {
    out.push_back('-');
    s.remove_prefix(1);
  }
  const std::size_t epos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, epos))
    if (c != '.') digits.push_back(c);
  int exp = 0;
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  const int n = static_cast<int>(digits.size());
  if (exp >= lo && exp <= hi) {
    if (exp >= 0) {
      if (n <= exp + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exp + 1 - n), '0');
        out += ".0";
      } else {
        out.append(digits, 0, static_cast<std::size_t>(exp + 1));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(exp + 1));
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    out += std::to_string(std::abs(exp));
  }
  return out;
}

}  // namespace

std::string format_f64(double x) { return layout(x, -5, 15); }
std::string format_f32(float x) { return layout(x, -6, 12); }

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

void Writer::f64(double v) {
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  out_ += format_f64(v);
}

void Writer::f32(float v) {
  before_value();
  if (!std::isfinite(v)) non_finite_ = true;
  out_ += format_f32(v);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

}  // namespace design::project::json
