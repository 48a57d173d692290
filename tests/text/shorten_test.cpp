#include "text/shorten.hpp"

#include <gtest/gtest.h>

namespace {

struct ShortenCase {
  const char* name;
  std::string in;
  std::size_t max;
  std::string out;
};

class Shorten : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(Shorten, KeepsWholeCharactersAndMarksTheCut) {
  EXPECT_EQ(text::shorten(GetParam().in, GetParam().max), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Shorten,
    ::testing::Values(ShortenCase{"FitsExactly", "abcde", 5, "abcde"}, ShortenCase{"OneTooMany", "abcdef", 5, "abcd\u2026"},
                      // Characters are counted, not bytes: five two-byte letters fit in five.
                      ShortenCase{"CountsCodePoints", "\u00E9\u00E9\u00E9\u00E9\u00E9", 5, "\u00E9\u00E9\u00E9\u00E9\u00E9"},
                      ShortenCase{"NeverSplitsASequence", "\u20AC\u20AC\u20AC\u20AC", 3, "\u20AC\u20AC\u2026"},
                      // A malformed byte is one character and is kept as it was.
                      ShortenCase{"MalformedByteCountsOne", "a\xFF" "bcd", 3, "a\xFF\u2026"},
                      ShortenCase{"Empty", "", 3, ""}, ShortenCase{"NoRoom", "abc", 0, ""}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
