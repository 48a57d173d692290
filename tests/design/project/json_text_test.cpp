/*
 * Pins down the JSON layer beneath the document code: how numbers and strings are spelled, how the
 * writer lays out nested values, and what the parser refuses. The writer tests drive a Writer
 * through begin, key, value and end calls and compare the finished text byte for byte. The same
 * calls are replayed on a measuring writer, whose size must never fall below the real text. The
 * parser tests cover the nesting limit, repeated keys and the form of error messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "design/project/json_reader.hpp"
#include "design/project/json_writer.hpp"

namespace pj = design::project::json;

// The cases sit on both sides of each switch in notation. 0.00001 is written out but 9e-6 takes an
// exponent, and 1e15 is written out but 1e16 becomes "1e+16". Whole numbers keep ".0", negative
// zero keeps its sign, and NaN and the infinities become null because JSON has no word for them.
TEST(JsonNumbers, F64Layout) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {3.0, "3.0"},
      {100.0, "100.0"},
      {0.25, "0.25"},
      {0.00001, "0.00001"},
      {0.0000125, "0.0000125"},
      {9e-6, "9e-6"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.2345e17, "1.2345e+17"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(pj::format_f64(c.x), c.text) << c.text;
}

// A float must be formatted from its own shortest digits. Widened to double first, 0.35f would
// come out as 0.3499999940395355. The switch to an exponent also comes earlier than for doubles:
// 1e12f is written out and 1e13f is not.
TEST(JsonNumbers, F32UsesItsOwnDigitsAndRange) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {
      {0.35f, "0.35"}, {0.55f, "0.55"},     {1.0f, "1.0"},   {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"}, {1e-6f, "0.000001"}, {1e-7f, "1e-7"}, {-0.0f, "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(pj::format_f32(c.x), c.text) << c.text;
}

TEST(JsonNumbers, WrittenDigitsReadBackToTheSameValue) {
  for (double x : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 1e-5, 9.999999999999999e15}) {
    // Reads the digits with nlohmann::json directly, and the comparison is exact, so one digit too
    // few for a value such as 1/3 would fail.
    double back = nlohmann::json::parse(pj::format_f64(x)).get<double>();
    EXPECT_EQ(back, x) << pj::format_f64(x);
  }
}

TEST(JsonStrings, Escaping) {
  std::string out;
  pj::append_string(out, std::string("a\"b\\c/d\b\t\n\f\r\x01\x1f\x7f \xC3\xA9", 18));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001f\x7f \xC3\xA9\"");
}

namespace {
// Places empty and filled containers side by side and nests one object in another. The calls name
// only structure, so commas, line breaks and indentation all come from the writer.
std::string sample(bool indented) {
  pj::Writer w(indented);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.end_array();
  w.key("b");
  w.begin_object();
  w.end_object();
  w.key("rgb");
  w.begin_array();
  w.u64(1);
  w.u64(2);
  w.u64(3);
  w.end_array();
  w.key("d");
  w.begin_object();
  w.key("e");
  w.boolean(true);
  w.key("f");
  w.null();
  w.end_object();
  w.end_object();
  return w.take();
}
}  // namespace

// Empty containers stay on one line even when indented, each level adds two spaces, and no newline
// follows the last brace.
TEST(JsonWriter, IndentedAndCompactLayouts) {
  EXPECT_EQ(sample(true),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"rgb\": [\n"
            "    1,\n"
            "    2,\n"
            "    3\n"
            "  ],\n"
            "  \"d\": {\n"
            "    \"e\": true,\n"
            "    \"f\": null\n"
            "  }\n"
            "}");
  EXPECT_EQ(sample(false), "{\"a\":[],\"b\":{},\"rgb\":[1,2,3],\"d\":{\"e\":true,\"f\":null}}");
}

TEST(JsonWriter, NotesNonFiniteValues) {
  pj::Writer w(false);
  w.begin_array();
  w.f64(1.0);
  EXPECT_FALSE(w.wrote_non_finite());
  w.f64(std::nan(""));
  w.end_array();
  // The flag outlasts the value that set it. The text alone could not tell this null from one
  // written on purpose.
  EXPECT_TRUE(w.wrote_non_finite());
  EXPECT_EQ(w.text(), "[1.0,null]");
}

// The measuring writer counts what the writer writes, each number as long as
// the longest one can be.
TEST(JsonWriter, MeasuringBoundsTheText) {
  // Contains no numbers, so the measured size must equal the written size exactly. The key and the
  // string hold characters that grow when escaped, which a count of input bytes would miss.
  auto structure = [](pj::Writer& w) {
    w.begin_object();
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("q\"uo\\te");
    w.begin_array();
    w.string("a\x01\b\t\n\f\r\"\\/\u00e9\U0001F9F5");
    w.begin_object();
    w.end_object();
    w.begin_object();
    w.key("deeper");
    w.boolean(false);
    w.end_object();
    w.null();
    w.end_array();
    w.end_object();
  };
  for (bool indented : {true, false}) {
    pj::Writer text(indented), room = pj::Writer::measuring(indented);
    structure(text);
    structure(room);
    EXPECT_EQ(room.size(), text.size()) << text.text();
    // A measuring writer counts without storing any text.
    EXPECT_TRUE(room.text().empty());
  }
  // The longest forms of every number kind.
  auto numbers = [](pj::Writer& w) {
    w.begin_array();
    w.f64(-1.2345678901234567e-308);
    w.f64(-0.000012345678901234567);
    w.f64(-1234567890123456.7);
    w.f64(-std::numeric_limits<double>::max());
    w.f32(-std::numeric_limits<float>::denorm_min());
    w.f32(-1.2345678e-7f);
    w.u64(std::numeric_limits<std::uint64_t>::max());
    w.i64(std::numeric_limits<std::int64_t>::min());
    w.end_array();
  };
  pj::Writer text(false), room = pj::Writer::measuring(false);
  numbers(text);
  numbers(room);
  constexpr std::size_t kNumbers = 8, kLongest = 24;
  // Two brackets, seven commas and eight numbers at 24 each: 2 + 7 + 192 = 201. The real text may
  // be shorter, since each number is charged at its longest form.
  EXPECT_EQ(room.size(), 2 + (kNumbers - 1) + kNumbers * kLongest);
  EXPECT_LE(text.size(), room.size()) << text.text();
  // The sign, 17 digits, the point and "e-308" make 1 + 17 + 1 + 5 = 24. The next line reaches 24
  // without an exponent: sign, "0.", four zeros and 17 digits.
  EXPECT_EQ(pj::format_f64(-1.2345678901234567e-308).size(), kLongest);
  EXPECT_EQ(pj::format_f64(-0.000012345678901234567).size(), kLongest);
}

TEST(JsonParse, NestingLimitIs127) {
  // Opens and closes the same number of arrays, so the text is balanced and only its depth can
  // make it fail.
  auto nest = [](int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); };
  EXPECT_TRUE(pj::parse(nest(127)).has_value());
  auto deep = pj::parse(nest(128));
  ASSERT_FALSE(deep.has_value());
  EXPECT_NE(deep.error().find("recursion limit"), std::string::npos);
  // Deep nesting far beyond the limit fails the same way, without exhausting the stack.
  EXPECT_FALSE(pj::parse(nest(1000000)).has_value());
}

TEST(JsonParse, RepeatedKeys) {
  auto last = pj::parse(R"({"a": 1, "b": {"c": 1, "c": 2}})");
  ASSERT_TRUE(last.has_value());
  // By default the later value replaces the earlier one, in nested objects too.
  EXPECT_EQ((*last)["b"]["c"], 2);
  auto strict = pj::parse(R"({"a": 1, "b": {"c": 1, "c": 2}})", {.reject_duplicates = true});
  ASSERT_FALSE(strict.has_value());
  // The message names the repeated key alone, without the path to the object that holds it.
  EXPECT_EQ(strict.error(), "duplicate field `c`");
  // The same key in sibling objects is not a repetition.
  EXPECT_TRUE(pj::parse(R"([{"c": 1}, {"c": 2}])", {.reject_duplicates = true}).has_value());
}

TEST(JsonParse, Errors) {
  auto empty = pj::parse("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_NE(empty.error().find("end of input"), std::string::npos) << empty.error();
  // The library starts its exception texts with "[json.exception", and that prefix must not reach
  // the caller.
  EXPECT_EQ(empty.error().find("[json.exception"), std::string::npos);
  // The parser must reach the end of the text: a complete value followed by anything but
  // whitespace is an error.
  EXPECT_FALSE(pj::parse("{} x").has_value());
  EXPECT_FALSE(pj::parse("{\"a\": 1,}").has_value());
}
