#pragma once
// Writers of the document JSON text: one indented layout (two spaces per
// level, for documents and the library file) and one compact layout (no white
// space, for recovery copies and letter files). Both share the number and
// string formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace design::project::json {

// Shortest digits of a 64-bit float: positional for 1e-5 <= |x| < 1e16
// (integral values end in ".0"), otherwise d.ddde+N; "null" when not finite.
std::string format_f64(double x);
// The same with the digits of the 32-bit value, positional for 1e-6 <= |x| < 1e13.
std::string format_f32(float x);
// Appends a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view s);

class Writer {
 public:
  explicit Writer(bool indented) : indented_(indented) {}
  // A writer that keeps nothing and counts what the same calls would write,
  // each number as long as the longest: its size() bounds the text.
  static Writer measuring(bool indented);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts an entry of the current object; the value written next is its value.
  void key(std::string_view k);

  void string(std::string_view s);
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void f32(float v);
  void null();

  // Room for `bytes` more in one buffer, advised for huge pages. Its pages are
  // not mapped in ahead: a measured bound is more than the text needs.
  void reserve(std::size_t bytes);
  bool indented() const { return indented_; }
  // True once a NaN or an infinite value was written (as null).
  bool wrote_non_finite() const { return non_finite_; }
  const std::string& text() const { return out_; }
  // Bytes written, or the bound a measuring writer found.
  std::size_t size() const { return measuring_ ? measured_ : out_.size(); }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline_indent(std::size_t depth);
  void open(char c);
  void close(char c);
  void put(char c);
  void put(std::string_view s);
  void put_quoted(std::string_view s);

  std::string out_;
  bool indented_;
  bool after_key_ = false;
  bool non_finite_ = false;
  bool measuring_ = false;
  std::size_t measured_ = 0;
  std::vector<bool> empty_;  // per open container: nothing written into it yet
};

}  // namespace design::project::json
