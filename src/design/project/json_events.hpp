#pragma once
// Reading design records straight from JSON text: a cursor that walks the
// text front to back, and the same typed helpers json_reader.hpp gives for
// parsed values, so that one record reader serves both (found by
// argument-dependent lookup on the cursor).
//
// The cursor takes only what the tree reader reads the same way: any other
// text (a syntax error, a wrong type, a number the tree would keep otherwise,
// a surrogate escape, a byte order mark, too deep nesting) throws ReadError
// with no message of its own, and the caller reads the text with the tree
// reader, whose messages are the documents' messages.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "design/design.hpp"
#include "design/project/json_reader.hpp"

namespace design::project::json::events {

class Cursor {
 public:
  explicit Cursor(std::string_view text);

  // The next character after white space, '\0' at the end of the text.
  char peek();
  // Consumes `open` ('{' or '['), one level deeper.
  void open(char open);
  // True while the container opened last has another entry; consumes the
  // comma before it, or the closing `close` after the last.
  bool more(char close);
  // An object's key and its colon; the view lasts until the next string read.
  std::string_view key();

  bool take_null();
  bool boolean();
  std::string string();
  // A string, valid until the next string read.
  std::string_view view();

  struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
  };
  Number number();

  void skip_value();
  // Entries of the array ahead, without consuming it.
  std::size_t array_size_ahead();
  // Only white space is left.
  void finish();

 private:
  void skip_space();
  void expect(char c);
  void literal(std::string_view word);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  bool fresh_ = false;  // the container opened last has no entry read yet
  std::string scratch_;  // a string with escapes, decoded
};

// Gives up the cursor read; the tree reader then reads the text.
[[noreturn]] void unreadable();

bool is_null(Cursor& c);  // consumes the null when there is one
bool is_array(Cursor& c);
double read_f64(Cursor& c);
float read_f32(Cursor& c);
bool read_bool(Cursor& c);
std::uint64_t read_uint(Cursor& c, std::uint64_t max);
std::string read_string(Cursor& c);
Rgb read_rgb(Cursor& c);
std::size_t read_unit_enum(Cursor& c, std::span<const std::string_view> names);
std::size_t read_variant(Cursor& c, std::span<const std::string_view> names, std::span<const bool> carries,
                         FnRef<void(std::size_t, Cursor&)> data);
void read_array(Cursor& c, FnRef<void(std::size_t, Cursor&)> each);
std::size_t array_size(Cursor& c);
inline std::size_t size_hint(Cursor&) { return 0; }  // lists grow as read
void read_record(Cursor& c, const RecordForm& form, FnRef<void(std::size_t, Cursor&)> field);
[[noreturn]] void fail_type(Cursor& c, std::string_view expected);

}  // namespace design::project::json::events
