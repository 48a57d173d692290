#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every sequence at every offset of an ASCII run longer than two words, so
// that it starts, straddles and ends each word the check reads at once.
constexpr std::size_t kRun = 19;

TEST(Utf8Valid, SequencesAnywhereInAsciiRuns) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"two bytes", "\xC3\xA9", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\xA7\xB5", true},
      {"stray byte", "\xFF", false},
      {"lone continuation", "\x80", false},
      {"overlong", "\xC0\x80", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE2\x82", false},
  };
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= kRun; ++at) {
      std::string s(kRun, 'a');
      s.insert(at, c.bytes);
      EXPECT_EQ(text::utf8::valid(s), c.valid) << c.name << " at " << at;
    }
  }
  EXPECT_TRUE(text::utf8::valid(std::string(kRun, 'a')));
  EXPECT_TRUE(text::utf8::valid(""));
}

}  // namespace
