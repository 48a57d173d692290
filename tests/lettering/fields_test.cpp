/*
 * Checks how {key} placeholders in a text are replaced from an ordered list of pairs. Each case
 * becomes its own named test, comparing the whole resulting string.
 */
#include "lettering/fields.hpp"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FieldCase {
  const char* name;
  const char* text;
  Pairs fields;
  const char* want;
};

class FillFields : public testing::TestWithParam<FieldCase> {};

TEST_P(FillFields, Replace) {
  EXPECT_EQ(lettering::fill_fields(GetParam().text, GetParam().fields), GetParam().want);
}

// Pairs are applied one after another, each in a single pass over the current text. With a before
// b, "{a}" becomes "{b}" and then "x"; with b first, nothing matches b yet and "{b}" stays. The
// single pass also keeps a value that contains its own key from looping.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillFields,
    testing::Values(FieldCase{"EveryOccurrence", "{name} and {name}!", {{"name", "Ana"}}, "Ana and Ana!"},
                    FieldCase{"DoubledBracesAreNoEscape", "{{name}}", {{"name", "Ana"}}, "{Ana}"},
                    FieldCase{"CaseSensitiveUntrimmed", "{Name} { name }", {{"name", "Ana"}}, "{Name} { name }"},
                    FieldCase{"LaterPairSeesEarlierValue", "{a}", {{"a", "{b}"}, {"b", "x"}}, "x"},
                    FieldCase{"OtherOrder", "{a}", {{"b", "x"}, {"a", "{b}"}}, "{b}"},
                    FieldCase{"NoRepeat", "{name}", {{"name", "{name}"}}, "{name}"},
                    FieldCase{"EmptyKey", "a{}b{}", {{"", "-"}}, "a-b-"},
                    FieldCase{"NoPairs", "{name}", {}, "{name}"},
                    FieldCase{"UnknownKeyStays", "{city}", {{"name", "Ana"}}, "{city}"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
