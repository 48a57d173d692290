/*
 * Parses JSON text into a tree and turns the tree's values into typed fields, with a readable
 * message for whatever does not fit. parse feeds the library's events through Builder, which adds
 * limits and shortens messages before passing them on to the DOM builder. The read functions then
 * take one value each; read_array, read_variant and read_record call back for the values inside. A
 * mismatch ends in fail, which throws ReadError, and nested reads run under at with the key or
 * index they belong to.
 */
#include "design/project/json_reader.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "design/project/json_writer.hpp"
#include "text/shorten.hpp"

namespace design::project::json {

namespace {

constexpr std::size_t kMaxDepth = 127;
// Enough of a bad token or name to recognise it; a message stays one line.
constexpr std::size_t kExcerptChars = 40;
// The parser's message with the text it quotes ("last read: '…'", "number
// overflow parsing '…'") cut to an excerpt. The quote ends the message or
// comes before a short "; expected …".
std::string shorten_quoted(std::string m) {
  // Both openings end with the quote that starts the quoted text, so from is the first character
  // to shorten and the quote itself is kept.
  constexpr std::string_view kOpenings[] = {"last read: '", "overflow parsing '"};
  constexpr std::string_view kExpected = "'; expected ";
  for (std::string_view opening : kOpenings) {
    const std::size_t at = m.find(opening);
    if (at == std::string::npos) continue;
    const std::size_t from = at + opening.size();
    // The last match is taken, because the quoted text may itself contain these words.
    std::size_t to = m.rfind(kExpected);
    // A tail longer than the marker plus 40 characters means the match lay inside the quoted text.
    // The closing quote must then be the last character; if it is not, or if it is the opening
    // quote itself, the message is returned unchanged.
    if (to == std::string::npos || to < from || m.size() - to > kExpected.size() + kExcerptChars) {
      if (m.back() != '\'' || m.size() - 1 < from) return m;
      to = m.size() - 1;
    }
    return m.substr(0, from) + excerpt(std::string_view(m).substr(from, to - from)) + m.substr(to);
  }
  return m;
}

// Builds the value like the library's own DOM builder, refusing too deep
// nesting and, on request, a key repeated in one object.
class Builder {
 public:
  // The false turns off the DOM builder's exceptions, so errors come back through return values.
  // Only a reference to the options is kept; they must outlive the Builder, as parse's own
  // parameter does.
  Builder(Value& root, const ParseOptions& opts) : dom_(root, false), opts_(opts) {}

