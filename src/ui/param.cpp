#include "ui/param.hpp"

#include <array>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/degrees.hpp"

namespace ui::widgets {
namespace {

constexpr std::array<std::string_view, 6> SUFFIXES{" mm", "\u00B0", "%", "\u00D7", "", " mm\u00B2"};
// Lengths shown in inches keep three decimals whatever the step.
constexpr int INCH_DECIMALS = 3;

// A value rounded to zero from below prints as "-0" or "-0.0": the sign goes.
std::string without_negative_zero(std::string text) {
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace

std::string fixed(double v, int decimals) {
  std::array<char, 400> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
  return std::string(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::string degrees_text(double degrees, int decimals) {
  constexpr double TURN = 360, HALF_TURN = 180;
  const double scale = std::pow(10.0, decimals);
  double d = std::remainder(std::round(degrees * scale) / scale, TURN);
  if (d <= -HALF_TURN) d += TURN;
  return without_negative_zero(fixed(d, decimals)) + "\u00b0";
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
  if (unit == Unit::Angle) {
    // An angle field keeps its range's ends; only a zero loses its minus sign.
    return without_negative_zero(fixed(v, decimals())) + std::string(unit_suffix(unit));
  }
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
