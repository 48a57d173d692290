#pragma once
// Reading design data from parsed JSON values: the text parser (nesting limit,
// optional refusal of repeated keys) and the typed helpers every record reader
// uses. Errors are thrown as ReadError inside a read and turned into one
// message by run(), which appends the key path ("at objects[2].params").
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "design/design.hpp"

namespace design::project::json {

using Value = nlohmann::json;

struct ParseOptions {
  // A key given twice in one object fails (text read directly); otherwise
  // the last occurrence wins (documents).
  bool reject_duplicates = false;
  // When set, receives the digits of a top-level "version" integer too large
  // for 64 bits (the parsed value then holds a float).
  std::string* big_version = nullptr;
};

// Parses a whole JSON text. At most 127 levels of arrays and objects nest.
// The error is the parser's text, e.g. "syntax error at line 1, column 3: ...".
std::expected<Value, std::string> parse(std::string_view text, ParseOptions opts = {});

struct ReadError {
  std::string msg;
  std::string path;  // keys and indices from the record read to the failure
};

// A text from the file as a message quotes it: a few dozen characters at most.
std::string excerpt(std::string_view s);

[[noreturn]] void fail(std::string msg);
[[noreturn]] void fail_type(const Value& v, std::string_view expected);
[[noreturn]] void fail_missing(std::string_view key);
[[noreturn]] void fail_length(std::size_t got, std::string_view expected);

// Prepends a key or an index to the path of an error thrown by f.
template <class F>
decltype(auto) at(std::string_view key, F&& f) {
  try {
    return f();
  } catch (ReadError& e) {
    if (e.path.empty() || e.path.front() == '[')
      e.path.insert(0, key);
    else
      e.path.insert(0, std::string(key) + ".");
    throw;
  }
}
std::string index_key(std::size_t i);

// Runs a read and gives its value or the error message.
template <class F>
auto run(F&& f) -> std::expected<std::remove_cvref_t<decltype(f())>, std::string> {
  try {
    return f();
  } catch (ReadError& e) {
    if (!e.path.empty()) e.msg += " at " + e.path;
    return std::unexpected(std::move(e.msg));
  }
}

// Non-owning callable reference.
template <class Sig>
class FnRef;
template <class R, class... A>
class FnRef<R(A...)> {
 public:
  template <class F>
  FnRef(F&& f)  // NOLINT: implicit from any callable
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); }) {}
  R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

bool is_null(const Value& v);
bool is_array(const Value& v);
double read_f64(const Value& v);
float read_f32(const Value& v);
bool read_bool(const Value& v);
std::uint64_t read_uint(const Value& v, std::uint64_t max);
std::string read_string(const Value& v);
Rgb read_rgb(const Value& v);
// A 64-bit value as the nearest float, saturated instead of out of range.
float saturate_f32(double v);
// Nothing for null, otherwise read(v). V is a parsed value or a cursor (json_events.hpp).
template <class V, class F>
auto read_opt(V& v, F&& read) -> std::optional<std::remove_cvref_t<decltype(read(v))>> {
  if (is_null(v)) return std::nullopt;
  return read(v);
}

// A variant without data: its name as a string, or {"Name": null}.
std::size_t read_unit_enum(const Value& v, std::span<const std::string_view> names);
template <class E, class V, std::size_t N>
E read_enum(V& v, const std::string_view (&names)[N]) {
  return static_cast<E>(read_unit_enum(v, std::span<const std::string_view>(names, N)));
}

// An enum whose variants may carry data. `carries` tells per variant whether
// it has data. Gives the variant index and its data (null for a unit variant).
struct Tagged {
  std::size_t index = 0;
  const Value* data = nullptr;
};
Tagged read_tagged(const Value& v, std::span<const std::string_view> names, std::span<const bool> carries);
// The same, calling data(index, value) for a variant with data; gives the index.
std::size_t read_variant(const Value& v, std::span<const std::string_view> names, std::span<const bool> carries,
                         FnRef<void(std::size_t, const Value&)> data);

// Calls each(i, element) for every element of an array, the path naming [i].
void read_array(const Value& v, FnRef<void(std::size_t, const Value&)> each);
std::size_t array_size(const Value& v);  // 0 for a non-array
inline std::size_t size_hint(const Value& v) { return array_size(v); }
// Reads a list of T with an element reader.
template <class T, class V, class F>
std::vector<T> read_list(V& v, F&& elem) {
  std::vector<T> out;
  out.reserve(size_hint(v));
  read_array(v, [&](std::size_t, V& e) { out.push_back(elem(e)); });
  return out;
}

struct RecordForm {
  std::string_view what;                  // record name for type errors
  std::span<const std::string_view> keys;  // key table order
  std::uint32_t required = 0;             // bit i: keys[i] is required
  std::size_t min_values = 0;             // fewest values of the positional form
  bool positional = true;                 // an array in key order is accepted
};
// Reads a record given as an object (keys in any order, foreign keys skipped,
// missing required keys named after the last key) or positionally. field(i, v)
// is called for every value found, the path naming its key.
void read_record(const Value& v, const RecordForm& form, FnRef<void(std::size_t, const Value&)> field);

}  // namespace design::project::json
