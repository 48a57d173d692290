/*
 * Looks options up by scanning the argument list for an exact match and taking the entry after it,
 * so the lookups keep no state and can run in any order. The number and list readers build on the
 * text lookup, which is why a missing option and an unreadable number both come back as nullopt.
 */
#include "main/args.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace cli {

std::optional<std::string> opt_text(const Args& args, std::string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 < args.size()) return args[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<double> parse_number(std::string_view text) {
  // A single leading plus sign is accepted; from_chars does not take it.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Reading must consume the whole text, so "12mm" is refused rather than read as 12.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> opt_number(const Args& args, std::string_view name) {
  const auto text = opt_text(args, name);
  if (!text) return std::nullopt;
  return parse_number(*text);
}

bool has_switch(const Args& args, std::string_view name) {
  for (const std::string& a : args) {
    if (a == name) return true;
  }
  return false;
}

std::optional<std::vector<std::string>> opt_list(const Args& args, std::string_view name) {
  const auto text = opt_text(args, name);
  if (!text) return std::nullopt;
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text->find(',', start);
    // Empty pieces are kept: "a,,b" gives "a", "" and "b".
    out.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::uint64_t to_count(double v) {
  // Written as a negated test because a not-a-number fails every comparison and so lands here too.
  if (!(v > 0.0)) return 0;
  // This bound is 2^64; casting a double that large to 64 bits is undefined, so it is caught
  // first.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

}  // namespace cli
