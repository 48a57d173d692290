#include "lettering/layout_lines.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace lettering {
namespace {

// Lines never sit closer than this share of the height, so they cannot overlap wholly.
constexpr double kMinLineSpacing = 0.5;
// A character the font lacks leaves a gap of this share of the height.
constexpr double kMissingShare = 0.5;

}  // namespace

std::u32string decode_text(std::string_view s) { return text::utf8::decode(s); }

Lines::Lines(const design::Lettering& l, double spacing) : l_(l), spacing_(spacing) {}

double Lines::missing_advance() const { return l_.height * kMissingShare; }

void Lines::end_line() {
  const double w = std::max(pen_x_ - spacing_, 0.0);
  const double shift = l_.align == design::Align::Center ? -w / 2 : l_.align == design::Align::Right ? -w : 0.0;
  for (auto& p : line_) {
    p.at.x += shift;
    out_.push_back(std::move(p));
  }
  line_.clear();
  pen_x_ = 0.0;
  line_y_ += l_.height * std::max(l_.line_spacing, kMinLineSpacing);
}

std::vector<Placed> Lines::finish() {
  end_line();
  return std::move(out_);
}

}  // namespace lettering
