#pragma once
// Command-line argument conventions shared by every subcommand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

// The entry right after the first occurrence of `name`; none when the option is
// missing or its first occurrence is the last entry.
std::optional<std::string> opt_text(const Args& args, std::string_view name);

// A whole text read as a decimal number (plain, decimal, exponent forms; no
// surrounding white space). Infinities and not-a-number count as unreadable.
std::optional<double> parse_number(std::string_view text);

// The option's value read as a number; none when absent or unreadable.
std::optional<double> opt_number(const Args& args, std::string_view name);

// Present when any entry equals the name.
bool has_switch(const Args& args, std::string_view name);

// The value split at every comma, pieces left as they are.
std::optional<std::vector<std::string>> opt_list(const Args& args, std::string_view name);

// A number as a count: truncated toward zero; negative and not-a-number give 0,
// beyond the largest value gives the largest value.
std::uint64_t to_count(double v);

}  // namespace cli
