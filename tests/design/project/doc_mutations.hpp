#pragma once
// Damaged design documents for robustness tests: seed documents (a full design
// in the current format and the version-1 fixtures) and deterministic damage —
// truncation, flipped bytes, spliced tokens, deep nesting and odd numbers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <iterator>
#include <utility>
#include <vector>

#include "support/rng.hpp"
#include "design/project/project.hpp"
#include "design/project/sample_design.hpp"
#include "design/project/temp_dir.hpp"

namespace design::project::testing {

using test_support::Rng;

struct Seed {
  std::string name;
  std::string text;
};

// The full design with a drawn running-stitch path and hand stitches added, so
// that damaged numbers reach the stitch engine, in the current format; then
// every version-1 fixture.
inline std::vector<Seed> seed_documents() {
  Design d = full_design();
  EmbObject run;
  run.id = d.next_id++;
  run.name = "Run";
  run.shape = Path{{geometry::Node::corner({0, 0}), geometry::Node::corner({20, 5}),
                    geometry::Node::corner({25, 30})},
                   true};
  run.style = params::Style::Run;
  d.objects.push_back(run);
  for (auto& o : d.objects) o.visible = true;
  std::vector<Seed> out;
  auto text = document_text(d, std::nullopt, true);
  if (text) out.push_back({"full", *text});
  for (const char* f : {"v1_lines.json", "v1_shapes.json", "v1_array.json", "golden.vlm"})
    out.push_back({f, slurp(fixture(f))});
  return out;
}

// Byte ranges [begin, end) of the number tokens outside strings.
inline std::vector<std::pair<std::size_t, std::size_t>> number_spans(std::string_view t) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  bool in_string = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i + 1;
      while (j < t.size() && (std::string_view("0123456789.eE+-").find(t[j]) != std::string_view::npos)) ++j;
      spans.emplace_back(i, j);
      i = j - 1;
    }
  }
  return spans;
}

// Values that break naive code: out of every integer range, beyond the double
// range, denormal, negative, fractional where counts are expected.
inline const std::vector<std::string>& odd_numbers() {
  static const std::vector<std::string> v = {
      "1e12", "-1e12", "1e308", "-1e308", "1e-300", "0", "-1", "-0.0", "0.5", "3",
      "4294967296", "18446744073709551615", "18446744073709551616", "-9223372036854775809",
      "1e400", "255", "256", "65536", "2147483648", "-2147483649", "1.7976931348623157e308"};
  return v;
}

// Every number of `text` replaced in turn by `per_field` odd values (one
// number at a time); the values rotate so that each one reaches many fields.
inline std::vector<std::string> with_odd_numbers(const std::string& text, std::size_t per_field) {
  std::vector<std::string> out;
  const auto& odd = odd_numbers();
  std::size_t k = 0;
  for (const auto& [b, e] : number_spans(text)) {
    for (std::size_t j = 0; j < per_field; ++j)
      out.push_back(text.substr(0, b) + odd[k++ % odd.size()] + text.substr(e));
  }
  return out;
}

// Every number of `text` replaced at once by one odd value.
inline std::vector<std::string> all_numbers_odd(const std::string& text) {
  std::vector<std::string> out;
  const auto spans = number_spans(text);
  for (const auto& v : odd_numbers()) {
    std::string s;
    std::size_t at = 0;
    for (const auto& [b, e] : spans) {
      s += text.substr(at, b - at);
      s += v;
      at = e;
    }
    s += text.substr(at);
    out.push_back(std::move(s));
  }
  return out;
}

// Truncations, byte flips, spliced tokens and deepened nesting, `count` of each
// kind, from a fixed seed.
inline std::vector<std::string> damaged(const std::string& text, std::uint64_t seed, std::size_t count) {
  static const char* const kTokens[] = {
      "{",     "}",      "[",       "]",     ",",        ":",         "\"",          "null",
      "true",  "false",  "\"\"",    "[]",    "{}",       "1e999",     "-",           "\"\\u0000\"",
      "\"\\ud800\"",     "\xff\xfe", "\"shape\"", "{\"Path\":{}}", "[[1e12,1e12]]", "\"\\",    "0x10",
      "NaN",   "Infinity", "[[[[",   "]]]]",  "\"version\": 99", "\"objects\": {}", "\"threads\": [1]"};
  std::vector<std::string> out;
  if (text.empty()) return out;
  Rng rng{seed | 1};
  for (std::size_t k = 0; k < count; ++k) {
    out.push_back(text.substr(0, rng.below(text.size())));  // truncated
    std::string flipped = text;
    for (std::size_t n = 1 + rng.below(4); n > 0; --n)
      flipped[rng.below(flipped.size())] ^= static_cast<char>(1u << rng.below(8));
    out.push_back(std::move(flipped));
    std::string spliced = text;
    for (std::size_t n = 1 + rng.below(3); n > 0; --n) {
      const std::size_t at = rng.below(spliced.size() + 1);
      const std::size_t cut = rng.below(2) == 0 ? 0 : rng.below(8);
      spliced.replace(at, std::min(cut, spliced.size() - at), kTokens[rng.below(std::size(kTokens))]);
    }
    out.push_back(std::move(spliced));
  }
  // Nesting far deeper than any document: inside a value and as the whole text.
  for (std::size_t depth : {64u, 1000u, 100000u}) {
    const std::size_t at = text.find('[');
    if (at != std::string::npos)
      out.push_back(text.substr(0, at) + std::string(depth, '[') + text.substr(at) + std::string(depth, ']'));
    out.push_back(std::string(depth, '['));
    std::string objs;
    for (std::size_t i = 0; i < depth; ++i) objs += "{\"a\":";
    out.push_back(objs);
  }
  return out;
}

// Every damaged form of every seed.
inline std::vector<std::string> all_damaged_documents(std::size_t per_seed) {
  std::vector<std::string> out;
  std::uint64_t s = 7;
  for (const auto& seed : seed_documents()) {
    for (auto& t : damaged(seed.text, s++, per_seed)) out.push_back(std::move(t));
    for (auto& t : all_numbers_odd(seed.text)) out.push_back(std::move(t));
  }
  return out;
}

}  // namespace design::project::testing
