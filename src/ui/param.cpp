#include "ui/param.hpp"

#include <array>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui::widgets {
namespace {

constexpr std::array<std::string_view, 6> SUFFIXES{" mm", "\u00B0", "%", "\u00D7", "", " mm\u00B2"};
// Lengths shown in inches keep three decimals whatever the step.
constexpr int INCH_DECIMALS = 3;

}  // namespace

std::string fixed(double v, int decimals) {
  std::array<char, 400> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
  return std::string(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::string_view unit_suffix(Unit u) { return SUFFIXES[static_cast<std::size_t>(u)]; }

std::string shortest(double v) {
  std::array<char, 400> buf{};  // the longest fixed form of a double fits
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

int Param::decimals() const {
  if (step >= 1 || unit == Unit::Count) return 0;
  return step >= 0.1 ? 1 : 2;
}

std::string Param::format(double v, bool inches) const {
  if (unit == Unit::Count) return shortest(v);
  if (unit == Unit::Length && inches) return fixed(v / MM_PER_INCH, INCH_DECIMALS) + " in";
  return fixed(v, decimals()) + std::string(unit_suffix(unit));
}

std::string Param::tooltip(bool inches) const {
  std::string out;
  if (!help.empty()) out = help + "\n\n";
  out += format(hard.low, inches) + " to " + format(hard.high, inches);
  if (default_value) out += ", " + format(*default_value, inches) + " by default";
  out += ".";
  return out;
}

}  // namespace ui::widgets