  bool null() { return dom_.null(); }
  bool boolean(bool b) { return dom_.boolean(b); }
  bool number_integer(Value::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Value::number_unsigned_t v) { return dom_.number_unsigned(v); }
  // The library reports an integer beyond 64 bits as a float, along with its text. Digits alone,
  // with no sign, point or exponent, show that it was written as an integer, so under the
  // outermost "version" key the exact digits are kept in big_version while the tree gets the
  // rounded number.
  bool number_float(Value::number_float_t v, const Value::string_t& s) {
    if (opts_.big_version && keys_.size() == 1 && top_key_ == "version" &&
        s.find_first_not_of("0123456789") == std::string::npos)
      *opts_.big_version = s;
    return dom_.number_float(v, s);
  }
  bool string(Value::string_t& s) { return dom_.string(s); }
  bool binary(Value::binary_t& b) { return dom_.binary(b); }
  bool start_object(std::size_t n) {
    if (!deeper()) return false;
    // One set of keys for each open object, so the same name may appear in different objects.
    // end_object removes it again; arrays change only the depth.
    keys_.emplace_back();
    return dom_.start_object(n);
  }
  bool key(Value::string_t& k) {
    // Without reject_duplicates the insert is never reached and the sets stay empty. A repeated
    // key then goes to the DOM builder, where the later value replaces the earlier one.
    if (opts_.reject_duplicates && !keys_.back().insert(k).second) {
      error_ = "duplicate field `" + excerpt(k) + "`";
      return false;
    }
    // A single open set means the key belongs to the outermost object. number_float relies on this
    // name later, when the value arrives.
    if (keys_.size() == 1) top_key_ = k;
    return dom_.key(k);
  }
  bool end_object() {
    --depth_;
    keys_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    if (!deeper()) return false;
    return dom_.start_array(n);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class E>
  bool parse_error(std::size_t, const std::string&, const E& ex) {
    std::string m = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (!m.empty() && m.front() == '[') {
      auto close = m.find("] ");
      if (close != std::string::npos) m.erase(0, close + 2);
    }
    error_ = shorten_quoted(std::move(m));
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Returning false from an event stops the parser, so the message set here is the one parse
  // reports. The 127th level passes and the 128th does not.
  bool deeper() {
    if (++depth_ > kMaxDepth) {
      error_ = "recursion limit exceeded: more than 127 nested arrays and objects";
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Value> dom_;
  const ParseOptions& opts_;
  std::size_t depth_ = 0;
  std::vector<std::unordered_set<std::string>> keys_;
  std::string top_key_;
  std::string error_;
};

// Words for the value found, used in the "invalid type" messages. Long strings are cut by excerpt,
// and arrays and objects are named without their content.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + format_f64(v.get<double>()) + "`";
    case Value::value_t::string: {
      std::string s;
      append_string(s, excerpt(v.get_ref<const std::string&>()));
      return "string " + s;
    }
    case Value::value_t::array: return "array";
    case Value::value_t::object: return "object";
    default: return "value";
  }
}

// For the names Corner and Smooth this gives `Corner`, `Smooth`.
std::string one_of(std::span<const std::string_view> names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += ", ";
    s += "`";
    s += names[i];
    s += "`";
  }
  return s;
}

[[noreturn]] void fail_variant(std::string_view got, std::span<const std::string_view> names) {
  fail("unknown variant `" + excerpt(got) + "`, expected one of " + one_of(names));
}

std::size_t find_name(std::string_view got, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == got) return i;
  fail_variant(got, names);
}

}  // namespace

std::string excerpt(std::string_view s) { return text::shorten(s, kExcerptChars); }

std::expected<Value, std::string> parse(std::string_view text, ParseOptions opts) {
  Value root;
  Builder b(root, opts);
  // The final true makes the parser insist on the end of the text after the value, so {} followed
  // by more text is an error.
  bool ok = Value::sax_parse(text.begin(), text.end(), &b, nlohmann::detail::input_format_t::json, true);
  if (!ok || !b.error().empty()) return std::unexpected(b.error().empty() ? std::string("invalid JSON") : b.error());
  return root;
}

void fail(std::string msg) { throw ReadError{std::move(msg), {}}; }

void fail_type(const Value& v, std::string_view expected) {
  fail("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

void fail_missing(std::string_view key) { fail("missing field `" + std::string(key) + "`"); }

void fail_length(std::size_t got, std::string_view expected) {
  fail("invalid length " + std::to_string(got) + ", expected " + std::string(expected));
}

std::string index_key(std::size_t i) { return "[" + std::to_string(i) + "]"; }

bool is_null(const Value& v) { return v.is_null(); }
bool is_array(const Value& v) { return v.is_array(); }

double read_f64(const Value& v) {
  // Integers count as numbers too, so 5 reads as 5.0; a number in quotes is refused.
  if (!v.is_number()) fail_type(v, "a number");
  return v.get<double>();
}

float saturate_f32(double v) {
  // Saturate instead of converting an out-of-range double (undefined behaviour).
  constexpr double kMax = std::numeric_limits<float>::max();
  // 1e39 becomes the largest float, about 3.4e38, and -1e39 its negative.
  return static_cast<float>(std::clamp(v, -kMax, kMax));
}

float read_f32(const Value& v) { return saturate_f32(read_f64(v)); }

bool read_bool(const Value& v) {
  if (!v.is_boolean()) fail_type(v, "a boolean");
  return v.get<bool>();
}

// Takes integers only: 3.0 is a floating point value in the tree and fails by type, though it is
// whole. With max 255, the number 300 gives "invalid value: integer `300`, expected an integer
// from 0 to 255".
std::uint64_t read_uint(const Value& v, std::uint64_t max) {
  const std::string expected =
      max == UINT64_MAX ? std::string("a non-negative integer") : "an integer from 0 to " + std::to_string(max);
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > max) fail("invalid value: integer `" + std::to_string(u) + "`, expected " + expected);
    return u;
  }
  // The parser gives "-0" as a signed zero integer; it is not negative.
  if (v.is_number_integer() && v.get<std::int64_t>() == 0) return 0;
  // Unsigned values and zero have returned by now, so this is a negative integer; the last line is
  // left with floats and values that are not numbers.
  if (v.is_number_integer())
    fail("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) + "`, expected " + expected);
  fail_type(v, expected);
}

std::string read_string(const Value& v) {
  if (!v.is_string()) fail_type(v, "a string");
  return v.get<std::string>();
}

Rgb read_rgb(const Value& v) {
  if (!v.is_array()) fail_type(v, "a colour array of three integers");
  // The count is checked before the loop, which then indexes three entries without further tests.
  if (v.size() != 3) fail_length(v.size(), "3 values (red, green, blue)");
  Rgb c{};
  for (std::size_t i = 0; i < 3; ++i)
    at(index_key(i), [&] { c[i] = static_cast<std::uint8_t>(read_uint(v[i], 255)); });
  return c;
}

// Takes the bare name or an object with the name as its one key and null as its value, and returns
// the name's position in names.
std::size_t read_unit_enum(const Value& v, std::span<const std::string_view> names) {
  if (v.is_string()) return find_name(v.get_ref<const std::string&>(), names);
  if (v.is_object()) {
    if (v.size() != 1) fail("invalid value: object with " + std::to_string(v.size()) + " keys, expected one of " + one_of(names));
    auto it = v.begin();
    std::size_t i = find_name(it.key(), names);
    if (!it->is_null()) at(it.key(), [&] { fail_type(*it, "null"); });
    return i;
  }
  fail_type(v, "one of " + one_of(names));
}

// carries[i] tells whether name i comes with data. Such a name must be the key of an object, while
// one without data may also stand as a plain string. The pointer returned leads into v, so it
// holds only as long as v does, and it is null for a name without data.
Tagged read_tagged(const Value& v, std::span<const std::string_view> names, std::span<const bool> carries) {
  if (v.is_string()) {
    std::size_t i = find_name(v.get_ref<const std::string&>(), names);
    if (carries[i]) fail_type(v, "an object holding the data of `" + std::string(names[i]) + "`");
    return {i, nullptr};
  }
  if (v.is_object()) {
    if (v.size() != 1)
      fail("invalid value: object with " + std::to_string(v.size()) + " keys, expected an object with exactly one key");
    auto it = v.begin();
    std::size_t i = find_name(it.key(), names);
    if (!carries[i]) {
      if (!it->is_null()) at(it.key(), [&] { fail_type(*it, "null"); });
      return {i, nullptr};
    }
    return {i, &*it};
  }
  fail_type(v, "a string or an object with one of " + one_of(names));
}

std::size_t read_variant(const Value& v, std::span<const std::string_view> names, std::span<const bool> carries,
                         FnRef<void(std::size_t, const Value&)> data) {
  const Tagged t = read_tagged(v, names, carries);
  if (t.data) data(t.index, *t.data);
  return t.index;
}

void read_array(const Value& v, FnRef<void(std::size_t, const Value&)> each) {
  if (!v.is_array()) fail_type(v, "an array");
  for (std::size_t i = 0; i < v.size(); ++i) at(index_key(i), [&] { each(i, v[i]); });
}

// Gives 0 for a value that is not an array instead of failing; read_array is the one that reports
// the wrong type.
std::size_t array_size(const Value& v) { return v.is_array() ? v.size() : 0; }

void read_record(const Value& v, const RecordForm& form, FnRef<void(std::size_t, const Value&)> field) {
  const std::size_t n = form.keys.size();
  if (v.is_object()) {
    // One bit for each key of the form, so a form can have at most 32 keys. Keys the form does not
    // know are passed over without an error.
    std::uint32_t seen = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      for (std::size_t i = 0; i < n; ++i) {
        if (form.keys[i] == k) {
          seen |= 1u << i;
          at(k, [&] { field(i, *it); });
          break;
        }
      }
    }
    // Runs after all values have been read, so a bad value is reported before a missing one. Of
    // several missing fields, the first in the form's order is named.
    for (std::size_t i = 0; i < n; ++i)
      if ((form.required >> i & 1u) && !(seen >> i & 1u)) fail_missing(form.keys[i]);
    return;
  }
  if (form.positional && v.is_array()) {
    if (v.size() < form.min_values || v.size() > n) {
      // A thread, with a minimum of 2 and five keys, gives "2 to 5 values for a thread"; a point,
      // where both are 2, gives "2 values for a point".
      std::string expected = form.min_values == n ? std::to_string(n) + " values"
                                                  : std::to_string(form.min_values) + " to " + std::to_string(n) + " values";
      fail_length(v.size(), expected + " for " + std::string(form.what));
    }
    // Values take their keys by position, so an entry of an array is placed under its field's name
    // rather than its index. Fields past the end of a short array keep their initial values.
    for (std::size_t i = 0; i < v.size(); ++i) at(form.keys[i], [&] { field(i, v[i]); });
    return;
  }
  fail_type(v, form.positional ? std::string(form.what) + " object or array" : std::string(form.what) + " object");
}

}  // namespace design::project::json
